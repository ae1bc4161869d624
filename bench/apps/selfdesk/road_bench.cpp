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
//   Road/SlowFlood   the memory a flood of slow connections leaves: three
//                    rounds of 10 000 connections from a child process,
//                    50 from each of 200 loopback addresses, each sending
//                    the start of a header and then closed; the resident
//                    size of the server's process after each round, 3 s
//                    after the server has let them all go.
//   Bare/SlowFlood   the yardstick: the same against the bare handler.
//   Road/SlowFloodTls  the same rounds against the HTTPS port, from clients
//                    that never send a byte (no ClientHello): what an idle
//                    TLS connection costs while open and what it leaves.
//   Road/BodyFlood   three rounds of 4 000 connections (50 from each of 80
//                    addresses), each announcing a body of 128 000 bytes
//                    and sending 127 000 of them: the bodies' budget
//                    (256 MB) bounds what they hold at the height.
//   Road/HalfHelloFloodTls   the rounds of Road/SlowFloodTls from clients
//                    that send half a ClientHello and stop: the bound on
//                    connections in their handshake holds what they cost.
//   Road/BodyFloodProbes/<addresses>/<keyed>   256 such connections from
//                    each of 10 or 40 addresses, without a key, against a
//                    server without key (0) or with one (1); meanwhile 30
//                    probes of "gglist" on new connections and 30 calls of
//                    a client kept alive from before the flood: how many
//                    are answered 200 within 2 s.
//
// Counters: requests per second and the 99th percentile of the latency in
// ms. For the floods, the resident size in MB before, at the first round's
// height and after each round, and its growth from round 1 to round 3 in
// per cent; the resident size per connection held at the first round's
// height; beside it the allocator's bytes in use (a leak grows these,
// what the allocator keeps free for later does not), and the resident size
// after round 3 once more with the free pages given back (malloc_trim).
// Run each flood in a process of its own (--benchmark_filter=Road_SlowFlood):
// the sizes are the whole process's.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "apps/selfdesk/server/login_check.h"
#include "apps/selfdesk/server/request_scope.h"
#include "bench/apps/selfdesk/bare_beast_server.h"
#include "bench/apps/selfdesk/load_clients.h"
#include "bench/apps/selfdesk/slow_flood.h"
#include "bench/support/bench_db.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "platform/http/remote_server.h"
#include "tests/support/process_status.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

using bench::LoadBare;
using bench::LoadModule;
using testing::ResidentMb;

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
                        std::lock_guard lock(call.module.Lock());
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

// ---- floods of slow connections ----

constexpr int kFloodConnections = 10000;
constexpr int kFloodPerAddress = 50;  // well inside the per-address limit
constexpr int kFloodRounds = 3;
constexpr std::chrono::seconds kFloodSettle{3};

// What the program holds of the allocator's heap: the resident size less
// what the allocator keeps free for later.
double HeapInUseMb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The server's sockets are the only descriptors that come and go here.
std::size_t OpenDescriptors() {
  std::error_code ec;
  const std::filesystem::directory_iterator entries("/proc/self/fd", ec);
  return ec ? 0 : static_cast<std::size_t>(std::distance(entries, std::filesystem::directory_iterator()));
}

// Waits until done(open descriptors), at most limit; answers the last count.
std::size_t WaitForDescriptors(const std::function<bool(std::size_t)>& done, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::size_t open = OpenDescriptors();
  while (!done(open) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    open = OpenDescriptors();
  }
  return open;
}

