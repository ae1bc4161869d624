// Calls waiting in a module's lane: a call's answer leaves when the call is
// done, and the next call of the lane, which may wait long on a lock or the
// database, does not hold it back; one peer address cannot queue more than
// its bound of calls, the others' calls still queue, and a connection told
// to retry later is not heard before then.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/remote_server.h"
#include "platform/trace.h"
#include "tests/platform/http/raw_client.h"
#include "tests/platform/http/road_fixture.h"

namespace kalvex::http {
namespace {

using namespace std::chrono_literals;

class LaneTest : public testing::RoadTest {
 protected:
  void AdjustOptions(ServerOptions& options) override { options.maxWaitingCallsPerAddress = 2; }
  void AddFunctions(RemoteModule& test) override {
    // In the module's lane, held until its gate opens.
    test.AddFunction({"gated",
                      {Required("Gate", ParamType::Integer)},
                      [this](CallContext& call) {
                        const int gate = call.params.AsInt("Gate");
                        std::unique_lock<std::mutex> lock(mutex_);
                        entered_.insert(gate);
                        changed_.notify_all();
                        changed_.wait_for(lock, 20s, [&] { return open_.count(gate) > 0; });
                      },
                      /*holdsModuleLock=*/true});
    test.AddFunction({"quick", {}, [](CallContext& call) { call.result.Set("Done", 1); }, /*holdsModuleLock=*/true});
  }
  bool WaitEntered(int gate) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return entered_.count(gate) > 0; });
  }
  void Open(int gate) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_.insert(gate);
    changed_.notify_all();
  }
  bool WaitQueued(std::size_t calls) {
    for (int i = 0; i < 5000 && server->WaitingCalls() < calls; ++i) std::this_thread::sleep_for(1ms);
    return server->WaitingCalls() >= calls;
  }
  // One call of the address runs (held at gate 1) and two more wait: the
  // address has its bound of waiting calls. The clients, the running one
  // first; none when a step failed.
  std::vector<std::unique_ptr<testing::RawClient>> FillAddress(const char* address) {
    const int port = server->BoundPort();
    std::vector<std::unique_ptr<testing::RawClient>> clients;
    clients.push_back(std::make_unique<testing::RawClient>(port, address));
    if (!clients.back()->Send(testing::PostBytes("/test/gated", R"({"Gate":1})")) || !WaitEntered(1)) return {};
    // Running is not waiting: two more of the address may wait.
    for (int i = 0; i < 2; ++i) {
      clients.push_back(std::make_unique<testing::RawClient>(port, address));
      if (!clients.back()->Send(testing::PostBytes("/test/quick", "{}"))) return {};
    }
    if (!WaitQueued(2)) return {};
    return clients;
  }
  std::future<int> Call(const std::string& target, const std::string& body) {
    return std::async(std::launch::async, [this, target, body] {
      httplib::Client client = NewClient();
      client.set_read_timeout(30, 0);
      const auto res = client.Post(target, KeyHeaders(), body, "application/json");
      return res ? res->status : -1;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<int> entered_;
  std::set<int> open_;
};

TEST_F(LaneTest, AnAnswerDoesNotWaitForTheNextCallOfItsLane) {
  // The lane is held; a quick call and then a long one queue behind.
  std::future<int> first = Call("/test/gated", R"({"Gate":1})");
  ASSERT_TRUE(WaitEntered(1));
  std::future<int> quick = Call("/test/quick", "{}");
  ASSERT_TRUE(WaitQueued(1));
  std::future<int> blocked = Call("/test/gated", R"({"Gate":2})");
  ASSERT_TRUE(WaitQueued(2));
  Open(1);
  // The lane runs the quick call and goes on into the long one, which
  // waits; the quick call's answer is out meanwhile.
  ASSERT_TRUE(WaitEntered(2));
  EXPECT_EQ(first.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(quick.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(blocked.wait_for(0s), std::future_status::timeout);
  Open(2);
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(quick.get(), 200);
  EXPECT_EQ(blocked.get(), 200);
}

// Reads until the bytes hold a whole answer's head, at most 5 s.
std::string ReceiveAnswer(testing::RawClient& client) { return testing::ReceiveUntil(client, "\r\n\r\n"); }

TEST_F(LaneTest, OneAddressQueuesAtMostItsBoundOfCalls) {
  std::vector<std::string> lines;
  std::mutex linesMutex;
  const TraceSink previous = SetTraceSink([&](std::string_view line) {
    std::lock_guard<std::mutex> lock(linesMutex);
    lines.emplace_back(line);
  });
  const int port = server->BoundPort();
  const std::vector<std::unique_ptr<testing::RawClient>> full = FillAddress("127.0.0.2");
  ASSERT_EQ(full.size(), 3u);
  // The next two of the address are answered at once, one line logged.
  for (int i = 0; i < 2; ++i) {
    testing::RawClient refused(port, "127.0.0.2");
    ASSERT_TRUE(refused.Send(testing::PostBytes("/test/quick", "{}")));
    const std::string answer = ReceiveAnswer(refused);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\nRetry-After: 2\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\nCache-Control: no-store\r\n"), std::string::npos) << answer;
  }
  // Another address's call still queues, and every queued call is answered.
  testing::RawClient other(port, "127.0.0.3");
  ASSERT_TRUE(other.Send(testing::PostBytes("/test/quick", "{}")));
  ASSERT_TRUE(WaitQueued(3));
  Open(1);
  for (auto* client : {full[0].get(), full[1].get(), full[2].get(), &other})
    EXPECT_EQ(ReceiveAnswer(*client).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  SetTraceSink(previous);
  std::lock_guard<std::mutex> lock(linesMutex);
  const auto busyLines = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("127.0.0.2") != std::string::npos && line.find("503") != std::string::npos;
  });
  EXPECT_EQ(busyLines, 1);
}

TEST_F(LaneTest, ARefusedConnectionIsNotHeardAgainBeforeItsRetryAfter) {
  const std::vector<std::unique_ptr<testing::RawClient>> full = FillAddress("127.0.0.4");
  ASSERT_EQ(full.size(), 3u);
  testing::RawClient refused(server->BoundPort(), "127.0.0.4");
  ASSERT_TRUE(refused.Send(testing::PostBytes("/test/quick", "{}")));
  ASSERT_EQ(ReceiveAnswer(refused).rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u);
  // Sent again at once, the call is not read while the Retry-After runs:
  // no second 503 comes back, however often it is sent.
  ASSERT_TRUE(refused.Send(testing::PostBytes("/test/quick", "{}")));
  const testing::RawClient::Received early = refused.Receive(1s);
  EXPECT_EQ(early.bytes, "");
  EXPECT_FALSE(early.closed);
  // Once the time is up the call is read, and with room it is run.
  Open(1);
  for (const auto& client : full) EXPECT_EQ(ReceiveAnswer(*client).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(ReceiveAnswer(refused).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
}

// A plant's terminals behind one gateway share its address: 256 of them
// calling at the same moment, with a few web clients beside, each on a
// connection of its own, are all taken and answered with the default
// bounds, while the module's lane is held and every call waits. None is
// refused or answered 503.
class GatewayTest : public LaneTest {
 protected:
  void AdjustOptions(ServerOptions&) override {}
};

TEST_F(GatewayTest, APlantBehindOneAddressIsNeitherRefusedNorAnswered503) {
  constexpr std::size_t kCallers = 256 + 4;
  const int port = server->BoundPort();
  testing::RawClient holder(port, "127.0.0.5");
  ASSERT_TRUE(holder.Send(testing::PostBytes("/test/gated", R"({"Gate":1})")));
  ASSERT_TRUE(WaitEntered(1));
  std::vector<std::unique_ptr<testing::RawClient>> terminals;
  for (std::size_t i = 0; i < kCallers; ++i) {
    terminals.push_back(std::make_unique<testing::RawClient>(port, "127.0.0.6"));
    ASSERT_TRUE(terminals.back()->Connected());
    ASSERT_TRUE(terminals.back()->Send(testing::PostBytes("/test/quick", "{}")));
  }
  ASSERT_TRUE(WaitQueued(kCallers));
  Open(1);
  EXPECT_EQ(ReceiveAnswer(holder).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  for (const auto& terminal : terminals) {
    const std::string answer = ReceiveAnswer(*terminal);
    ASSERT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  }
}

// Nearly full (nine tenths of its connections open), the server refuses
// an address's calls beyond its share of 32 waiting, so that one address's
// pile of busy connections cannot take the rest of it: they rest instead,
// and may be closed to make room. Every call is answered, 200 or 503.
class NearlyFullTest : public LaneTest {
 protected:
  void AdjustOptions(ServerOptions& options) override { options.maxConnections = 40; }
};

TEST_F(NearlyFullTest, AnAddressBeyondItsShareIsAnswered503) {
  const int port = server->BoundPort();
  testing::RawClient holder(port, "127.0.0.5");
  ASSERT_TRUE(holder.Send(testing::PostBytes("/test/gated", R"({"Gate":1})")));
  ASSERT_TRUE(WaitEntered(1));
  std::vector<std::unique_ptr<testing::RawClient>> pile;
  for (int i = 0; i < 38; ++i) {
    pile.push_back(std::make_unique<testing::RawClient>(port, "127.0.0.7"));
    ASSERT_TRUE(pile.back()->Send(testing::PostBytes("/test/quick", "{}")));
  }
  ASSERT_TRUE(WaitQueued(32));
  int busy = 0;
  std::vector<testing::RawClient*> waiting;
  for (const auto& client : pile) {
    const testing::RawClient::Received got = client->Receive(std::chrono::milliseconds(300));
    if (got.bytes.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0) == 0) ++busy;
    else waiting.push_back(client.get());
  }
  EXPECT_GE(busy, 1);
  EXPECT_LE(server->WaitingCalls(), 36u);
  Open(1);
  for (testing::RawClient* client : waiting) EXPECT_EQ(ReceiveAnswer(*client).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
}

}  // namespace
}  // namespace kalvex::http
