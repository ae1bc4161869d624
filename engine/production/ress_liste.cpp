#include "engine/production/ress_liste.h"

#include <exception>
#include <memory>
#include <vector>

#include "model/tree/ressource.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/utf8.h"

namespace kalvex {

void tAA_Ress_Liste::LoadFromSelection() {
  FreeAll();
  std::vector<std::int32_t> ids;
  try {
    db::MemTable& sel = RessSelTable();
    sel.Open();
    for (sel.First(); !sel.Eof(); sel.Next()) ids.push_back(VarAsIntDef(sel.FieldByName("RecNo"), 0));
  } catch (const std::exception&) {
  }
  for (const std::int32_t ressID : ids) {
    tRessource r;
    try {
      if (!ReadRessource(r, ressID)) continue;
    } catch (const std::exception&) {
      continue;
    }
    auto e = std::make_unique<tAA_Ress_Eintrag>();
    e->RessID = ressID;
    e->SortKey = IdKey(ressID);
    e->Nummer = utf8::Left(r.Nummer, 20);
    e->Bezeichnung = utf8::Left(r.Bezeichnung, 60);
    e->Kurz = utf8::Left(r.Kurz, 10);
    e->Satz_Mit = r.Stundensatz_Intern;
    e->Satz_Gem = r.Gemeinkosten_Intern;
    e->MultiJob = r.MultiJob;
    e->CheckPlausible = r.CheckPlausible;
    e->PlausibleLimit = r.PlausibleLimit;
    e->NeedsOperator = r.NeedsOperator;
    InsertOrFree(std::move(e));
  }
}

bool tAA_Ress_Liste::IsRessMultiJob(std::int32_t ressID) const {
  const tAA_Ress_Eintrag* e = FindRess(ressID);
  return e != nullptr && e->MultiJob;
}

}  // namespace kalvex