// The server on port serves in this process, the flood's child was forked
// before it started. settle: how long the server reads before the height's
// size is taken.
void FloodRounds(benchmark::State& state, bench::SlowFlood& flood, int port,
                 std::size_t connections = kFloodConnections, std::chrono::seconds settle = {}) {
  for (auto _ : state) {
    const std::size_t idle = OpenDescriptors();
    state.counters["rss MB before"] = ResidentMb();
    state.counters["heap MB in use before"] = HeapInUseMb();
    std::size_t held = connections, kept = 0;
    double afterFirst = 0;
    for (int round = 1; round <= kFloodRounds; ++round) {
      const int open = flood.Open(port);
      if (open < 0) return state.SkipWithError(flood.Error().c_str());
      const std::size_t taken = WaitForDescriptors(
          [&](std::size_t n) { return n >= idle + static_cast<std::size_t>(open); }, std::chrono::seconds(10));
      held = std::min(held, taken - std::min(taken, idle));
      std::this_thread::sleep_for(settle);
      if (round == 1) {
        const double height = ResidentMb();
        state.counters["rss MB held"] = height;
        state.counters["rss KB per connection held"] =
            (height - state.counters["rss MB before"]) * 1024 / static_cast<double>(std::max<std::size_t>(held, 1));
      }
      if (!flood.Close()) return state.SkipWithError(flood.Error().c_str());
      const std::size_t left = WaitForDescriptors([&](std::size_t n) { return n <= idle; }, std::chrono::seconds(10));
      kept = std::max(kept, left - std::min(left, idle));
      // The road gives a flood's free pages back within two seconds of its
      // last connections' going (MemoryReturn); both servers get the time.
      std::this_thread::sleep_for(kFloodSettle);
      const double rss = ResidentMb();
      state.counters["rss MB after round " + std::to_string(round)] = rss;
      state.counters["heap MB in use after round " + std::to_string(round)] = HeapInUseMb();
      if (round == 1) afterFirst = rss;
      if (round == kFloodRounds) state.counters["growth %"] = (rss / afterFirst - 1) * 100;
    }
    // Fewest the server held at a round's height, most it had not let go
    // 10 s after a round's close.
    state.counters["held"] = static_cast<double>(held);
    state.counters["kept"] = static_cast<double>(kept);
    // The highest resident size of the process, at any moment of the rounds.
    state.counters["rss MB peak"] = testing::ProcessStatusKb("VmHWM") / 1024.0;
    malloc_trim(0);
    state.counters["rss MB trimmed"] = ResidentMb();
  }
}

// This process holds the server's end of every connection.
bool FloodFits(benchmark::State& state) {
  if (http::RaiseOpenFilesLimit() >= kFloodConnections + 500) return true;
  state.SkipWithError("the open-files limit is below 10 500: raise the hard limit (ulimit -Hn)");
  return false;
}

