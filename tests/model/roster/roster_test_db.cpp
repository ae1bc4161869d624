#include "tests/model/roster/roster_test_db.h"

#include "common/base/global_state.h"
#include "model/roster/ausnahme_io.h"
#include "model/roster/kalender_io.h"
#include "platform/db/main_database.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {

void CreateRosterTables(db::Database& db) {
  CreateSchemaTables(db,
                     {"tbl_mit_profile", "tbl_abt", "tbl_ausnahme", "tbl_schichtplan", "tbl_sp_woche", "tbl_einsatz",
                      "tbl_bkal_entry", "tbl_stamm_zkto", "tbl_stamm_fstufe", "tbl_lohnart", "tbl_tagprofil"},
                     [](schema::TableDef& def) {
                       if (def.name != "tbl_einsatz") return;
                       // The schema keeps one row per employee and date; the reader still
                       // has a rule for several (the last one wins), which the tests check
                       // on a table that lets them in.
                       for (auto& index : def.indices) {
                         if (index.name == "idx_MitDatum") index.kind = schema::IndexKind::AllowDups;
                       }
                     });
}

namespace {

void CreateStartTables(TestDatabases& dbs) { CreateRosterTables(dbs.data); }

}  // namespace

void RosterDbTest::SetUp() {
  StartWithTables(&CreateStartTables);
  DbTest::SetUp();
  if (IsSkipped()) return;
  db::SetThreadMainDatabase(&Data());
  DBConnected = true;
}

void RosterDbTest::TearDown() {
  CloseAusnahmeCache();
  CloseKalenderCache();
  DBConnected = false;
  db::SetThreadMainDatabase(nullptr);
  DbTest::TearDown();
}

}  // namespace kalvex::testing
