#include "engine/production/mit_liste.h"

#include <exception>
#include <memory>
#include <vector>

#include "model/master/mitarbeiter.h"
#include "model/master/mitarbeiter_table.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/utf8.h"

namespace kalvex {

void tAA_Mit_Liste::LoadFromSelection() {
  FreeAll();
  std::vector<std::int32_t> ids;
  try {
    db::MemTable& sel = MitSelTable();
    sel.Open();
    for (sel.First(); !sel.Eof(); sel.Next()) ids.push_back(VarAsIntDef(sel.FieldByName("RecNo"), 0));
  } catch (const std::exception&) {
  }
  for (const std::int32_t mitID : ids) {
    tMitarbeiter m;
    try {
      if (!ReadMitarbeiter(m, mitID)) continue;
    } catch (const std::exception&) {
      continue;
    }
    auto e = std::make_unique<tAA_Mit_Eintrag>();
    e->MitID = mitID;
    e->SortKey = IdKey(mitID);
    e->PersNr = utf8::Left(m.PersNr, 15);
    e->Nachname = utf8::Left(m.Nachname, 30);
    e->Vorname = utf8::Left(m.Vorname, 30);
    e->Satz_Mit = m.BDEStundensatz_Intern;
    e->Satz_Gem = m.BDEGemeinkosten_Intern;
    InsertOrFree(std::move(e));
  }
}

}  // namespace kalvex
