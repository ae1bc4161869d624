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
//                    connections in their handshake holds what they cost;
//                    meanwhile the probes (below) over HTTPS.
//   Road/SlowHelloUnderReturningFloodTls   1 000 addresses with one half
//                    ClientHello each, every one connecting again at once
//                    when the server closes it; meanwhile, 15 times, a
//                    client whose ClientHello comes in two halves 1 s apart
//                    (a lost segment sent again). Goal: it gets in 14 of 15
//                    times, and the flood's peak stays within the bound of
//                    Road/HalfHelloFloodTls (200 MB over the size before).
//   Road/BodyFloodProbes/<addresses>/<keyed>   256 such connections from
//                    each of 10 or 40 addresses, without a key, against a
//                    server without key (0) or with one (1); meanwhile the
//                    probes and the calls of a client kept alive from
//                    before the flood.
//   Road/JournalFloodProbes/<addresses>/<per address>   Selfdesk's own
//                    server and modules on SQLite: 32 keep-alive
//                    connections from each of 6 addresses, or 256 from each
//                    of 40, each sending a journal of 400 days with the key
//                    and sending it again as soon as it is answered;
//                    meanwhile the probes of "gglist" (another module) and
//                    of "swtstore", the terminals' booking, in the
//                    journal's own module "/evalpze". The module runs one
//                    call at a time and serves the waiting addresses in
//                    turn, so a booking waits for at most one journal of
//                    each flooding address: the goal ("swtstore goal ms")
//                    is the addresses times one journal alone.
//   Road/GatewayBurst   Selfdesk's own server with the bounds as shipped:
//                    256 terminals and 4 web clients behind one address,
//                    each on its own keep-alive connection, calling "login"
//                    and then "swtstore" every 2 s at the same instant (a
//                    shift bell) for 30 s. Goal: no call answered 503 and
//                    no connection closed by the server.
//   Road/IdleFloodMemory   Selfdesk's own server: 10 000 idle plain
//                    connections (50 from each of 200 addresses) held 5 s
//                    and closed; the resident size before, at the peak and
//                    30 s after the last has gone. Goal: what stays is
//                    within 10 % of the rise ("kept % of the rise").
//   Road/FloodSequenceMemory   one such server through the floods in
//                    turn: the journal floods (6 x 32, 40 x 256, 15 s
//                    each), keyed uploads of 128 000 bytes (10 x 256,
//                    40 x 256), 10 000 slow headers; the same sizes and
//                    goal over the whole sequence.
//
// The probes: every 2 s for 60 s a call on a new connection, counted when
// answered 200 within 2 s.
//
// Counters: requests per second and the 99th percentile of the latency in
// ms. For the floods, the resident size in MB before, at the first round's
// height and after each round, and its growth from round 1 to round 3 in
// per cent; the resident size per connection held at the first round's
// height (not for the half handshakes, which the server closes as they
// come: for them the peak's rise over the size before); beside it the
// allocator's bytes in use (a leak grows these, what the allocator keeps
// free for later does not), and the resident size after round 3 once more
// with the free pages given back (malloc_trim).
// Run each flood in a process of its own (--benchmark_filter=Road_SlowFlood):
// the sizes are the whole process's. The probes run in this process too:
// what their clients hold is counted with the server's.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "apps/selfdesk/server/common_module.h"
#include "apps/selfdesk/server/evalpze_module.h"
#include "apps/selfdesk/server/ess_server.h"
#include "apps/selfdesk/server/login_check.h"
#include "apps/selfdesk/server/request_scope.h"
#include "bench/apps/selfdesk/bare_beast_server.h"
#include "bench/apps/selfdesk/data_modules.h"
#include "bench/apps/selfdesk/load_clients.h"
#include "bench/apps/selfdesk/slow_flood.h"
#include "bench/support/bench_db.h"
#include "common/base/global_state.h"
#include "platform/http/remote_server.h"
#include "tests/apps/selfdesk/free_port_server.h"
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
  bench::ConnectDataModules(db::Engine::SQLite, "kalvex_data");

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
  bench::DisconnectDataModules();
}

// ---- probes during a flood ----

constexpr int kProbes = 30;
constexpr std::chrono::seconds kProbeEvery{2};
constexpr std::chrono::seconds kProbeLimit{2};

// A probe's call.
struct ProbeCall {
  const char* path = "/common/gglist";
  const char* body = R"({"PNr":"1001"})";
  std::chrono::milliseconds limit = kProbeLimit;  // answered within this to count
};

