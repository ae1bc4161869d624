#include "model/lookups/mitarbeiter_io.h"

#include <exception>

#include "model/access/model_database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

std::int32_t GetMitarbeiterAbteilung(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  try {
    db::Query q(ModelDatabase(db));
    q.Add("SELECT RecNo,Abteilung FROM tbl_mit");
    q.Add(" WHERE RecNo = :RecNo");
    q.ParamByName("RecNo") = recNo;
    q.Open();
    return q.IsEmpty() ? 0 : q.AsInt("Abteilung");
  } catch (const std::exception& e) {
    // A department that cannot be read is none (0), as for an employee without a row.
    LogFailureByResult("GetMitarbeiterAbteilung", e);
    return 0;
  }
}

}  // namespace kalvex
