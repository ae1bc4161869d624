// The server under many slow connections and under huge headers, bounded
// in time: slow clients cost a socket, not a thread, and an oversized
// header costs at most its limit.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/remote_server.h"
#include "platform/trace.h"
#include "tests/platform/http/raw_client.h"
#include "tests/support/process_status.h"

namespace kalvex::http {
namespace {

using namespace std::chrono_literals;
using testing::RawClient;
using kalvex::testing::ResidentMb;

// A "/common" with a leave-reason list of 30 names, under its module lock
// as the real one.
class LoadedServer {
 public:
  explicit LoadedServer(ServerOptions options = {}) : module_("/common") {
    module_.AddFunction({"gglist", {}, [](CallContext& call) {
                           std::lock_guard lock(call.module.Lock());
                           Json names = Json::array();
                           for (int i = 0; i < 30; ++i) names.push_back("Grund " + std::to_string(i));
                           call.result.Set("List", names);
                         }});
    options.address = "127.0.0.1";
    options.port = 0;
    server_ = std::make_unique<RemoteServer>(options);
    server_->AddModule(module_);
    bound_ = server_->Bind();
    if (bound_) listener_ = std::thread([this] { server_->ListenAfterBind(); });
  }
  ~LoadedServer() {
    server_->Stop();
    if (listener_.joinable()) listener_.join();
  }
  bool Bound() const { return bound_; }
  int Port() const { return server_->BoundPort(); }
  RemoteServer& Server() { return *server_; }

 private:
  RemoteModule module_;
  std::unique_ptr<RemoteServer> server_;
  std::thread listener_;
  bool bound_ = false;
};

// Calls from another address (127.0.0.2), one connection each: every one
// is answered at once. Quiet, each takes a few milliseconds; the bound is
// generous, so that eight test programs on two cores hold it too.
void ExpectProbesAnsweredAtOnce(int port, int probes) {
  long long slowestMs = 0;
  int answered = 0;
  for (int p = 0; p < probes; ++p) {
    const auto begin = std::chrono::steady_clock::now();
    RawClient probe(port, "127.0.0.2");
    ASSERT_TRUE(probe.Connected());
    probe.Send(testing::PostBytes("/common/gglist", "{}", "Connection: close\r\n"));
    const RawClient::Received got = probe.Receive(5s);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    slowestMs = std::max(slowestMs, ms);
    if (got.bytes.rfind("HTTP/1.1 200 OK\r\n", 0) == 0) ++answered;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(answered, probes);
  EXPECT_LT(slowestMs, 5000);
}

// Many slow clients (terminals behind one gateway here, allowed as many
// connections as they have) cost sockets, not threads.
TEST(RoadLoad, SlowConnectionsDoNotKeepOthersWaiting) {
  constexpr int kSlow = 2000;
  constexpr int kCallers = 16;
  // 2 000 client and 2 000 server sockets in this one process.
  if (RaiseOpenFilesLimit() < 2 * kSlow + 200) GTEST_SKIP() << "open-files limit too low";
  ServerOptions options;
  // Room for each caller's connection twice: one its client closed (a
  // timeout on a loaded machine) and the server has not yet seen closed,
  // and the new one.
  options.maxConnectionsPerAddress = kSlow + 2 * kCallers;
  LoadedServer server(options);
  ASSERT_TRUE(server.Bound());

  std::vector<std::unique_ptr<RawClient>> slow;
  slow.reserve(kSlow);
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawClient>(server.Port()));
    ASSERT_TRUE(slow.back()->Connected()) << i;
  }
  const std::string start = "POST /common/gglist HTTP/1.1\r\n";
  std::atomic<bool> done{false};
  // One header byte per connection every 10 s.
  std::thread drip([&] {
    for (std::size_t at = 0; !done && at < start.size(); ++at) {
      for (auto& client : slow) client->Send(std::string_view(&start[at], 1));
      for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(100ms);
    }
  });

  std::atomic<int> calls{0}, failures{0};
  std::vector<std::thread> callers;
  const auto until = std::chrono::steady_clock::now() + 12s;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      // One connection per caller, kept alive: a new connection per call
      // may arrive before the server has seen the last one close, and the
      // address is filled to exactly its cap.
      httplib::Client client("127.0.0.1", server.Port());
      client.set_keep_alive(true);
      client.set_connection_timeout(30, 0);
      client.set_read_timeout(30, 0);
      while (std::chrono::steady_clock::now() < until) {
        auto res = client.Post("/common/gglist", "{}", "application/json");
        ++calls;
        if (!res || res->status != 200) ++failures;
        std::this_thread::sleep_for(50ms);
      }
    });
  }
  for (std::thread& t : callers) t.join();
  done = true;
  drip.join();

  EXPECT_GE(server.Server().OpenConnections(), static_cast<std::size_t>(kSlow));  // still open, still slow
  // Every call answered within the client's 30 s, and every caller served
  // again and again: a connection that held a thread would keep calls
  // waiting for the slow ones' minute.
  EXPECT_EQ(failures, 0);
  EXPECT_GE(calls, kCallers * 2);
}