// Why the call was not answered 200 within 2 s; empty when it was.
std::string ProbeFault(httplib::Client& client, const httplib::Headers& headers, const ProbeCall& call = {}) {
  client.set_connection_timeout(call.limit);
  client.set_read_timeout(call.limit);
  client.set_write_timeout(call.limit);
  const auto begin = std::chrono::steady_clock::now();
  const auto res = client.Post(call.path, headers, call.body, "application/json");
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  if (!res) return httplib::to_string(res.error()) + " after " + std::to_string(took.count()) + " ms";
  if (res->status != 200) return "status " + std::to_string(res->status);
  if (took >= call.limit) return "answered after " + std::to_string(took.count()) + " ms";
  return {};
}

// A client of the server at base ("http://127.0.0.1:<port>" or https),
// taking the server's self-made certificate.
httplib::Client ProbeClient(const std::string& base) {
  httplib::Client client(base);
  client.enable_server_certificate_verification(false);
  return client;
}

struct ProbeTally {
  int probesOk = 0;
  int keptOk = 0;  // the kept-alive client's calls
  std::vector<double> ms;  // each probe's time
};

// Every 2 s for 60 s a probe on a new connection, and with kept a call of
// that client right after it. A probe that fails says why on stderr.
ProbeTally Probe(const std::string& base, const httplib::Headers& headers, httplib::Client* kept = nullptr,
                 const ProbeCall& call = {}) {
  ProbeTally tally;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kProbes; ++i) {
    std::this_thread::sleep_until(start + i * kProbeEvery);
    httplib::Client probe = ProbeClient(base);
    const auto begin = std::chrono::steady_clock::now();
    const std::string fault = ProbeFault(probe, headers, call);
    tally.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
    if (fault.empty()) ++tally.probesOk;
    else std::fprintf(stderr, "probe %d of %s: %s\n", i + 1, call.path, fault.c_str());
    if (kept == nullptr) continue;
    const std::string keptFault = ProbeFault(*kept, headers);
    if (keptFault.empty()) ++tally.keptOk;
    else std::fprintf(stderr, "kept-alive call %d: %s\n", i + 1, keptFault.c_str());
  }
  return tally;
}

// prefix: before each counter's name, for a second kind of probe.
void ReportProbes(benchmark::State& state, ProbeTally tally, bool kept, const std::string& prefix = "") {
  state.counters[prefix + "probes ok of 30"] = tally.probesOk;
  std::string each = prefix + "probe ms:";
  for (double ms : tally.ms) each += " " + std::to_string(static_cast<int>(ms));
  std::fprintf(stderr, "%s\n", each.c_str());
  std::sort(tally.ms.begin(), tally.ms.end());
  state.counters[prefix + "median probe ms"] = tally.ms.empty() ? 0 : tally.ms[tally.ms.size() / 2];
  state.counters[prefix + "slowest probe ms"] = tally.ms.empty() ? 0 : tally.ms.back();
  if (kept) state.counters["kept-alive calls ok of 30"] = tally.keptOk;
}

httplib::Headers KeyHeaders(const std::string& key) {
  httplib::Headers headers;
  if (!key.empty()) headers.emplace("Authorization", "Bearer " + key);
  return headers;
}

// ---- floods of slow connections ----

constexpr int kFloodConnections = 10000;
constexpr int kFloodPerAddress = 50;  // well inside the per-address limit
constexpr int kFloodRounds = 3;
constexpr std::chrono::seconds kFloodSettle{3};
constexpr std::chrono::seconds kFloodLateLook{20};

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

// How a flood's rounds go.
struct FloodPlan {
  std::size_t connections = kFloodConnections;
  // How long the server reads before the height's size is taken.
  std::chrono::seconds settle{};
  // Besides the size 3 s after each round's connections are gone, the size
  // 20 s after the last round's.
  bool lateLook = false;
  // The road's server: probes meanwhile, over HTTPS on a TLS server.
  bool probes = false;
  // The server holds the flood's connections at the height, so that a size
  // per connection held says what one costs. A flood the server closes as
  // fast as it arrives (half handshakes) leaves it a few hundred: its
  // measure is the peak's rise over the size before.
  bool holdsConnections = true;
};

