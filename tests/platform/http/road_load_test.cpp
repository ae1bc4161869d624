// The server under many slow connections and under huge headers, bounded
// in time: slow clients cost a socket, not a thread, and an oversized
// header costs at most its limit.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/remote_server.h"
#include "tests/platform/http/raw_client.h"

namespace kalvex::http {
namespace {

using namespace std::chrono_literals;
using testing::RawClient;

// Resident memory of this process in MB.
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// A "/common" with a leave-reason list of 30 names, under its module lock
// as the real one.
class LoadedServer {
 public:
  LoadedServer() : module_("/common") {
    module_.AddFunction({"gglist", {}, [](CallContext& call) {
                           std::lock_guard<std::mutex> lock(call.module.Lock());
                           Json names = Json::array();
                           for (int i = 0; i < 30; ++i) names.push_back("Grund " + std::to_string(i));
                           call.result.Set("List", names);
                         }});
    ServerOptions options;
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

TEST(RoadLoad, SlowConnectionsDoNotKeepOthersWaiting) {
  constexpr int kSlow = 2000;
  constexpr int kCallers = 16;
  // 2 000 client and 2 000 server sockets in this one process.
  if (RaiseOpenFilesLimit() < 2 * kSlow + 200) GTEST_SKIP() << "open-files limit too low";
  LoadedServer server;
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
  std::atomic<long long> slowestMs{0};
  std::vector<std::thread> callers;
  const auto until = std::chrono::steady_clock::now() + 12s;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      httplib::Client client("127.0.0.1", server.Port());
      client.set_connection_timeout(10, 0);
      client.set_read_timeout(10, 0);
      while (std::chrono::steady_clock::now() < until) {
        const auto begin = std::chrono::steady_clock::now();
        auto res = client.Post("/common/gglist", "{}", "application/json");
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
        ++calls;
        if (!res || res->status != 200) ++failures;
        long long seen = slowestMs;
        while (ms > seen && !slowestMs.compare_exchange_weak(seen, ms)) {
        }
        std::this_thread::sleep_for(50ms);
      }
    });
  }
  for (std::thread& t : callers) t.join();
  done = true;
  drip.join();

  EXPECT_GE(server.Server().OpenConnections(), static_cast<std::size_t>(kSlow));  // still open, still slow
  EXPECT_EQ(failures, 0);
  EXPECT_GT(calls, kCallers * 10);
  EXPECT_LT(slowestMs, 5000);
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
