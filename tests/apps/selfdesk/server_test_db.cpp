/*
 * Points the global data modules at the databases of one test and takes that wiring down again.
 * SetUp lets the base fixture go first, then gives sessions and databases their parameters before
 * anything is activated, and sets DBConnected only once the system database is open. The query
 * helpers go to the test's databases directly, not through the data modules.
 */
#include "tests/apps/selfdesk/server_test_db.h"

#include <chrono>
#include <thread>

#include "common/base/base_ini.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "model/settings/system_flags.h"
#include "platform/db/query.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {

void ServerDbTest::CreateServerTables(TestDatabases& dbs) {
  CreateSchemaTables(dbs.data, {"tbl_mit", "tbl_mit_zkto", "tbl_abwesenheit", "tbl_stamm_fehlgr"});
  CreateSchemaTables(dbs.sys, {"tbl_sys_flags"});
}

void ServerDbTest::SetUp() {
  DbTest::SetUp();
  // A skip in the base SetUp only returns from that function, so this one has to ask for itself.
  if (IsSkipped()) return;
  BaseIni.Embedded = false;

  Tdm_Common& common = Get_dm_Common();
  common.mainSession.SetParams(SessionParams());
  common.mainDatabase.SetAliasName(Alias("kalvex_data"));
  common.mainSessionPool.SetParams(SessionParams());
  common.mainSessionPool.SetActive(true);
  Tdm_Sys& sys = Get_dm_Sys();
  sys.sysSession.SetParams(SessionParams());
  sys.sysDatabase.SetAliasName(Alias("kalvex_sys"));
  sys.sysDatabase.Open();
  DBConnected = true;
  SystemFlags.Clear();
}

void ServerDbTest::TearDown() {
  DBConnected = false;
  SystemFlags.Clear();
  // The modules go before the base fixture ends, since they refer to its databases.
  DestroyDataModules();
  DbTest::TearDown();
}

void ServerDbTest::SetFlag(const char* column, bool value) {
  // A new stamp needs the clock past the last one's millisecond.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  db::Query q(Sys());
  // A parameter cannot stand for a column name, so the name is joined into the text.
  q.Add(std::string("UPDATE tbl_sys_flags SET ") + column + " = :v");
  q.ParamByName("v") = value;
  q.ExecSQL();
}

std::int64_t ServerDbTest::Count(const std::string& table, const std::string& where) {
  db::Query q(Data());
  q.SetSQL("SELECT COUNT(*) AS n FROM " + table + " WHERE " + where);
  q.Open();
  return q.AsInt64("n");
}

std::int64_t ServerDbTest::Written() {
  // CreateServerTables makes only tbl_abwesenheit of these six; a query on a table not made fails.
  return Count("tbl_zeit_pze") + Count("tbl_zeit_pze_ess") + Count("tbl_abw_ess") + Count("tbl_ausn_ess") +
         Count("tbl_abwesenheit") + Count("tbl_ausnahme");
}

}  // namespace kalvex::testing
