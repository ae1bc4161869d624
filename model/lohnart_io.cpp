/*
 * Translates between RecNo and Nummer of tbl_lohnart with one query per call, letting database
 * errors reach the caller.
 */
#include "model/lohnart_io.h"

#include "common/basefunc.h"
#include "model/model_database.h"
#include "platform/db/query.h"

namespace kalvex {

std::int32_t GetLohnartRecNoByNummer(const std::string& nummer, db::Database* db) {
  if (nummer.empty()) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_lohnart");
  q.Add(" WHERE Nummer = :Nummer");
  // Cut to the same length as the numbers handed out below, so a longer input is searched by its
  // first kLohnartNummerLen characters.
  q.ParamByName("Nummer") = CutShortStr(nummer, kLohnartNummerLen);
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

void GetLohnartNummerByRecNo(std::int32_t recNo, db::Database* db, std::string& nummer) {
  // Cleared before any exit, so an old text cannot pass for the result when recNo is 0 or has no
  // row.
  nummer.clear();
  if (recNo == 0) return;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_lohnart");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  if (!q.IsEmpty()) nummer = CutShortStr(q.AsString("Nummer"), kLohnartNummerLen);
}

std::string GetLohnartNummerByRecNo(std::int32_t recNo, db::Database* db) {
  std::string nummer;
  GetLohnartNummerByRecNo(recNo, db, nummer);
  return nummer;
}

}  // namespace kalvex
