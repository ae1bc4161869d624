// The worker pool's lanes: one job of a lane at a time and in order, the
// other lanes and the plain jobs beside it, the jobs' follow-ups outside
// the lane, a busy lane yielding to waiting jobs when every worker is busy,
// the waiting jobs dropped at stop, and callers that run a job themselves
// within the pool's slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http/worker_pool.h"

namespace kalvex::http {
namespace {

using namespace std::chrono_literals;

// Waits until the pool's workers are all back waiting for a turn.
bool AllIdle(WorkerPool& pool, std::size_t workers) {
  for (int i = 0; i < 5000 && pool.IdleWorkers() != workers; ++i) std::this_thread::sleep_for(1ms);
  return pool.IdleWorkers() == workers;
}

// Records the order in which jobs ran.
class Journal {
 public:
  void Add(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(id);
  }
  std::vector<int> Ids() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_;
  }

 private:
  std::mutex mutex_;
  std::vector<int> ids_;
};

TEST(WorkerPoolLanes, OneJobOfALaneAtATimeInOrderOthersBeside) {
  WorkerPool pool(4);
  const int laneA = 0, laneB = 0;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> blockerStarted, otherLaneRan, plainRan;
  Journal journal;
  pool.Post(
      [&] {
        blockerStarted.set_value();
        released.wait();
        journal.Add(1);
      },
      &laneA);
  blockerStarted.get_future().wait();
  pool.Post([&] { journal.Add(2); }, &laneA);
  pool.Post([&] { otherLaneRan.set_value(); }, &laneB);
  pool.Post([&] { plainRan.set_value(); });
  // Lane A's first job blocks; lane B and the plain job do not wait for it.
  EXPECT_EQ(otherLaneRan.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(plainRan.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(journal.Ids().empty());
  release.set_value();

  // Many jobs of one lane on four workers: never two inside, in order.
  std::atomic<int> inside{0}, maxInside{0};
  std::promise<void> last;
  for (int i = 3; i < 200; ++i) {
    pool.Post(
        [&, i] {
          const int now = ++inside;
          if (now > maxInside) maxInside = now;
          journal.Add(i);
          --inside;
          if (i == 199) last.set_value();
        },
        &laneA);
  }
  ASSERT_EQ(last.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(maxInside.load(), 1);
  const std::vector<int> ids = journal.Ids();
  ASSERT_EQ(ids.size(), 199u);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<int>(i) + 1);
}

// A follow-up (a call's send) must not hold up the lane: here every
// follow-up waits until the lane's last job has run, which only works if
// the lane goes on while they are pending, on its own worker or another.
TEST(WorkerPoolLanes, FollowUpsRunAfterTheirJobAndDoNotHoldUpTheLane) {
  const int lane = 0;
  constexpr int kJobs = 51;
  std::promise<void> release, lastRan;
  std::shared_future<void> released = release.get_future().share();
  std::shared_future<void> lastHasRun = lastRan.get_future().share();
  std::atomic<int> inside{0}, maxInside{0}, followedTooEarly{0}, followUpsSawLast{0}, followUpsDone{0};
  std::vector<std::atomic<bool>> ran(kJobs);
  std::promise<void> allDone;
  WorkerPool pool(4);  // stopped first: its workers use what is above
  // The follow-ups need workers that are free (with none, the lane's own
  // worker sends): all four have started and are back waiting.
  std::latch started(4);
  for (int i = 0; i < 4; ++i) pool.Post([&] { started.arrive_and_wait(); });
  started.wait();
  ASSERT_TRUE(AllIdle(pool, 4));
  for (int i = 0; i < kJobs; ++i) {
    pool.PostToLane(
        [&, i]() -> WorkerPool::Job {
          const int now = ++inside;
          if (now > maxInside) maxInside = now;
          if (i == 0) released.wait();  // the rest queue up behind it
          ran[i] = true;
          --inside;
          if (i == kJobs - 1) lastRan.set_value();
          return [&, i] {
            if (!ran[i]) ++followedTooEarly;
            if (lastHasRun.wait_for(5s) == std::future_status::ready) ++followUpsSawLast;
            if (++followUpsDone == kJobs) allDone.set_value();
          };
        },
        &lane);
  }
  release.set_value();
  ASSERT_EQ(allDone.get_future().wait_for(20s), std::future_status::ready);
  EXPECT_EQ(maxInside.load(), 1);
  EXPECT_EQ(followedTooEarly.load(), 0);
  EXPECT_EQ(followUpsSawLast.load(), kJobs);
}

TEST(WorkerPoolLanes, BusyLaneLetsAWaitingJobInWhenEveryWorkerIsBusy) {
  WorkerPool pool(1);
  const int lane = 0;
  std::promise<void> release, started, done;
  std::shared_future<void> released = release.get_future().share();
  Journal journal;
  pool.Post(
      [&] {
        started.set_value();
        released.wait();
        journal.Add(1);
      },
      &lane);
  started.get_future().wait();
  for (int i = 2; i <= 5; ++i) pool.Post([&, i] { journal.Add(i); }, &lane);
  pool.Post([&] { journal.Add(100); });
  pool.Post([&] { done.set_value(); }, &lane);
  release.set_value();
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  // The plain job came after the lane's first job had started; it runs
  // before the lane's next one rather than after all of them.
  EXPECT_EQ(journal.Ids(), (std::vector<int>{1, 100, 2, 3, 4, 5}));
}

// A lane serves the peers with jobs waiting in turn: behind one peer's 64
// queued jobs, another peer's one job runs second, both when a worker runs
// the lane and when a caller runs it in its batch; one peer's jobs keep
// their order.
TEST(WorkerPoolLanes, WaitingPeersTakeTurns) {
  for (const bool caller : {false, true}) {
    SCOPED_TRACE(caller ? "a caller runs the lane" : "a worker runs the lane");
    WorkerPool pool(2, caller ? 1 : 0);
    std::latch started(2);
    for (int i = 0; i < 2; ++i) pool.Post([&] { started.arrive_and_wait(); });
    started.wait();
    ASSERT_TRUE(AllIdle(pool, 2));
    const int lane = 0, flooder = 0, other = 0, first = 0;
    std::promise<void> release, entered;
    std::shared_future<void> released = release.get_future().share();
    Journal journal;
    auto job = [&](int id) {
      return [&, id]() -> WorkerPool::Job {
        journal.Add(id);
        return {};
      };
    };
    auto blocker = [&]() -> WorkerPool::Job {
      entered.set_value();
      released.wait();
      journal.Add(0);
      return {};
    };
    std::thread runner;
    if (caller) {
      runner = std::thread([&] { pool.RunOrPost(blocker, &lane, &first); });
    } else {
      pool.PostToLane(blocker, &lane, &first);
    }
    entered.get_future().wait();
    for (int i = 1; i <= 64; ++i) pool.RunOrPost(job(i), &lane, &flooder);
    pool.RunOrPost(job(100), &lane, &other);
    ASSERT_EQ(pool.WaitingJobs(), 65u);
    release.set_value();
    if (runner.joinable()) runner.join();
    for (int i = 0; i < 1000 && journal.Ids().size() < 66; ++i) std::this_thread::sleep_for(5ms);
    std::vector<int> ids = journal.Ids();
    ASSERT_EQ(ids.size(), 66u);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 100);
    ids.erase(ids.begin() + 2);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<int>(i));
  }
}

TEST(WorkerPoolLanes, StopDropsTheWaitingJobsOfLanesUnrun) {
  auto held = std::make_shared<int>(0);
  std::atomic<int> ran{0};
  {
    WorkerPool pool(1);
    const int lane = 0;
    std::promise<void> started;
    pool.Post(
        [&] {
          started.set_value();
          std::this_thread::sleep_for(100ms);
          ++ran;
        },
        &lane);
    started.get_future().wait();
    for (int i = 0; i < 3; ++i) pool.Post([&, held] { ++ran; }, &lane);
    pool.Post([&, held] { ++ran; });
    EXPECT_EQ(held.use_count(), 5);
    pool.Stop();
    EXPECT_FALSE(pool.Post([&] { ++ran; }, &lane));
    // What the dropped jobs held is let go by the time Stop returns.
    EXPECT_EQ(held.use_count(), 1);
  }
  EXPECT_EQ(ran.load(), 1);
}

// A caller runs its job itself when the lane is idle; a job for a busy lane
// waits its turn there and the caller goes on at once. Callers and workers
// together never run more jobs than the pool has slots, and no more callers
// than allowed run jobs at once.
TEST(WorkerPoolCallers, RunTheirJobWithinTheSlotsOrPostIt) {
  WorkerPool pool(2, 1);
  // A caller takes a slot only from an idle worker: both have started and
  // are back waiting.
  std::latch started(2);
  for (int i = 0; i < 2; ++i) pool.Post([&] { started.arrive_and_wait(); });
  started.wait();
  ASSERT_TRUE(AllIdle(pool, 2));
  const int laneA = 0, laneB = 0, laneC = 0;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> inside{0}, maxInside{0};
  std::atomic<bool> ranOnCaller{false};
  Journal journal;
  auto holding = [&](int id, std::promise<void>* entered) {
    return [&, id, entered]() -> WorkerPool::Job {
      const int now = ++inside;
      if (now > maxInside) maxInside = now;
      if (entered != nullptr) entered->set_value();
      released.wait();
      journal.Add(id);
      --inside;
      return {};
    };
  };

  // Lane A idle, a slot free: the calling thread runs the job and then the
  // one that queued behind it meanwhile.
  std::promise<void> enteredA, enteredB, enteredC;
  std::thread callerA([&] {
    const std::thread::id self = std::this_thread::get_id();
    pool.RunOrPost(
        [&, self, job = holding(1, &enteredA)]() mutable {
          ranOnCaller = std::this_thread::get_id() == self;
          return job();
        },
        &laneA);
  });
  enteredA.get_future().wait();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(pool.RunOrPost(holding(2, nullptr), &laneA));  // queued behind 1: returns at once
  // The one caller slot is taken: lane B goes to a worker, which takes the
  // second and last slot; lane C waits for one.
  EXPECT_TRUE(pool.RunOrPost(holding(3, &enteredB), &laneB));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  enteredB.get_future().wait();
  EXPECT_TRUE(pool.RunOrPost(holding(4, &enteredC), &laneC));
  std::future<void> cEntered = enteredC.get_future();
  EXPECT_EQ(cEntered.wait_for(200ms), std::future_status::timeout);
  EXPECT_EQ(inside.load(), 2);

  release.set_value();
  callerA.join();
  EXPECT_EQ(cEntered.wait_for(5s), std::future_status::ready);
  // Stop would drop a job not begun: all four are let finish first.
  for (int i = 0; i < 500 && journal.Ids().size() < 4; ++i) std::this_thread::sleep_for(10ms);
  pool.Stop();
  EXPECT_TRUE(ranOnCaller);
  EXPECT_EQ(maxInside.load(), 2);
  std::vector<int> ids = journal.Ids();
  ASSERT_EQ(ids.size(), 4u);
  // Lane A's two in order, whoever ran the second.
  EXPECT_LT(std::find(ids.begin(), ids.end(), 1), std::find(ids.begin(), ids.end(), 2));
}

}  // namespace
}  // namespace kalvex::http
