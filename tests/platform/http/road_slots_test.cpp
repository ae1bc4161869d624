// The I/O threads that run calls themselves: while slow handlers hold every
// handler slot, no further handler starts and new connections are still
// read and answered; the workers run below the I/O threads' priority.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http/remote_server.h"
#include "platform/http/worker_pool.h"
#include "tests/platform/http/raw_client.h"
#include "tests/platform/http/road_fixture.h"

namespace kalvex::http {
namespace {

using namespace std::chrono_literals;
using testing::CountAnswers;
using testing::PostBytes;
using testing::RawClient;

// One I/O thread and two handler slots.
class SlotsTest : public testing::RoadTest {
 protected:
  void AdjustOptions(ServerOptions& options) override {
    options.ioThreads = 1;
    options.workerThreads = 2;
  }
  void AddFunctions(RemoteModule& test) override {
    // Beside each other (no module lock), held until the gate opens.
    test.AddFunction({"hold", {}, [this](CallContext&) {
                        std::unique_lock<std::mutex> lock(mutex_);
                        niceness_.push_back(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())));
                        ++held_;
                        maxHeld_ = std::max(maxHeld_, held_);
                        wake_.notify_all();
                        wake_.wait_for(lock, 10s, [this] { return open_; });
                        --held_;
                      }});
  }
  bool WaitUntilHeld(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, 5s, [&] { return held_ >= count; });
  }
  int Held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  // The scheduling priority (nice) of each handler's thread, sorted.
  std::vector<int> Niceness() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> sorted = niceness_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }
  int MaxHeld() {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxHeld_;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  int held_ = 0;
  int maxHeld_ = 0;
  bool open_ = false;
  std::vector<int> niceness_;
};

TEST_F(SlotsTest, SlowHandlersOnEverySlotLeaveTheSocketsServed) {
  // Four slow calls, one after the other, each read by the I/O thread that
  // is free at the time: whichever of them runs a call itself, the handlers
  // stop at the two slots.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 4; ++i) {
    slow.push_back(std::make_unique<RawClient>(server->BoundPort()));
    ASSERT_TRUE(slow.back()->Send(PostBytes("/test/hold", "{}")));
    if (i < 2) {
      ASSERT_TRUE(WaitUntilHeld(i + 1));
    }
  }
  // The other two have been read and wait for a slot; none has started.
  for (int i = 0; i < 5000 && server->WaitingCalls() < 2; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(server->WaitingCalls(), 2u);
  EXPECT_EQ(Held(), 2);

  // A new connection is read and answered (its refusal needs no handler).
  RawClient fresh(server->BoundPort());
  ASSERT_TRUE(fresh.Send(PostBytes("/test/nosuchfunction", "{}")));
  const auto sent = std::chrono::steady_clock::now();
  const RawClient::Received refused = fresh.Receive(3s);
  EXPECT_EQ(refused.bytes.rfind("HTTP/1.1 400", 0), 0u) << refused.bytes;
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);

  Open();
  for (auto& client : slow) EXPECT_EQ(CountAnswers(client->Receive(1s).bytes), 1);
  EXPECT_EQ(MaxHeld(), 2);
}

TEST_F(SlotsTest, WorkersRunBelowTheIoThreadsPriority) {
  // The server's threads start at this thread's priority. The first call
  // runs on the I/O thread that read it (its caller slot free), the second,
  // that slot taken, on a worker.
  const int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  // An I/O thread runs a call itself only with a worker idle to spare: on
  // a busy machine the workers may not have reached their wait yet.
  for (int i = 0; i < 5000 && server->IdleWorkers() < 2; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(server->IdleWorkers(), 2u);
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 2; ++i) {
    slow.push_back(std::make_unique<RawClient>(server->BoundPort()));
    ASSERT_TRUE(slow.back()->Send(PostBytes("/test/hold", "{}")));
    ASSERT_TRUE(WaitUntilHeld(i + 1));
  }
  EXPECT_EQ(Niceness(), (std::vector<int>{base, std::min(base + WorkerPool::kWorkerNiceness, 19)}));
  Open();
  for (auto& client : slow) EXPECT_EQ(CountAnswers(client->Receive(1s).bytes), 1);
}

}  // namespace
}  // namespace kalvex::http
