#include "model/roster/mitprofil_io.h"

#include "model/access/model_database.h"
#include "model/access/run_prefetch.h"
#include "model/access/reader_helpers.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"
#include "platform/value.h"

namespace kalvex {

bool OpenMitProfile(std::int32_t mitID, const tObDate& fromDate, const tObDate& toDate, db::Query& query) {
  if (mitID == 0) return false;
  try {
    query.Close();
    query.SetDatabase(ModelDatabase(nullptr));
    query.ClearSQL();
    query.Add("SELECT * FROM tbl_mit_profile");
    query.Add(" WHERE MitID = :MitID");
    // An empty Bis is an open end: the assignment still runs on every later
    // day, so it covers the range whenever it began before the range's end.
    query.Add(" AND (((:FromDate >= Von) AND ((Bis IS NULL) OR (:FromDate <= Bis)))");
    query.Add("       OR ((:ToDate >= Von) AND ((Bis IS NULL) OR (:ToDate <= Bis)))");
    query.Add("       OR (Von BETWEEN :FromDate AND :ToDate) OR (Bis BETWEEN :FromDate AND :ToDate))");
    query.Add(" ORDER BY Von NULLS LAST, Bis NULLS LAST, RecNo");
    query.ParamByName("MitID") = mitID;
    query.ParamByName("FromDate") = Value::Date(fromDate.GetDateTime());
    query.ParamByName("ToDate") = Value::Date(toDate.GetDateTime());
    OpenForEmployee(query, mitID);
    return !query.IsEmpty();
  } catch (const std::exception& e) {
    // Found none: the evaluation marks each day without a profile, which its day errors show.
    query.Close();
    LogFailureByResult("OpenMitProfile", e);
    return false;
  }
}

bool ReadMitProfil(tMitProfil& profil, std::int32_t recNo) {
  if (recNo == 0) return false;
  db::Query q(ModelDatabase(nullptr));
  q.Add("SELECT * FROM tbl_mit_profile");
  q.Add(" WHERE RecNo = :RecNo");
  q.ParamByName("RecNo") = recNo;
  q.Open();
  return ReadMitProfilFromDataSet(q, profil);
}

bool ReadMitProfilFromDataSet(const db::Query& q, tMitProfil& profil) {
  if (q.Eof()) return false;
  profil.Clear();
  profil.MitID = q.AsInt("MitID");
  profil.Profil_ID = q.AsInt("Profil_ID");
  profil.Profil_Art = q.AsInt("Profil_Art");
  ReadDate(q, "Von", profil.Zeitraum.From);
  ReadDate(q, "Bis", profil.Zeitraum.To);
  profil.Startwoche = q.AsInt("Startwoche");
  profil.DisKto1 = q.AsInt("DisKto1");
  profil.DisKto2 = q.AsInt("DisKto2");
  profil.DisKto3 = q.AsInt("DisKto3");
  return true;
}

}  // namespace kalvex
