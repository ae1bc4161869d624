/*
 * Answers questions about the levels in tbl_stamm_ebene, each call running at most one query and
 * caching nothing. The single-row readers turn away unusable keys before querying and report a
 * missing row as 0 or false, whereas database errors pass through.
 */
#include "model/lookups/ebene_io.h"

#include "common/base/basefunc.h"
#include "model/access/model_database.h"
#include "platform/db/query.h"

namespace kalvex {

std::int32_t GetMinEbeneNummer(db::Database* db) {
  db::Query q(ModelDatabase(db));
  q.Add("SELECT MIN(Nummer) AS MinLevel FROM tbl_stamm_ebene");
  q.Open();
  // MIN without GROUP BY returns one row even for an empty table, holding NULL, so the 0 for that
  // case comes from how AsInt reads NULL, not from IsEmpty.
  return q.IsEmpty() ? 0 : q.AsInt("MinLevel");
}

bool GetErfEbenen(std::int32_t& recNo1, std::int32_t& recNo2, std::int32_t& recNo3,
                  db::Database* db) {
  recNo1 = recNo2 = recNo3 = 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,ErfEbene FROM tbl_stamm_ebene");
  // A NULL ErfEbene already fails the first condition; the second only spells that out.
  q.Add(" WHERE (ErfEbene > 0) AND (ErfEbene IS NOT NULL)");
  q.Open();
  if (q.IsEmpty()) return false;
  for (; !q.Eof(); q.Next()) {
    const std::int32_t recNo = q.AsInt("RecNo");
    // Marks above 3 are passed over but still count for the result: with marks 1, 3 and 5, recNo1
    // and recNo3 are set, recNo2 stays 0 and the answer is true.
    switch (q.AsInt("ErfEbene")) {
      case 1: recNo1 = recNo; break;
      case 2: recNo2 = recNo; break;
      case 3: recNo3 = recNo; break;
      default: break;
    }
  }
  return true;
}

std::int32_t GetEbeneRecNoByNummer(std::int32_t nummer, db::Database* db) {
  // Numbers below 1 are refused here, while the look-up by RecNo refuses only 0 and would still
  // query for a negative one.
  if (nummer < 1) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_ebene");
  q.Add(" WHERE Nummer = :Nummer");
  q.ParamByName("Nummer") = nummer;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("RecNo");
}

std::int32_t GetEbeneNummerByRecNo(std::int32_t recNo, db::Database* db) {
  if (recNo == 0) return 0;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer FROM tbl_stamm_ebene");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return q.IsEmpty() ? 0 : q.AsInt("Nummer");
}

bool GetEbeneTexte(std::int32_t nummer, std::string& bezeichnung, std::string& bezPlural,
                   std::string& kurz, db::Database* db, std::size_t maxLen) {
  if (nummer < 1) return false;
  db::Query q(ModelDatabase(db));
  q.Add("SELECT RecNo,Nummer,Bezeichnung,Bez_Plural,Kurz FROM tbl_stamm_ebene");
  q.Add(" WHERE Nummer = :Nummer");
  q.ParamByName("Nummer") = nummer;
  q.Open();
  if (q.IsEmpty()) return false;
  bezeichnung = CutShortStr(q.AsString("Bezeichnung"), maxLen);
  bezPlural = CutShortStr(q.AsString("Bez_Plural"), maxLen);
  kurz = CutShortStr(q.AsString("Kurz"), maxLen);
  return true;
}

}  // namespace kalvex