// The server on port serves in this process, the flood's child was forked
// before it started. With probes, the descriptors of the probes' clients
// come and go too: a round waits for the server's to be back within a few.
void FloodRounds(benchmark::State& state, bench::SlowFlood& flood, int port, const FloodPlan& plan = {}) {
  const std::size_t slack = plan.probes ? 4 : 0;
  for (auto _ : state) {
    const std::size_t idle = OpenDescriptors();
    state.counters["rss MB before"] = ResidentMb();
    state.counters["heap MB in use before"] = HeapInUseMb();
    std::size_t held = plan.connections, kept = 0;
    double afterFirst = 0;
    for (int round = 1; round <= kFloodRounds; ++round) {
      const int open = flood.Open(port);
      if (open < 0) return state.SkipWithError(flood.Error().c_str());
      const std::size_t taken = WaitForDescriptors(
          [&](std::size_t n) { return n >= idle + static_cast<std::size_t>(open); }, std::chrono::seconds(10));
      held = std::min(held, taken - std::min(taken, idle));
      std::this_thread::sleep_for(plan.settle);
      if (round == 1) {
        const double height = ResidentMb();
        state.counters["rss MB held"] = height;
        if (plan.holdsConnections)
          state.counters["rss KB per connection held"] =
              (height - state.counters["rss MB before"]) * 1024 / static_cast<double>(std::max<std::size_t>(held, 1));
      }
      if (!flood.Close()) return state.SkipWithError(flood.Error().c_str());
      const std::size_t left =
          WaitForDescriptors([&](std::size_t n) { return n <= idle + slack; }, std::chrono::seconds(10));
      const auto gone = std::chrono::steady_clock::now();
      kept = std::max(kept, left - std::min(left, idle + slack));
      // The road gives a flood's free pages back within two seconds of its
      // last connections' going (MemoryReturn); both servers get the time.
      std::this_thread::sleep_for(kFloodSettle);
      const double rss = ResidentMb();
      state.counters["rss MB after round " + std::to_string(round)] = rss;
      state.counters["heap MB in use after round " + std::to_string(round)] = HeapInUseMb();
      if (round == 1) afterFirst = rss;
      if (round == kFloodRounds) state.counters["growth %"] = (rss / afterFirst - 1) * 100;
      if (round == kFloodRounds && plan.lateLook) {
        std::this_thread::sleep_until(gone + kFloodLateLook);
        state.counters["rss MB 20 s after"] = ResidentMb();
      }
    }
    // Fewest the server held at a round's height, most it had not let go
    // 10 s after a round's close.
    state.counters["held"] = static_cast<double>(held);
    state.counters["kept"] = static_cast<double>(kept);
    // The highest resident size of the process, at any moment of the rounds.
    state.counters["rss MB peak"] = testing::ProcessStatusKb("VmHWM") / 1024.0;
    if (!plan.holdsConnections)
      state.counters["rss MB peak over before"] = state.counters["rss MB peak"] - state.counters["rss MB before"];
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

// "gglist" as the probes call it, without the module's lock.
void AddGglist(http::RemoteModule& module) {
  module.AddFunction({"gglist", {http::Required("PNr", http::ParamType::String)}, [](http::CallContext& call) {
                        call.result.Set("List", GehtgrundNamen);
                      }});
}

// A flood's server on a free port of 127.0.0.1 with the key; HTTPS with tls.
http::ServerOptions FloodServerOptions(const FloodTlsFiles* tls) {
  http::ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.secureKey = bench::kKey;
  if (tls != nullptr) {
    options.tlsCertFile = tls->Cert();
    options.tlsKeyFile = tls->Key();
  }
  return options;
}

// The road's server under one kind of flood: plain or (with tls) HTTPS.
void RoadFlood(benchmark::State& state, bench::SlowFlood::Kind kind, const FloodTlsFiles* tls,
               const FloodPlan& plan = {}) {
  if (!FloodFits(state)) return;
  bench::SlowFlood flood(static_cast<int>(plan.connections), kFloodPerAddress, kind);
  http::RemoteModule module("/common");
  AddGglist(module);
  const http::ServerOptions options = FloodServerOptions(tls);
  http::RemoteServer server(options);
  server.AddModule(module);
  if (!server.Bind()) return state.SkipWithError("bind failed");
  std::thread listener([&] { server.ListenAfterBind(); });
  // The probes start with the first round and go on for their 60 s.
  ProbeTally tally;
  std::thread prober;
  if (plan.probes) {
    const std::string base =
        std::string(tls != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(server.BoundPort());
    prober = std::thread([&tally, base] { tally = Probe(base, KeyHeaders(bench::kKey)); });
  }
  FloodRounds(state, flood, server.BoundPort(), plan);
  if (prober.joinable()) {
    prober.join();
    ReportProbes(state, tally, false);
  }
  server.Stop();
  listener.join();
}

void BM_Road_SlowFlood(benchmark::State& state) { RoadFlood(state, bench::SlowFlood::Kind::HeaderLine, nullptr); }

void BM_Road_SlowFloodTls(benchmark::State& state) {
  const FloodTlsFiles files;
  if (!files.Made()) return state.SkipWithError("openssl could not make a certificate");
  RoadFlood(state, bench::SlowFlood::Kind::Silent, &files);
}

// The height is taken after a second of handshakes.
void BM_Road_HalfHelloFloodTls(benchmark::State& state) {
  const FloodTlsFiles files;
  if (!files.Made()) return state.SkipWithError("openssl could not make a certificate");
  RoadFlood(state, bench::SlowFlood::Kind::HalfHello, &files,
            {.settle = std::chrono::seconds(1), .lateLook = true, .probes = true, .holdsConnections = false});
}

// A TLS client whose ClientHello comes in two halves a second apart, as
// when a segment is lost and sent again: OpenSSL writes into memory, the
// halves go out on the socket when this says. True when its handshake is
// done within 5 s of the second half.
bool SlowHelloGetsIn(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> ctx(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
  const std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(ctx.get()), &SSL_free);
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl.get(), in, out);
  SSL_set_connect_state(ssl.get());
  const auto pending = [&] {
    std::string bytes;
    char buffer[4096];
    for (int n; (n = BIO_read(out, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  };
  const auto sendAll = [&](const std::string& bytes) {
    return bytes.empty() || ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  };
  bool done = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    SSL_do_handshake(ssl.get());
    const std::string hello = pending();
    if (sendAll(hello.substr(0, hello.size() / 2))) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (sendAll(hello.substr(hello.size() / 2))) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        char buffer[16384];
        while (!done && std::chrono::steady_clock::now() < until) {
          pollfd p{fd, POLLIN, 0};
          if (::poll(&p, 1, 200) > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
              std::fprintf(stderr, "slow hello: closed by the server %d ms after its second half\n",
                           static_cast<int>(std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - (until - std::chrono::seconds(5)))
                                                .count()));
              break;
            }
            BIO_write(in, buffer, static_cast<int>(n));
          }
          const int step = SSL_do_handshake(ssl.get());
          if (!sendAll(pending())) break;
          if (step == 1) done = true;
          else if (SSL_get_error(ssl.get(), step) != SSL_ERROR_WANT_READ) break;
        }
      }
    }
  }
  ::close(fd);
  return done;
}

