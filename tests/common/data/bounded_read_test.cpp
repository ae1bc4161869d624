// The bounded read: callers that come while a read hangs wait the bound
// and no longer (not at all once it is overdue), share that one read
// instead of starting one each, and a caller is answered only by a read
// begun after it came.
#include "common/data/bounded_read.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kalvex {
namespace {

// A read that hangs until released, as one on a stopped backend does.
class HangingRead {
 public:
  void Run() {
    ++reads;
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [this] { return open_; });
    seen = source.load();
  }
  void Release() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    released_.notify_all();
  }

  std::atomic<int> reads{0};
  std::atomic<int> source{0};
  std::atomic<int> seen{0};

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
};

void WaitUntilIdle(const BoundedRead& read) {
  while (read.Busy()) std::this_thread::yield();
}

TEST(BoundedRead, CallersOfAHangingReadWaitTheBoundAndShareOneRead) {
  HangingRead hanging;
  BoundedRead read([&] { hanging.Run(); });
  constexpr std::chrono::milliseconds kBound{200};
  std::vector<std::thread> callers;
  std::atomic<int> fresh{0};
  std::atomic<long long> longestMs{0};
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      const auto start = std::chrono::steady_clock::now();
      if (read.Fresh(kBound)) ++fresh;
      const long long ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      long long seenLongest = longestMs.load();
      while (ms > seenLongest && !longestMs.compare_exchange_weak(seenLongest, ms)) {
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(fresh, 0);
  EXPECT_EQ(hanging.reads, 1) << "callers queued reads behind the hanging one";
  // Generous against a busy machine: without the bound they would wait for the release, which never comes here.
  EXPECT_LT(longestMs.load(), 5000);
  EXPECT_TRUE(read.Busy());
  // The read is overdue now: a caller goes on at once, whatever its bound,
  // so callers queued one behind the other do not wait a bound each.
  const auto late = std::chrono::steady_clock::now();
  EXPECT_FALSE(read.Fresh(std::chrono::seconds(30)));
  EXPECT_LT(std::chrono::steady_clock::now() - late, std::chrono::seconds(10));
  EXPECT_EQ(hanging.reads, 1);

  hanging.Release();
  WaitUntilIdle(read);
  EXPECT_TRUE(read.Fresh(std::chrono::seconds(30)));
  EXPECT_EQ(hanging.reads, 2);
}

TEST(BoundedRead, ACallerIsAnsweredOnlyByAReadBegunAfterItCame) {
  HangingRead hanging;
  BoundedRead read([&] { hanging.Run(); });
  hanging.source = 1;
  bool firstFresh = false;
  std::thread first([&] { firstFresh = read.Fresh(std::chrono::seconds(30)); });  // starts the read, which hangs
  while (!read.Busy()) std::this_thread::yield();
  hanging.source = 2;  // changed after the first read began
  bool fresh = false;
  std::thread caller([&] { fresh = read.Fresh(std::chrono::seconds(30)); });
  hanging.Release();
  first.join();
  caller.join();
  EXPECT_TRUE(firstFresh);
  EXPECT_TRUE(fresh);
  EXPECT_EQ(hanging.seen, 2) << "answered by the read under way when the caller came";
  EXPECT_EQ(hanging.reads, 2);
}

TEST(BoundedRead, AReadThatRaisesStillEnds) {
  BoundedRead read([] { throw std::runtime_error("server gone"); });
  EXPECT_TRUE(read.Fresh(std::chrono::seconds(30)));
  WaitUntilIdle(read);
  EXPECT_TRUE(read.Fresh(std::chrono::seconds(30)));
}

}  // namespace
}  // namespace kalvex
