#include "model/lookups/employment.h"

#include <exception>
#include <string>

#include "model/lookups/mitarbeiter_io.h"
#include "model/access/model_database.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex {

std::int32_t GetAktuelleAbteilung(std::int32_t mitID, db::Database* db) {
  if (mitID == 0) return 0;
  db::Database& database = ModelDatabase(db);
  std::int32_t abteilung = 0;
  try {
    const std::string today = database.GetDialect().Today();
    db::Query q(database);
    q.Add("SELECT RecNo,alt_Abteilung FROM tbl_ausnahme");
    q.Add(" WHERE MitID = :MitID");
    q.Add(" AND Art = " + std::to_string(kAusnahmeArtAltAbteilung));
    // An exception without Bis has no end, as everywhere else in the system.
    q.Add(" AND (Von <= " + today + ") AND ((Bis IS NULL) OR (Bis >= " + today + "))");
    q.ParamByName("MitID") = mitID;
    q.Open();
    if (!q.IsEmpty()) abteilung = q.AsInt("alt_Abteilung");
  } catch (const std::exception&) {
    abteilung = 0;
  }
  if (abteilung == 0) abteilung = GetMitarbeiterAbteilung(mitID, &database);
  return abteilung;
}

}  // namespace kalvex
