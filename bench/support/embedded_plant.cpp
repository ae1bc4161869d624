/*
 * Builds a plant of employees and bookings in SQLite and opens the data modules on it.
 * PrepareEmbeddedPlant has to run before ConnectEmbeddedPlant: both use the same folder and names,
 * and BenchParams allows missing files to be created, so connecting first would not find the
 * filled tables.
 */
#include "bench/support/embedded_plant.h"

#include <string>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "platform/db/connection.h"
#include "tests/support/schema_tables.h"
#include "tests/support/test_rows.h"

namespace kalvex::bench {

void FillEmbeddedPlant(db::Database& db, TDateTime first, TDateTime last) {
  testing::CreatePartTables(db, schema::DatabaseId::Data);
  // One transaction for all employees spares a commit per insert.
  db.StartTransaction();
  for (int e = 0; e < kPlantEmployees; ++e) {
    const std::int32_t mitID = testing::Insert(db, "tbl_mit",
                                               {{"PersNr", std::to_string(kPlantFirstPersNr + e)},
                                                {"Nachname", "Name" + std::to_string(e)},
                                                {"Vorname", "V"},
                                                {"DefCalendar", 1}});
    testing::Insert(db, "tbl_mit_bzeiten", {{"MitID", mitID}, {"Eintritt", Value::Date(EncodeDate(2000, 1, 1))}});
  }
  db.Commit();
  const db::Engine engine = db.GetEngine();
  const std::string from = SqlDate(engine, first);
  const std::string to = SqlDate(engine, last);
  // Serial day 0 (30 Dec 1899) was a Saturday: weekdays leave 0 and 1 modulo 7.
  db.StartTransaction();
  // `days` counts up from `first`: 10 to 12 gives 10, 11, 12. Serial 45292 (1 Jan 2024) leaves 2
  // modulo 7, a Monday, and is kept. 7.0 and 15.5 make the division fractional, as times are parts
  // of a day. ORDER BY sets the insertion order.
  db.ExecRaw("INSERT INTO tbl_zeit_pze (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status) "
             "WITH RECURSIVE days(d) AS (SELECT " + from + " UNION ALL SELECT d + 1 FROM days WHERE d < " + to +
             "), "
             "bookings(z, art) AS (SELECT 7.0 / 24, 75 UNION ALL SELECT 15.5 / 24, 71) "
             "SELECT m.RecNo, d, z, art, 1, d, z, art, 0 FROM days, tbl_mit m, bookings "
             "WHERE CAST(d AS INTEGER) % 7 NOT IN (0, 1) ORDER BY d, m.RecNo, z");
  db.Commit();
}

bool PrepareEmbeddedPlant(benchmark::State& state, TDateTime first, TDateTime last) {
  // The dates are not part of the key, so a second call in the same run with another range gets
  // the plant of the first.
  db::Database* plant = PreparedDatabase(db::Engine::SQLite, kPlantData, state,
                                         [first, last](db::Database& db) { FillEmbeddedPlant(db, first, last); });
  if (plant == nullptr) return false;
  plant->Conn().ReleasePageCache();
  return PreparedDatabase(db::Engine::SQLite, kPlantSys, state, [](db::Database& db) {
           testing::CreateSchemaTables(db, {"tbl_sys_flags"});
           testing::Insert(db, "tbl_sys_flags", {});
         }) != nullptr;
}

void ConnectEmbeddedPlant() {
  Tdm_Sys& sys = Get_dm_Sys();
  sys.sysSession.SetParams(BenchParams(db::Engine::SQLite));
  sys.sysDatabase.SetAliasName(kPlantSys);
  sys.sysDatabase.Open();
  Tdm_Common& dm = Get_dm_Common();
  dm.mainSession.SetParams(BenchParams(db::Engine::SQLite));
  dm.mainDatabase.SetAliasName(kPlantData);
  dm.mainDatabase.Open();
  // Set last, so an Open that throws does not leave it newly true.
  DBConnected = true;
}

// With both ends counted this spans 182 days, exactly 26 weeks: 130 weekdays times 2 bookings
// times 10 000 employees makes 2.6 million rows.
TDateTime HalfYearBeforeToday() { return Today() - 181; }

}  // namespace kalvex::bench
