/*
 * Converts week-rule numbers and RecNos into each other with one query per call; 0 stands for none
 * in both directions.
 */
#include "model/lookups/wochenregeln_io.h"

#include "model/access/model_database.h"
#include "model/access/run_prefetch.h"
#include "platform/db/query.h"

namespace kalvex {

std::int32_t GetWochenregelnRecNoByNummer(std::int32_t nummer, db::Database* db) {
  if (nummer <= 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_wochprofil");
  q.Add(" WHERE Nummer = :Nummer");
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::int32_t GetWochenregelnNummerByRecNo(std::int32_t recNo, db::Database* db) {
  // Only 0 is turned away here; a negative RecNo still goes to the table, unlike a negative Nummer
  // above.
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_wochprofil");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  OpenMasterLookup(q);
  return q.IsEmpty() ? 0 : q.AsInt("Nummer");
}

}  // namespace kalvex