constexpr int kReturningAddresses = 1000;
constexpr int kSlowHellos = 15;

void BM_Road_SlowHelloUnderReturningFloodTls(benchmark::State& state) {
  if (!FloodFits(state)) return;
  const FloodTlsFiles files;
  if (!files.Made()) return state.SkipWithError("openssl could not make a certificate");
  bench::SlowFlood flood(kReturningAddresses, 1, bench::SlowFlood::Kind::ReturningHalfHello);
  http::RemoteModule module("/common");
  AddGglist(module);
  const http::ServerOptions options = FloodServerOptions(&files);
  http::RemoteServer server(options);
  server.AddModule(module);
  if (!server.Bind()) return state.SkipWithError("bind failed");
  std::thread listener([&] { server.ListenAfterBind(); });
  for (auto _ : state) {
    state.counters["rss MB before"] = ResidentMb();
    if (flood.Open(server.BoundPort()) < 0) return state.SkipWithError(flood.Error().c_str());
    // The flood's addresses are closed and come back before the first try.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    int in = 0;
    for (int i = 0; i < kSlowHellos; ++i) {
      if (SlowHelloGetsIn(server.BoundPort())) ++in;
      else std::fprintf(stderr, "slow hello %d: not in\n", i + 1);
    }
    if (!flood.Close()) return state.SkipWithError(flood.Error().c_str());
    state.counters["slow hellos in of 15"] = in;
    state.counters["flood reconnects"] = flood.LastAnswers().closed;
    state.counters["rss MB peak"] = testing::ProcessStatusKb("VmHWM") / 1024.0;
    state.counters["rss MB peak over before"] = state.counters["rss MB peak"] - state.counters["rss MB before"];
  }
  server.Stop();
  listener.join();
}

// The bodies are read for a few seconds before the height's size is taken;
// their deadline (13 s for 128 000 bytes) is far off.
void BM_Road_BodyFlood(benchmark::State& state) {
  RoadFlood(state, bench::SlowFlood::Kind::LargeBody, nullptr, {.connections = 4000, .settle = std::chrono::seconds(4)});
}

// 256 connections from each of the flood's addresses, as many as one
// address may hold.
constexpr int kFloodFullAddress = 256;

