// The remote modules "/common" and "/swt" under the load of 64 keep-alive
// clients (load_clients.h), each beside its yardstick:
//
//   Gglist               "/common/gglist" through the module.
//   BareGglist           a bare Boost.Beast handler answering the same bytes.
//   Heartbeat            "/swt/heartbeat_SWT" through the module.
//   BareHeartbeat        a bare handler answering {"Res":0}.
//   Login/<engine>       "/common/login" with the right PIN (200 employees).
//   BareLogin/<engine>   a bare handler running the same statements (the
//                        system-flag gate and the one read of the employee,
//                        today's employment and the supervisor count) on a
//                        pooled session behind one mutex, without our road.
//   LoginBareRoad/<engine>
//                        our "login" handler itself (module lock, request
//                        database, gate, answer) called by the bare handler,
//                        to tell the handler's cost from the road's.
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

#include "apps/selfdesk/server/common_module.h"
#include "apps/selfdesk/server/login_check.h"
#include "apps/selfdesk/server/server_gates.h"
#include "apps/selfdesk/server/swt_module.h"
#include "bench/apps/selfdesk/load_clients.h"
#include "bench/support/bench_db.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "platform/db/session.h"
#include "platform/http/remote_server.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

using bench::LoadBare;
using bench::LoadModule;

constexpr const char* kLoginBody = R"({"PNr":"1042","PIN":1234})";

const char* DataName(db::Engine engine) {
  return engine == db::Engine::SQLite ? "kalvex_data" : "kalvex_data_modules";
}

// The employees and the data modules' connection on the engine.
bool Connect(db::Engine engine, benchmark::State& state) {
  db::Database* data = bench::PreparedDatabase(engine, DataName(engine), state, [](db::Database& db) {
    testing::CreateSchemaTables(db, {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten"});
    for (int i = 0; i < 200; ++i) {
      const std::int32_t mitID = testing::Insert(
          db, "tbl_mit", {{"PersNr", std::to_string(1000 + i)}, {"Nachname", "M"}, {"ESS_PIN", "001234"},
                          {"ESSGeneral", true}});
      testing::Insert(db, "tbl_mit_bzeiten", {{"MitID", mitID}, {"Eintritt", testing::DateValue(1, 1, 2000)}});
    }
  });
  if (data == nullptr) return false;
  Tdm_Common& dm = Get_dm_Common();
  dm.mainSession.SetParams(bench::BenchParams(engine));
  dm.mainDatabase.SetAliasName(DataName(engine));
  dm.mainSessionPool.SetParams(bench::BenchParams(engine));
  dm.mainSessionPool.SetActive(true);
  DBConnected = true;
  return true;
}

void Disconnect() {
  DBConnected = false;
  DestroyDataModules();
}

void BM_Gglist(benchmark::State& state) {
  selfdesk::Tdm_ESS_S_Func_Common common;
  LoadModule(state, common.Module(), "/common/gglist", "{}");
}

void BM_BareGglist(benchmark::State& state) {
  http::CallResult r;
  http::OrderedJson list = http::OrderedJson::array();
  for (const std::string& name : GehtgrundNamen) list.push_back(name);
  r.Set("List", list);
  const std::string answer = r.Dump();
  LoadBare(state, "/common/gglist", "{}", [&](const std::string&) { return answer; });
}

void BM_Heartbeat(benchmark::State& state) {
  selfdesk::Tdm_ESS_S_Func_SWT swt;
  LoadModule(state, swt.Module(), "/swt/heartbeat_SWT", "{}");
}

void BM_BareHeartbeat(benchmark::State& state) {
  LoadBare(state, "/swt/heartbeat_SWT", "{}", [](const std::string&) { return std::string(R"({"Res":0})"); });
}

void BM_Login(benchmark::State& state, db::Engine engine) {
  if (!Connect(engine, state)) return;
  selfdesk::Tdm_ESS_S_Func_Common common;
  LoadModule(state, common.Module(), "/common/login", kLoginBody);
  Disconnect();
}

void BM_BareLogin(benchmark::State& state, db::Engine engine) {
  if (!Connect(engine, state)) return;
  const std::string alias = DataName(engine);
  std::mutex lock;
  LoadBare(state, "/common/login", kLoginBody, [&](const std::string& requestBody) {
    const http::Json params = http::Json::parse(requestBody);
    const std::lock_guard<std::mutex> held(lock);
    const bool blocked = selfdesk::GetBlockESSLogin();
    db::PooledSession session = Get_dm_Common().mainSessionPool.Acquire();
    db::Database& db = session->OpenDatabase(alias);
    selfdesk::LoginEmployee login;
    const selfdesk::LoginFacts facts = selfdesk::ReadLoginFactsByPersNr(db, params["PNr"].get<std::string>(), login);
    http::CallResult r;
    r.SetRes(blocked ? 1 : facts.employedToday && login.employee.ESS_PIN == params["PIN"].get<int>() ? 0 : 3);
    r.Set("PNr", login.employee.PersNr);
    r.Set("fVorgAct", facts.staff > 0);
    return r.Dump();
  });
  Disconnect();
}

void BM_LoginBareRoad(benchmark::State& state, db::Engine engine) {
  if (!Connect(engine, state)) return;
  selfdesk::Tdm_ESS_S_Func_Common common;
  http::RemoteModule& module = common.Module();
  const http::RemoteFunction* login = module.Find("login");
  const std::string sessionId;
  LoadBare(state, "/common/login", kLoginBody, [&](const std::string& requestBody) {
    const http::CallParams params(http::Json::parse(requestBody));
    http::CallResult result;
    http::CallContext call{params, result, sessionId, module};
    login->handler(call);
    return result.Dump();
  });
  Disconnect();
}

BENCHMARK(BM_Gglist)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareGglist)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Heartbeat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareHeartbeat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Login, SQLite, db::Engine::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_BareLogin, SQLite, db::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_LoginBareRoad, SQLite, db::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Login, PostgreSQL, db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_BareLogin, PostgreSQL, db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_LoginBareRoad, PostgreSQL, db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
