/*
 * Looks up a department's DefCalID with one query by RecNo; 0 stands for no department, no
 * connection and no row alike, so a caller cannot tell them apart.
 */
#include "model/roster/abteilung_io.h"

#include "common/base/global_state.h"
#include "model/access/model_database.h"
#include "model/access/run_prefetch.h"
#include "platform/db/query.h"

namespace kalvex {

std::int32_t GetAbteilungKalID(std::int32_t abtID, db::Database* db) {
  if (abtID == 0 || !DBConnected) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,DefCalID FROM tbl_abt");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = abtID;
  OpenMasterLookup(q);
  return q.IsEmpty() ? 0 : q.AsInt("DefCalID");
}

}  // namespace kalvex
