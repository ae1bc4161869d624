/*
 * Points the shared data modules at a benchmark's databases; DBConnected is set last and cleared
 * first, before the modules are destroyed.
 */
#include "bench/apps/selfdesk/data_modules.h"

#include "bench/support/bench_db.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"

namespace kalvex::bench {

void ConnectDataModules(db::Engine engine, const std::string& data, const std::string& sys) {
  // With an empty sys the system module is left alone.
  if (!sys.empty()) {
    Tdm_Sys& sysModule = Get_dm_Sys();
    sysModule.sysSession.SetParams(BenchParams(engine));
    sysModule.sysDatabase.SetAliasName(sys);
    sysModule.sysDatabase.Open();
  }
  Tdm_Common& dm = Get_dm_Common();
  dm.mainSession.SetParams(BenchParams(engine));
  // Only named here, not opened: code that uses mainDatabase directly opens it first.
  dm.mainDatabase.SetAliasName(data);
  dm.mainSessionPool.SetParams(BenchParams(engine));
  dm.mainSessionPool.SetActive(true);
  DBConnected = true;
}

void DisconnectDataModules() {
  DBConnected = false;
  DestroyDataModules();
}

}  // namespace kalvex::bench