void BM_Road_BodyFloodProbes(benchmark::State& state) {
  if (!FloodFits(state)) return;
  const int connections = static_cast<int>(state.range(0)) * kFloodFullAddress;
  const bool keyed = state.range(1) != 0;
  bench::SlowFlood flood(connections, kFloodFullAddress, bench::SlowFlood::Kind::LargeBody);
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
  const httplib::Headers headers = KeyHeaders(keyed ? bench::kKey : "");
  const std::string base = "http://127.0.0.1:" + std::to_string(server.BoundPort());
  for (auto _ : state) {
    httplib::Client kept = ProbeClient(base);
    kept.set_keep_alive(true);
    if (!ProbeFault(kept, headers).empty()) return state.SkipWithError("the kept client failed before the flood");
    const int open = flood.Open(server.BoundPort());
    if (open < 0) return state.SkipWithError(flood.Error().c_str());
    const ProbeTally tally = Probe(base, headers, &kept);
    state.counters["flood connections"] = open;
    ReportProbes(state, tally, true);
    if (!flood.Close()) return state.SkipWithError(flood.Error().c_str());
  }
  server.Stop();
  listener.join();
}

// ---- a flood of valid slow calls ----

// Selfdesk's databases on SQLite: the data database with every table and
// employee 1001 with a worked day (a section, two clock bookings) on each
// weekday of the journal's 400 days; the system database with its flags.
constexpr const char* kJournalData = "kalvex_data_flood";
constexpr const char* kJournalSys = "kalvex_sys_flood";
constexpr const char* kJournalBody = R"({"Von":"2026-01-01T00:00:00","Bis":"2027-02-04T00:00:00","PNr":"1001"})";

bool PrepareJournalDatabases(benchmark::State& state) {
  db::Database* data = bench::PreparedDatabase(db::Engine::SQLite, kJournalData, state, [](db::Database& db) {
    testing::CreatePartTables(db, schema::DatabaseId::Data);
    const std::int32_t mitID = testing::Insert(
        db, "tbl_mit", {{"PersNr", "1001"}, {"Nachname", "Huber"}, {"Vorname", "Anna"}, {"DefCalendar", 1}});
    testing::Insert(db, "tbl_mit_bzeiten", {{"MitID", mitID}, {"Eintritt", testing::DateValue(1, 1, 2000)}});
    db.StartTransaction();
    for (tObDate day(1, 1, 2026); day.Compare(tObDate(4, 2, 2027)) != kDateLater; day.NextDay()) {
      if (day.GetDayOfWeek() == 0 || day.GetDayOfWeek() == 6) continue;
      const Value date = testing::DateValue(day.Day, day.Month, day.Year);
      const std::int32_t dayID =
          testing::Insert(db, "tbl_erg_tage", {{"MitID", mitID}, {"MandNr", 1}, {"Datum", date}, {"h_Gesamt", 8.5},
                                               {"h_Pausen_Ist", 0.5}, {"h_Ist_Eff", 8.0}, {"h_Soll_Eff", 7.75},
                                               {"h_Diff", 0.25}});
      testing::Insert(db, "tbl_erg_tage_zeiten",
                      {{"DayID", dayID}, {"Start_Kind", 75}, {"Start_Eff", testing::TimeValue(7, 0)},
                       {"Start_Org", testing::TimeValue(7, 0)}, {"Start_Eff_Valid", true}, {"Start_Eff_Dist", 0},
                       {"Stop_Kind", 71}, {"Stop_Eff", testing::TimeValue(15, 30)},
                       {"Stop_Org", testing::TimeValue(15, 30)}, {"Stop_Eff_Valid", true}, {"Stop_Eff_Dist", 0},
                       {"Stunden", 8.5}});
      for (const auto& [hour, art] : {std::pair{7, 'K'}, {15, 'G'}})
        testing::Insert(db, "tbl_zeit_pze",
                        {{"MitID", mitID}, {"Datum", date}, {"Zeit", testing::TimeValue(hour, 0)},
                         {"Art", static_cast<int>(art)}, {"Herkunft", 1}, {"Org_Datum", date},
                         {"Org_Zeit", testing::TimeValue(hour, 0)}, {"Org_Art", static_cast<int>(art)}});
    }
    db.Commit();
  });
  if (data == nullptr) return false;
  db::Database* sys = bench::PreparedDatabase(db::Engine::SQLite, kJournalSys, state, [](db::Database& db) {
    testing::CreateSchemaTables(db, {"tbl_sys_flags"});
    testing::Insert(db, "tbl_sys_flags", {});
  });
  return sys != nullptr;
}

