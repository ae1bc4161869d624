#include "engine/production/mit_liste.h"

#include <exception>
#include <memory>

#include "common/base/basefunc.h"
#include "engine/production/list_values.h"
#include "model/access/model_database.h"
#include "model/tree/selection.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/utf8.h"

namespace kalvex {

void tAA_Mit_Liste::LoadFromSelection() {
  FreeAll();
  // The selection joined with the employees in one read of the columns the
  // entries take, in place of reading each employee whole; a row of the
  // selection without an employee gives no entry, as an unreadable one.
  try {
    db::MemTable& sel = MitSelTable();
    sel.Open();
    db::Query q(ModelDatabase(nullptr));
    q.Add("SELECT m.RecNo,m.PersNr,m.Nachname,m.Vorname,m.BDEStundensatz_Intern,m.BDEGemeinkosten_Intern");
    q.Add(" FROM " + sel.TableName() + " s JOIN tbl_mit m ON (m.RecNo = s.RecNo)");
    q.Add(" WHERE s.RecNo <> 0");
    q.Add(" ORDER BY s.iSortOrder");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      auto e = std::make_unique<tAA_Mit_Eintrag>();
      e->MitID = VarAsIntDef(q.Field(0), 0);
      e->SortKey = IdKey(e->MitID);
      e->PersNr = ListText(q.Field(1), 15);
      e->Nachname = ListText(q.Field(2), 30);
      e->Vorname = ListText(q.Field(3), 30);
      e->Satz_Mit = q.Field(4).IsNull() ? 0.0 : q.Field(4).AsDouble();
      e->Satz_Gem = q.Field(5).IsNull() ? 0.0 : q.Field(5).AsDouble();
      InsertOrFree(std::move(e));
    }
  } catch (const db::DbError&) {
    // The list stays as far as it came.
  }
}

}  // namespace kalvex
