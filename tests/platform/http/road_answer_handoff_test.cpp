// A call's answer leaves when the call is done: the next call of its
// module's lane, which may wait long on a lock or the database, does not
// hold it back.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "platform/http/remote_server.h"
#include "tests/platform/http/road_fixture.h"

namespace kalvex::http {
namespace {

using namespace std::chrono_literals;

class HandoffTest : public testing::RoadTest {
 protected:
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

TEST_F(HandoffTest, AnAnswerDoesNotWaitForTheNextCallOfItsLane) {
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
  EXPECT_EQ(first.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(quick.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(blocked.wait_for(0s), std::future_status::timeout);
  Open(2);
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(quick.get(), 200);
  EXPECT_EQ(blocked.get(), 200);
}

}  // namespace
}  // namespace kalvex::http
