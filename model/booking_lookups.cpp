/*
 * Answers single-column employee questions by record number, each call with its own query on the
 * database that ModelDatabase picks; nothing is kept between calls.
 */
#include "model/booking_lookups.h"

#include "model/model_database.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex::booking_lookups {

// A result of 0 cannot be told apart from a row whose Nummer is 0.
std::int32_t MitZeitkontoNummerByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_mit_zkto");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("Nummer");
}

// The emptiness test comes first, so Provisory is read only from an existing row.
bool MitarbeiterProvisory(std::int32_t mitID, db::Database* db) {
  if (mitID == 0) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT Provisory FROM tbl_mit");
  q.Add(" WHERE RecNo = :MitID");
  q.ParamByName("MitID") = mitID;
  q.Open();
  return !q.IsEmpty() && q.AsBool("Provisory");
}

}  // namespace kalvex::booking_lookups
