#include "tests/apps/selfdesk/server_test_db.h"

#include "common/base/base_ini.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "common/settings/system_flags.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {

void ServerDbTest::SetUp() {
  DbTest::SetUp();
  if (IsSkipped()) return;
  CreateSchemaTables(Data(), {"tbl_mit", "tbl_mit_zkto", "tbl_abwesenheit", "tbl_stamm_fehlgr"});
  CreateSchemaTables(Sys(), {"tbl_sys_flags"});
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
  DestroyDataModules();
  DbTest::TearDown();
}

}  // namespace kalvex::testing
