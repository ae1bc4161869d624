// The remote-function road under load: 64 client threads with keep-alive
// connections, each sending calls one after the other.
//
//   Road/ServerOwn   "Res" and the 30 leave-reason names through the key
//                    check, the session, the parameter check and the
//                    module lock.
//   Bare/ServerOwn   the yardstick: a bare cpp-httplib handler answering the
//                    same bytes on a pool of the same size.
//   Road/PinLogin    a call doing the PIN log-in's reads (personnel number,
//                    employee row, employment) on a request database of the
//                    SQLite data database.
//
// Counters: requests per second and the 99th percentile of the latency in ms.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "apps/selfdesk/server/request_scope.h"
#include "bench/support/bench_db.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "model/bookings/anwesenheit.h"
#include "model/master/mitarbeiter_table.h"
#include "platform/http/remote_server.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

constexpr int kClients = 64;
constexpr int kCallsPerClient = 100;
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

using Clock = std::chrono::steady_clock;

// Runs the load against a port and reports its counters.
void Load(benchmark::State& state, int port, const std::string& path, const std::string& body) {
  std::vector<double> latencies;
  std::mutex latencyMutex;
  std::atomic<int> failures{0};
  std::string firstFailure;
  double seconds = 0;
  std::size_t calls = 0;
  for (auto _ : state) {
    // Every client opens its keep-alive connection first (the listener's
    // short accept queue refuses a burst of 64 connects now and then), then
    // all start together.
    std::barrier ready(kClients + 1);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        httplib::Headers headers = {{"Authorization", std::string("Bearer ") + kKey}};
        for (int attempt = 0; attempt < 20; ++attempt) {
          auto res = client.Post(path, headers, body, "application/json");
          if (!res || res->status != 200) continue;
          // A client keeps its session, as the self-service clients do.
          if (res->has_header(http::kSessionHeader))
            headers.emplace(http::kSessionHeader, res->get_header_value(http::kSessionHeader));
          break;
        }
        ready.arrive_and_wait();
        std::vector<double> own;
        own.reserve(kCallsPerClient);
        for (int i = 0; i < kCallsPerClient; ++i) {
          const auto t0 = Clock::now();
          auto res = client.Post(path, headers, body, "application/json");
          own.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
          if (!res || res->status != 200) {
            if (failures++ == 0) {
              std::lock_guard<std::mutex> lock(latencyMutex);
              firstFailure = res ? "status " + std::to_string(res->status) + ": " + res->body
                                 : "error " + httplib::to_string(res.error());
            }
          }
        }
        std::lock_guard<std::mutex> lock(latencyMutex);
        latencies.insert(latencies.end(), own.begin(), own.end());
      });
    }
    ready.arrive_and_wait();
    const auto start = Clock::now();
    for (std::thread& t : clients) t.join();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    calls += static_cast<std::size_t>(kClients) * kCallsPerClient;
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["req_per_s"] = static_cast<double>(calls) / seconds;
  state.counters["p99_ms"] = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
  if (failures > 0) state.SkipWithError(("calls failed: " + std::to_string(failures.load()) + ", first: " + firstFailure).c_str());
}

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
                      }});
  http::ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.secureKey = kKey;
  http::RemoteServer server(options);
  server.AddModule(module);
  if (!server.Bind()) return state.SkipWithError("bind failed");
  std::thread listener([&] { server.ListenAfterBind(); });
  Load(state, server.BoundPort(), "/common/gglist", R"({"PNr":"1001"})");
  server.Stop();
  listener.join();
}

void BM_Bare_ServerOwn(benchmark::State& state) {
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(128); };
  server.set_keep_alive_max_count(1000000);
  server.set_tcp_nodelay(true);
  const std::string answer = LeaveReasonAnswer();
  server.Post("/common/gglist", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(answer, "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });
  Load(state, port, "/common/gglist", R"({"PNr":"1001"})");
  server.stop();
  listener.join();
}

void BM_Road_PinLogin(benchmark::State& state) {
  db::Database* data = bench::PreparedDatabase(db::Engine::SQLite, "kalvex_data", state, [](db::Database& db) {
    testing::CreateSchemaTables(db, {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten"});
    for (int i = 0; i < 200; ++i) {
      const std::int32_t mitID =
          testing::Insert(db, "tbl_mit", {{"PersNr", std::to_string(1000 + i)}, {"Nachname", "M"}, {"ESS_PIN", "1234"}});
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

  http::RemoteModule module("/common");
  module.AddFunction({"login", {http::Required("PNr", http::ParamType::String)}, [](http::CallContext& call) {
                        selfdesk::RequestScope scope(call);
                        if (!scope.OpenDatabase()) return;
                        const std::int32_t mitID = scope.FindEmployee(call.params.AsString("PNr"));
                        if (mitID == 0) return;
                        tMitarbeiter m;
                        ReadMitarbeiter(m, mitID);
                        tObDateRange today;
                        today.From.SetToday();
                        today.To = today.From;
                        call.result.Set("Employed", IsMitarbeiterBeschaeftigt(mitID, today));
                        call.result.Set("PNr", m.PersNr);
                      }});
  http::ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.secureKey = kKey;
  http::RemoteServer server(options);
  server.AddModule(module);
  if (!server.Bind()) return state.SkipWithError("bind failed");
  std::thread listener([&] { server.ListenAfterBind(); });
  Load(state, server.BoundPort(), "/common/login", R"({"PNr":"1042"})");
  server.Stop();
  listener.join();
  DBConnected = false;
  DestroyDataModules();
}

BENCHMARK(BM_Road_ServerOwn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Bare_ServerOwn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Road_PinLogin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
