#include "model/lookups/employment.h"

#include <exception>
#include <string>
#include <unordered_map>

#include "model/lookups/mitarbeiter_io.h"
#include "model/access/model_database.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// The exceptions of kind 2 covering today, of all employees or of :MitID.
// An exception without Bis has no end, as everywhere else in the system.
// Overlapping ones: the first entered decides, on both engines alike.
void AddExceptionsOfToday(db::Query& q, const db::Database& database, bool oneEmployee) {
  const std::string today = database.GetDialect().Today();
  q.Add("SELECT RecNo,MitID,alt_Abteilung FROM tbl_ausnahme");
  q.Add(" WHERE Art = " + std::to_string(kAusnahmeArtAltAbteilung));
  if (oneEmployee) q.Add(" AND MitID = :MitID");
  q.Add(" AND (Von <= " + today + ") AND ((Bis IS NULL) OR (Bis >= " + today + "))");
  q.Add(oneEmployee ? " ORDER BY RecNo" : " ORDER BY MitID, RecNo");
}

}  // namespace

std::int32_t GetAktuelleAbteilung(std::int32_t mitID, db::Database* db) {
  if (mitID == 0) return 0;
  db::Database& database = ModelDatabase(db);
  std::int32_t abteilung = 0;
  try {
    db::Query q(database);
    AddExceptionsOfToday(q, database, true);
    q.ParamByName("MitID") = mitID;
    q.Open();
    if (!q.IsEmpty()) abteilung = q.AsInt("alt_Abteilung");
  } catch (const std::exception& e) {
    // An exception that cannot be read counts as none: the master department answers.
    abteilung = 0;
    LogFailureByResult("GetAktuelleAbteilung", e);
  }
  if (abteilung == 0) abteilung = GetMitarbeiterAbteilung(mitID, &database);
  return abteilung;
}

std::vector<MitAbteilung> GetAktuelleAbteilungen(db::Database* db) {
  db::Database& database = ModelDatabase(db);
  std::unordered_map<std::int32_t, std::int32_t> altAbteilung;  // first exception per employee
  try {
    db::Query q(database);
    AddExceptionsOfToday(q, database, false);
    q.Open();
    for (; !q.Eof(); q.Next()) altAbteilung.emplace(q.AsInt("MitID"), q.AsInt("alt_Abteilung"));
  } catch (const std::exception& e) {
    // Exceptions that cannot be read count as none: the master departments answer.
    altAbteilung.clear();
    LogFailureByResult("GetAktuelleAbteilungen", e);
  }
  db::Query q(database);
  q.Add("SELECT RecNo,Abteilung FROM tbl_mit");
  q.Open();
  std::vector<MitAbteilung> out;
  out.reserve(q.RecordCount());
  for (; !q.Eof(); q.Next()) {
    const std::int32_t mitID = q.AsInt("RecNo");
    // As for one employee: the first exception's department, else (also
    // when that is empty) the stored one.
    const auto alt = altAbteilung.find(mitID);
    const std::int32_t abteilung = alt == altAbteilung.end() ? 0 : alt->second;
    out.push_back({mitID, abteilung != 0 ? abteilung : q.AsInt("Abteilung")});
  }
  return out;
}

}  // namespace kalvex
