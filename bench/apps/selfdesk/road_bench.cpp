// The remote-function road under load: 64 and 1 024 client threads with
// keep-alive connections, each sending calls one after the other.
//
//   Road/ServerOwn/<clients>   "Res" and the 30 leave-reason names through
//                              the key check, the session, the parameter
//                              check and the module lock.
//   Bare/ServerOwn/<clients>   the yardstick: a bare Boost.Beast handler
//                              answering the same bytes.
//   Road/PinLogin    "/common/login" as the module runs it: the module's
//                    lock and the landed log-in check (CheckESSLogin) with
//                    the right PIN, on the SQLite data database (200
//                    employees); what the road costs a real log-in.
//
// Counters: requests per second and the 99th percentile of the latency in ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <string>

#include "apps/selfdesk/server/login_check.h"
#include "apps/selfdesk/server/request_scope.h"
#include "bench/apps/selfdesk/load_clients.h"
#include "bench/support/bench_db.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "platform/http/remote_server.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

using bench::LoadBare;
using bench::LoadModule;

// 1 024 clients send fewer calls each, so that a round stays short.
int CallsPerClient(const benchmark::State& state) { return state.range(0) > 256 ? 30 : bench::kCallsPerClient; }

std::string LeaveReasonAnswer() {
  http::CallResult r;
  r.Set("List", GehtgrundNamen);
  return r.Dump();
}

void BM_Road_ServerOwn(benchmark::State& state) {
  http::RemoteModule module("/common");
  module.AddFunction({"gglist", {http::Required("PNr", http::ParamType::String)}, [](http::CallContext& call) {
                        std::lock_guard<std::mutex> lock(call.module.Lock());
                        call.result.Set("List", GehtgrundNamen);
                      },
                      /*holdsModuleLock=*/true});
  LoadModule(state, module, "/common/gglist", R"({"PNr":"1001"})", static_cast<int>(state.range(0)),
             CallsPerClient(state));
}

void BM_Bare_ServerOwn(benchmark::State& state) {
  const std::string answer = LeaveReasonAnswer();
  LoadBare(
      state, "/common/gglist", R"({"PNr":"1001"})", [&](const std::string&) { return answer; },
      static_cast<int>(state.range(0)), CallsPerClient(state));
}

// The landed log-in check, as "/common/login" runs it: the module's lock
// (RequestScope), then CheckESSLogin with its own request database.
void BM_Road_PinLogin(benchmark::State& state) {
  db::Database* data = bench::PreparedDatabase(db::Engine::SQLite, "kalvex_data", state, [](db::Database& db) {
    testing::CreateSchemaTables(db, {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten"});
    for (int i = 0; i < 200; ++i) {
      const std::int32_t mitID = testing::Insert(
          db, "tbl_mit", {{"PersNr", std::to_string(1000 + i)}, {"Nachname", "M"}, {"ESS_PIN", "001234"},
                          {"ESSGeneral", true}});
      testing::Insert(db, "tbl_mit_bzeiten", {{"MitID", mitID}, {"Eintritt", testing::DateValue(1, 1, 2000)}});
    }
  });
  if (data == nullptr) return;
  Tdm_Common& dm = Get_dm_Common();
  dm.mainSession.SetParams(bench::BenchParams(db::Engine::SQLite));
  dm.mainDatabase.SetAliasName("kalvex_data");
  dm.mainSessionPool.SetParams(bench::BenchParams(db::Engine::SQLite));
  dm.mainSessionPool.SetActive(true);
  DBConnected = true;

  std::atomic<int> refused{0};
  http::RemoteModule module("/common");
  module.AddFunction({"login",
                      {http::Required("PNr", http::ParamType::String), http::Optional("PIN", http::ParamType::Integer, 0)},
                      [&refused](http::CallContext& call) {
                        selfdesk::LoginEmployee login;
                        selfdesk::RequestScope scope(call);
                        const std::string persNr = call.params.AsString("PNr");
                        const int code = selfdesk::CheckESSLogin(persNr, call.params.AsInt("PIN"), false, true, false, login);
                        if (code != 0) ++refused;
                        call.result.SetRes(code);
                        selfdesk::SetLoginFields(call.result, code, persNr, login);
                      },
                      /*holdsModuleLock=*/true});
  LoadModule(state, module, "/common/login", R"({"PNr":"1042","PIN":1234})");
  if (refused > 0) state.SkipWithError("the log-in did not succeed");
  DBConnected = false;
  DestroyDataModules();
}

BENCHMARK(BM_Road_ServerOwn)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Bare_ServerOwn)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Road_PinLogin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
