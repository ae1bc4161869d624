#include "engine/production/ress_liste.h"

#include <exception>
#include <memory>

#include "common/base/basefunc.h"
#include "common/base/global_state.h"
#include "engine/production/list_values.h"
#include "model/access/model_database.h"
#include "model/tree/selection.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/utf8.h"

namespace kalvex {

void tAA_Ress_Liste::LoadFromSelection() {
  FreeAll();
  // Resources are read only while connected, as the resource reader reads them.
  if (!DBConnected) return;
  // The selection joined with the resources in one read of the columns the
  // entries take, in place of reading each resource whole.
  try {
    db::MemTable& sel = RessSelTable();
    sel.Open();
    db::Query q(ModelDatabase(nullptr));
    q.Add("SELECT r.RecNo,r.Nummer,r.Bezeichnung,r.Kurz,r.Stundensatz_Intern,r.Gemeinkosten_Intern,");
    q.Add("       r.MultiJob,r.CheckPlausible,r.PlausibleLimit,r.NeedsOperator");
    q.Add(" FROM " + sel.TableName() + " s JOIN tbl_stamm_ress r ON (r.RecNo = s.RecNo)");
    q.Add(" WHERE s.RecNo <> 0");
    q.Add(" ORDER BY s.iSortOrder");
    q.Open();
    for (; !q.Eof(); q.Next()) {
      auto e = std::make_unique<tAA_Ress_Eintrag>();
      e->RessID = VarAsIntDef(q.Field(0), 0);
      e->SortKey = IdKey(e->RessID);
      e->Nummer = ListText(q.Field(1), 20);
      e->Bezeichnung = ListText(q.Field(2), 60);
      e->Kurz = ListText(q.Field(3), 10);
      e->Satz_Mit = ListNumber(q.Field(4));
      e->Satz_Gem = ListNumber(q.Field(5));
      e->MultiJob = VarAsBool(q.Field(6));
      e->CheckPlausible = VarAsBool(q.Field(7));
      e->PlausibleLimit = VarAsIntDef(q.Field(8), 0);
      e->NeedsOperator = VarAsBool(q.Field(9));
      InsertOrFree(std::move(e));
    }
  } catch (const db::DbError&) {
    // The list stays as far as it came.
  }
}

bool tAA_Ress_Liste::IsRessMultiJob(std::int32_t ressID) const {
  const tAA_Ress_Eintrag* e = FindRess(ressID);
  return e != nullptr && e->MultiJob;
}

}  // namespace kalvex