// One client process with thousands of slow sockets from one address: the
// server keeps only the address's share of them and serves every other
// address at once. The server is scaled down to 2 000 connections so that
// 3 000 would fill it.
TEST(RoadLoad, OneAddressCannotFillTheServer) {
  constexpr int kSlow = 3000;
  constexpr int kProbes = 20;
  ServerOptions options;
  options.maxConnections = 2000;
  const std::size_t share = options.maxConnectionsPerAddress;
  // The 3 000 client sockets and the server's share of them in this one
  // process.
  if (RaiseOpenFilesLimit() < kSlow + share + 200) GTEST_SKIP() << "open-files limit too low for 3 000 sockets";
  std::vector<std::string> lines;
  std::mutex linesMutex;
  const TraceSink previous = SetTraceSink([&](std::string_view line) {
    std::lock_guard<std::mutex> lock(linesMutex);
    lines.emplace_back(line);
  });
  {
    LoadedServer server(options);
    ASSERT_TRUE(server.Bound());
    std::vector<std::unique_ptr<RawClient>> slow;
    slow.reserve(kSlow);
    for (int i = 0; i < kSlow; ++i) {
      slow.push_back(std::make_unique<RawClient>(server.Port(), "127.0.0.1"));
      ASSERT_TRUE(slow.back()->Connected()) << i;
      slow.back()->Send("POST /common/gglist HTTP/1.1\r\n");  // and never more
    }
    ExpectProbesAnsweredAtOnce(server.Port(), kProbes);
    EXPECT_LE(server.Server().OpenConnections(), share + 1);  // the last probe may still be closing
  }
  SetTraceSink(previous);
  const auto refusals = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("Refused a request from 127.0.0.1:") && line.ends_with(" connections already");
  });
  EXPECT_EQ(refusals, 1);  // once a minute per peer
}

// Slow bodies from many addresses fill the server (scaled down to 2 000
// connections: 8 addresses with 250 each, inside their share), each with a
// whole header and a few bytes of its body: still receiving, so the oldest
// of them make room, and every client of another address is answered at
// once.
TEST(RoadLoad, SlowBodiesCannotFillTheServer) {
  constexpr int kAddresses = 8;
  constexpr int kPerAddress = 250;
  constexpr int kProbes = 20;
  ServerOptions options;
  options.maxConnections = kAddresses * kPerAddress;
  // The bodies' own deadline is not what is tried here: on a loaded
  // machine the 2 000 connections take seconds to open.
  options.bodyBaseSeconds = options.readTimeoutSeconds;
  if (RaiseOpenFilesLimit() < 2 * options.maxConnections + 200) GTEST_SKIP() << "open-files limit too low";
  LoadedServer server(options);
  ASSERT_TRUE(server.Bound());
  const std::string start = "POST /common/gglist HTTP/1.1\r\nContent-Length: 1000\r\n\r\n{\"a\":";
  std::vector<std::unique_ptr<RawClient>> slow;
  slow.reserve(options.maxConnections);
  for (int a = 0; a < kAddresses; ++a) {
    const std::string from = "127.0.1." + std::to_string(a + 1);
    for (int i = 0; i < kPerAddress; ++i) {
      slow.push_back(std::make_unique<RawClient>(server.Port(), from.c_str()));
      ASSERT_TRUE(slow.back()->Connected());
      slow.back()->Send(start);  // and never more
    }
  }
  // The server has taken them (the probes are not queued behind them); on a
  // loaded machine the last few may still be coming, and the first probes
  // fill the server then.
  for (int i = 0; i < 3000 && server.Server().OpenConnections() < options.maxConnections; ++i)
    std::this_thread::sleep_for(10ms);
  ExpectProbesAnsweredAtOnce(server.Port(), kProbes);
}

TEST(RoadLoad, HugeHeadersCostNoMoreThanTheirLimit) {
  constexpr int kClients = 4;
  constexpr int kLines = 1000000;
  LoadedServer server;
  ASSERT_TRUE(server.Bound());
  const double before = ResidentMb();
  const std::string line = "X-Padding: " + std::string(95, 'p') + "\r\n";  // 108 bytes
  std::string block;
  for (int i = 0; i < 1000; ++i) block += line;
  std::vector<std::thread> clients;
  std::atomic<int> refused{0};
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      RawClient client(server.Port());
      client.Send("POST /common/gglist HTTP/1.1\r\n");
      // Sends until the server stops taking the lines (it answers and
      // closes after its header limit).
      for (int i = 0; i < kLines / 1000 && client.Send(block); ++i) {
      }
      const RawClient::Received got = client.Receive(3s);
      if (got.bytes.rfind("HTTP/1.1 400 Bad Request\r\n", 0) == 0 || got.closed) ++refused;
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(refused, kClients);
  EXPECT_LT(ResidentMb() - before, 100.0);
}

}  // namespace
}  // namespace kalvex::http