// Selfdesk's own server with its modules "/common" and "/evalpze" on the
// journal's databases, started with a Selfdesk.INI that names the address
// and key only (the bounds as shipped), for the time of run.
void WithSelfdeskServer(const char* tag, const std::function<void(selfdesk::Tdm_ESS_Server&)>& run) {
  bench::ConnectDataModules(db::Engine::SQLite, kJournalData, kJournalSys);
  {
    selfdesk::Tdm_ESS_S_Func_Common common;
    selfdesk::Tdm_ESS_S_Func_PZE pze;
    selfdesk::Tdm_ESS_Server server;
    server.AddModule(common.Module());
    server.AddModule(pze.Module());
    const std::filesystem::path folder = testing::StartOnFreePort(server, tag);
    run(server);
    server.StopServer();
    std::filesystem::remove_all(folder);
  }
  bench::DisconnectDataModules();
}

// A terminal's clock booking: "Kommt".
constexpr const char* kBookingBody = R"({"PNr":"1001","Kind":75})";

// The journal as a terminal asks for it, whole, with the server's key.
std::string JournalRequest() {
  return std::string("POST /evalpze/journal HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer ") +
         testing::kTestServerKey + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(std::strlen(kJournalBody)) + "\r\n\r\n" + kJournalBody;
}

void BM_Road_JournalFloodProbes(benchmark::State& state) {
  if (!FloodFits(state) || !PrepareJournalDatabases(state)) return;
  const int addresses = static_cast<int>(state.range(0));
  const int perAddress = static_cast<int>(state.range(1));
  bench::SlowFlood flood(addresses * perAddress, perAddress, bench::SlowFlood::Kind::Calls, JournalRequest());
  WithSelfdeskServer("journal_flood", [&](selfdesk::Tdm_ESS_Server& server) {
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const httplib::Headers headers = KeyHeaders(testing::kTestServerKey);
    for (auto _ : state) {
      if (!server.Listening()) {
        state.SkipWithError("the server did not start");
        break;
      }
      // One journal alone first: a valid call, and what it takes.
      httplib::Client alone = ProbeClient(base);
      alone.set_read_timeout(std::chrono::seconds(60));
      const auto begin = std::chrono::steady_clock::now();
      const auto res = alone.Post("/evalpze/journal", headers, kJournalBody, "application/json");
      if (!res || res->status != 200 || res->body.rfind(R"({"Res":0,"Rep":")", 0) != 0) {
        state.SkipWithError("the journal alone was not answered with its report");
        break;
      }
      state.counters["journal alone ms"] =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
      state.counters["journal answer KB"] = static_cast<double>(res->body.size()) / 1024.0;
      state.counters["swtstore goal ms"] = state.counters["journal alone ms"] * addresses;
      const int open = flood.Open(server.Port());
      if (open < 0) {
        state.SkipWithError(flood.Error().c_str());
        break;
      }
      ProbeTally bookings;
      // A booking counts when answered within its goal, at least the 2 s of
      // the other probes.
      const auto goal = std::chrono::milliseconds(static_cast<long>(state.counters["swtstore goal ms"]));
      std::thread booker([&] {
        bookings = Probe(base, headers, nullptr, {"/evalpze/swtstore", kBookingBody, std::max<std::chrono::milliseconds>(goal, kProbeLimit)});
      });
      const ProbeTally tally = Probe(base, headers);
      booker.join();
      if (!flood.Close()) {
        state.SkipWithError(flood.Error().c_str());
        break;
      }
      state.counters["flood connections"] = open;
      ReportProbes(state, tally, false);
      ReportProbes(state, bookings, false, "swtstore ");
      const bench::SlowFlood::Answers& answers = flood.LastAnswers();
      state.counters["flood journals answered"] = answers.ok;
      state.counters["flood 503 answers"] = answers.busy;
      state.counters["flood other answers"] = answers.other;
      state.counters["flood connections closed by the server"] = answers.closed;
    }
  });
}

// ---- a plant behind one gateway ----

constexpr int kGatewayTerminals = 256;
constexpr int kGatewayWebClients = 4;
constexpr int kGatewayRounds = 15;  // every 2 s: 30 s
constexpr const char* kGatewayAddress = "127.0.9.1";

// One terminal's keep-alive connection from the gateway's address, with
// the answers' statuses counted; closed by the server: counted, and the
// terminal connects again at its next call.
class GatewayTerminal {
 public:
  explicit GatewayTerminal(int port) : port_(port) {}
  ~GatewayTerminal() { Drop(); }
  GatewayTerminal(const GatewayTerminal&) = delete;
  GatewayTerminal& operator=(const GatewayTerminal&) = delete;