// A self-signed certificate and its key in a folder of their own, made by
// the openssl program; gone with the object.
class FloodTlsFiles {
 public:
  FloodTlsFiles() : folder_(std::filesystem::temp_directory_path() / ("kalvex_flood_tls_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                                Key() + "' -out '" + Cert() + "' >/dev/null 2>&1";
    made_ = std::system(command.c_str()) == 0;
  }
  ~FloodTlsFiles() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  bool Made() const { return made_; }
  std::string Cert() const { return (folder_ / "cert.pem").string(); }
  std::string Key() const { return (folder_ / "key.pem").string(); }

 private:
  std::filesystem::path folder_;
  bool made_ = false;
};

// The road's server under one kind of flood: plain or (with tls) HTTPS.
void RoadFlood(benchmark::State& state, bench::SlowFlood::Kind kind, int connections, const FloodTlsFiles* tls,
               std::chrono::seconds settle) {
  if (!FloodFits(state)) return;
  bench::SlowFlood flood(connections, kFloodPerAddress, kind);
  http::RemoteModule module("/common");
  module.AddFunction({"gglist", {http::Required("PNr", http::ParamType::String)}, [](http::CallContext& call) {
                        call.result.Set("List", GehtgrundNamen);
                      }});
  http::ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.secureKey = bench::kKey;
  if (tls != nullptr) {
    options.tlsCertFile = tls->Cert();
    options.tlsKeyFile = tls->Key();
  }
  http::RemoteServer server(options);
  server.AddModule(module);
  if (!server.Bind()) return state.SkipWithError("bind failed");
  std::thread listener([&] { server.ListenAfterBind(); });
  FloodRounds(state, flood, server.BoundPort(), static_cast<std::size_t>(connections), settle);
  server.Stop();
  listener.join();
}

void BM_Road_SlowFlood(benchmark::State& state) {
  RoadFlood(state, bench::SlowFlood::Kind::HeaderLine, kFloodConnections, nullptr, {});
}

void BM_Road_SlowFloodTls(benchmark::State& state) {
  const FloodTlsFiles files;
  if (!files.Made()) return state.SkipWithError("openssl could not make a certificate");
  RoadFlood(state, bench::SlowFlood::Kind::Silent, kFloodConnections, &files, {});
}

// The height is taken after a second of handshakes.
void BM_Road_HalfHelloFloodTls(benchmark::State& state) {
  const FloodTlsFiles files;
  if (!files.Made()) return state.SkipWithError("openssl could not make a certificate");
  RoadFlood(state, bench::SlowFlood::Kind::HalfHello, kFloodConnections, &files, std::chrono::seconds(1));
}

// The bodies are read for a few seconds before the height's size is taken;
// their deadline (13 s for 128 000 bytes) is far off.
void BM_Road_BodyFlood(benchmark::State& state) {
  RoadFlood(state, bench::SlowFlood::Kind::LargeBody, 4000, nullptr, std::chrono::seconds(4));
}

// A call of "gglist" answered 200 within 2 s.
bool ProbeOk(httplib::Client& client, const httplib::Headers& headers) {
  client.set_connection_timeout(2, 0);
  client.set_read_timeout(2, 0);
  client.set_write_timeout(2, 0);
  const auto begin = std::chrono::steady_clock::now();
  const auto res = client.Post("/common/gglist", headers, R"({"PNr":"1001"})", "application/json");
  return res && res->status == 200 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(2);
}

void BM_Road_BodyFloodProbes(benchmark::State& state) {
  if (!FloodFits(state)) return;
  constexpr int kPerAddress = 256;
  constexpr int kProbes = 30;
  const int connections = static_cast<int>(state.range(0)) * kPerAddress;
  const bool keyed = state.range(1) != 0;
  bench::SlowFlood flood(connections, kPerAddress, bench::SlowFlood::Kind::LargeBody);
  http::RemoteModule module("/common");
  module.AddFunction({"gglist", {http::Required("PNr", http::ParamType::String)}, [](http::CallContext& call) {
                        std::lock_guard lock(call.module.Lock());
                        call.result.Set("List", GehtgrundNamen);
                      },
                      /*holdsModuleLock=*/true});
  http::ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  if (keyed) options.secureKey = bench::kKey;
  http::RemoteServer server(options);
  server.AddModule(module);
  if (!server.Bind()) return state.SkipWithError("bind failed");
  std::thread listener([&] { server.ListenAfterBind(); });
  httplib::Headers headers;
  if (keyed) headers.emplace("Authorization", std::string("Bearer ") + bench::kKey);
  for (auto _ : state) {
    httplib::Client kept("127.0.0.1", server.BoundPort());
    kept.set_keep_alive(true);
    if (!ProbeOk(kept, headers)) return state.SkipWithError("the kept client failed before the flood");
    const int open = flood.Open(server.BoundPort());
    if (open < 0) return state.SkipWithError(flood.Error().c_str());
    int probesOk = 0, keptOk = 0;
    for (int i = 0; i < kProbes; ++i) {
      httplib::Client probe("127.0.0.1", server.BoundPort());
      if (ProbeOk(probe, headers)) ++probesOk;
      if (ProbeOk(kept, headers)) ++keptOk;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    state.counters["flood connections"] = open;
    state.counters["probes ok of 30"] = probesOk;
    state.counters["kept-alive calls ok of 30"] = keptOk;
    if (!flood.Close()) return state.SkipWithError(flood.Error().c_str());
  }
  server.Stop();
  listener.join();
}

void BM_Bare_SlowFlood(benchmark::State& state) {
  if (!FloodFits(state)) return;
  bench::SlowFlood flood(kFloodConnections, kFloodPerAddress);
  const std::string answer = LeaveReasonAnswer();
  const bench::BareBeastServer server("/common/gglist", [&](const std::string&) { return answer; });
  FloodRounds(state, flood, server.Port());
}

BENCHMARK(BM_Road_ServerOwn)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Bare_ServerOwn)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Road_PinLogin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Road_SlowFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Bare_SlowFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Road_SlowFloodTls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Road_HalfHelloFloodTls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Road_BodyFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Road_BodyFloodProbes)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace kalvex

BENCHMARK_MAIN();
