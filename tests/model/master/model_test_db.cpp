/*
 * Gives each model test a database with the master tables and the global state the model code
 * reads. SetUp registers the table creation, lets the base open the databases, then makes the data
 * database the thread's main one and resets the options. TearDown empties the look-up caches
 * before it detaches that database, so no cached row reaches the next test.
 */
#include "tests/model/master/model_test_db.h"

#include "model/settings/global_options.h"
#include "common/base/global_state.h"
#include "model/lookups/gehtgrund_cache.h"
#include "model/master/jobdescr.h"
#include "model/lookups/lohnart_cache.h"
#include "platform/db/main_database.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {

// Takes the database as a parameter so that a test can also give a second database the same
// tables.
void CreateMasterTables(db::Database& db) {
  CreateSchemaTables(db, {"tbl_mit", "tbl_mit_zkto", "tbl_lohnart", "tbl_la_job", "tbl_stamm_jobdescr",
                          "tbl_stamm_zkto", "tbl_stamm_fstufe", "tbl_stamm_dcntdescr", "tbl_stamm_gehtgr",
                          "tbl_zmsimple", "tbl_zmsimple_entry", "tbl_zeitprofil", "tbl_zeitprof_entry",
                          "tbl_pausprofil", "tbl_pausprof_entry", "tbl_bewprofil", "tbl_bewprof_entry",
                          "tbl_tagprofil", "tbl_wochprofil"});
}

void Exec(db::Database& db, const std::string& sql) { db.ExecSQL(sql); }

namespace {

void CreateStartTables(TestDatabases& dbs) { CreateMasterTables(dbs.data); }

}  // namespace

void ModelDbTest::SetUp() {
  // Must come before the base SetUp, which uses the registered callback.
  StartWithTables(&CreateStartTables);
  DbTest::SetUp();
  if (IsSkipped()) return;
  db::SetThreadMainDatabase(&Data());
  DBConnected = true;
  GlobalOptions = tGlobalOptions{};
}

void ModelDbTest::TearDown() {
  CloseLohnartCache();
  CloseJobDescrCache();
  CloseGehtgrundCache();
  GlobalOptions = tGlobalOptions{};
  DBConnected = false;
  // The thread's pointer is cleared before the base tears the databases down, so it can't outlive
  // them.
  db::SetThreadMainDatabase(nullptr);
  DbTest::TearDown();
}

}  // namespace kalvex::testing