  // Sends the call and reads its answer; false when the connection failed.
  bool Call(const std::string& path, const std::string& body) {
    if (fd_ < 0 && !Connect()) return false;
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                testing::kTestServerKey + "\r\nContent-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
      return Lost();
    std::string got;
    char buffer[16384];
    std::size_t headEnd = std::string::npos, length = 0;
    for (;;) {
      if (headEnd != std::string::npos && got.size() >= headEnd + 4 + length) break;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return Lost();
      got.append(buffer, static_cast<std::size_t>(n));
      if (headEnd == std::string::npos && (headEnd = got.find("\r\n\r\n")) != std::string::npos) {
        const std::size_t at = got.find("Content-Length: ");
        length = at < headEnd ? std::strtoul(got.c_str() + at + 16, nullptr, 10) : 0;
      }
    }
    const int status = std::atoi(got.c_str() + 9);
    if (status == 200) ++ok;
    else if (status == 503) ++busy;
    else ++other;
    if (got.find("Connection: close") < headEnd) Drop();
    return true;
  }

  int ok = 0, busy = 0, other = 0, closed = 0, failed = 0;

 private:
  bool Connect() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    const int late = 1;
    ::setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late, sizeof late);
    timeval limit{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, kGatewayAddress, &source.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ++failed;
      Drop();
      return false;
    }
    return true;
  }
  bool Lost() {
    ++closed;
    Drop();
    return false;
  }
  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  const int port_;
  int fd_ = -1;
};

void BM_Road_GatewayBurst(benchmark::State& state) {
  if (!PrepareJournalDatabases(state)) return;
  WithSelfdeskServer("gateway_burst", [&](selfdesk::Tdm_ESS_Server& server) {
    for (auto _ : state) {
      if (!server.Listening()) {
        state.SkipWithError("the server did not start");
        break;
      }
      constexpr int kClients = kGatewayTerminals + kGatewayWebClients;
      std::vector<std::unique_ptr<GatewayTerminal>> terminals;
      for (int i = 0; i < kClients; ++i) terminals.push_back(std::make_unique<GatewayTerminal>(server.Port()));
      std::vector<double> slowest(kClients, 0);
      const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      std::vector<std::thread> threads;
      for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
          GatewayTerminal& t = *terminals[static_cast<std::size_t>(i)];
          for (int round = 0; round < kGatewayRounds; ++round) {
            std::this_thread::sleep_until(start + round * std::chrono::seconds(2));
            const auto begin = std::chrono::steady_clock::now();
            if (i < kGatewayTerminals) {
              t.Call("/common/login", R"({"PNr":"1001","PIN":0})");
              t.Call("/evalpze/swtstore", kBookingBody);
            } else {
              t.Call("/common/gglist", R"({"PNr":"1001"})");
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            slowest[static_cast<std::size_t>(i)] = std::max(slowest[static_cast<std::size_t>(i)], ms);
          }
        });
      }
      for (std::thread& t : threads) t.join();
      int ok = 0, busy = 0, other = 0, closed = 0, failed = 0;
      for (const auto& t : terminals) {
        ok += t->ok;
        busy += t->busy;
        other += t->other;
        closed += t->closed;
        failed += t->failed;
      }
      state.counters["calls answered 200"] = ok;
      state.counters["calls answered 503"] = busy;
      state.counters["other answers"] = other;
      state.counters["connections closed by the server"] = closed;
      state.counters["connects refused"] = failed;
      state.counters["slowest round ms"] = *std::max_element(slowest.begin(), slowest.end());
    }
  });
}

// ---- what floods leave in Selfdesk's own server ----

// How long after a flood's last connection has gone its size is taken.
constexpr std::chrono::seconds kReturnLook{30};

// Selfdesk's server in this process holds no connection of a flood.
bool WaitForNoConnection(selfdesk::Tdm_ESS_Server& server) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server.Server()->OpenConnections() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return server.Server()->OpenConnections() == 0;
}

// One flood against the server: opened, held for hold, closed, and gone
// from the server; false (the benchmark skipped) when it failed.
bool FloodOnce(benchmark::State& state, selfdesk::Tdm_ESS_Server& server, bench::SlowFlood& flood,
               std::chrono::seconds hold) {
  if (flood.Open(server.Port()) < 0) {
    state.SkipWithError(flood.Error().c_str());
    return false;
  }
  std::this_thread::sleep_for(hold);
  if (!flood.Close()) {
    state.SkipWithError(flood.Error().c_str());
    return false;
  }
  if (!WaitForNoConnection(server)) {
    state.SkipWithError("the server still holds connections 20 s after the flood");
    return false;
  }
  return true;
}

// The size 30 s after the floods' last connection went, beside the size
// before and the process's peak, and the allocator's bytes in use.
void ReportReturn(benchmark::State& state, double before, double heapBefore,
                  std::chrono::steady_clock::time_point gone) {
  std::this_thread::sleep_until(gone + kReturnLook);
  const double after = ResidentMb();
  const double peak = testing::ProcessStatusKb("VmHWM") / 1024.0;
  state.counters["rss MB before"] = before;
  state.counters["rss MB peak"] = peak;
  state.counters["rss MB 30 s after"] = after;
  // The goal's measure: what stays of the rise above the start.
  state.counters["kept % of the rise"] = peak > before ? (after - before) / (peak - before) * 100 : 0;
  state.counters["heap MB in use before"] = heapBefore;
  state.counters["heap MB in use after"] = HeapInUseMb();
}

// Selfdesk's own server (the journal's databases, the bounds as shipped):
// 10 000 idle plain connections, 50 from each of 200 addresses, held for
// 5 s and closed.
void BM_Road_IdleFloodMemory(benchmark::State& state) {
  if (!FloodFits(state) || !PrepareJournalDatabases(state)) return;
  bench::SlowFlood idle(kFloodConnections, kFloodPerAddress, bench::SlowFlood::Kind::Silent);
  WithSelfdeskServer("idle_flood_memory", [&](selfdesk::Tdm_ESS_Server& server) {
    for (auto _ : state) {
      if (!server.Listening()) return state.SkipWithError("the server did not start");
      const double before = ResidentMb();
      const double heapBefore = HeapInUseMb();
      if (!FloodOnce(state, server, idle, std::chrono::seconds(5))) return;
      ReportReturn(state, before, heapBefore, std::chrono::steady_clock::now());
    }
  });
}

// One Selfdesk server through the floods in turn: keep-alive connections
// repeating the 400-day journal (6 x 32, then 40 x 256, 15 s each),
// uploads of 128 000 bytes with the key (10 x 256, then 40 x 256, held
// 5 s), and 10 000 slow headers (held 5 s).
void BM_Road_FloodSequenceMemory(benchmark::State& state) {
  if (!FloodFits(state) || !PrepareJournalDatabases(state)) return;
  const std::string key = std::string("Authorization: Bearer ") + testing::kTestServerKey + "\r\n";
  // Forked before the server's threads exist.
  bench::SlowFlood journals6(6 * 32, 32, bench::SlowFlood::Kind::Calls, JournalRequest());
  bench::SlowFlood journals40(40 * kFloodFullAddress, kFloodFullAddress, bench::SlowFlood::Kind::Calls,
                              JournalRequest());
  bench::SlowFlood uploads10(10 * kFloodFullAddress, kFloodFullAddress, bench::SlowFlood::Kind::LargeBody, key);
  bench::SlowFlood uploads40(40 * kFloodFullAddress, kFloodFullAddress, bench::SlowFlood::Kind::LargeBody, key);
  bench::SlowFlood headers(kFloodConnections, kFloodPerAddress);
  WithSelfdeskServer("flood_sequence_memory", [&](selfdesk::Tdm_ESS_Server& server) {
    for (auto _ : state) {
      if (!server.Listening()) return state.SkipWithError("the server did not start");
      const double before = ResidentMb();
      const double heapBefore = HeapInUseMb();
      const std::pair<bench::SlowFlood*, std::chrono::seconds> floods[] = {
          {&journals6, std::chrono::seconds(15)}, {&journals40, std::chrono::seconds(15)},
          {&uploads10, std::chrono::seconds(5)},  {&uploads40, std::chrono::seconds(5)},
          {&headers, std::chrono::seconds(5)}};
      for (const auto& [flood, hold] : floods) {
        if (!FloodOnce(state, server, *flood, hold)) return;
      }
      state.counters["journals answered"] = journals6.LastAnswers().ok;
      ReportReturn(state, before, heapBefore, std::chrono::steady_clock::now());
    }
  });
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
BENCHMARK(BM_Road_SlowHelloUnderReturningFloodTls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Road_BodyFloodProbes)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Road_JournalFloodProbes)
    ->Args({6, 32})
    ->Args({40, 256})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_Road_GatewayBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Road_IdleFloodMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Road_FloodSequenceMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kalvex

// The journal's report is painted with Qt, which needs a QGuiApplication;
// the benchmark runs without a display.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
