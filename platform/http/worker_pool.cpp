#include "platform/http/worker_pool.h"

#include <utility>

namespace kalvex::http {

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Post(Job job, const void* lane) {
  if (lane != nullptr) {
    return PostToLane(
        [job = std::move(job)] {
          job();
          return Job();
        },
        lane);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return false;
    ready_.push_back({std::move(job), nullptr, {}});
  }
  wake_.notify_one();
  return true;
}

bool WorkerPool::PostToLane(LaneJob job, const void* lane) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return false;
    Lane& l = lanes_[lane];
    l.jobs.push_back(std::move(job));
    // The lane's worker takes this one after the earlier ones: nobody
    // needs waking.
    if (l.queued) return true;
    l.queued = true;
    ready_.push_back({nullptr, &l, {}});
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::Stop() {
  std::deque<Turn> dropped;
  std::unordered_map<const void*, Lane> droppedLanes;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    dropped.swap(ready_);
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    droppedLanes.swap(lanes_);
    for (Turn& turn : ready_) dropped.push_back(std::move(turn));
    ready_.clear();
  }
  for (Turn& turn : dropped) RunAll(turn.followUps);
  // The dropped jobs hold their connections; they go here, after the
  // workers, and before the caller tears down the I/O side.
  dropped.clear();
  droppedLanes.clear();
}

void WorkerPool::RunAll(std::vector<Job>& jobs) {
  for (Job& job : jobs) {
    job();
    job = nullptr;
  }
  jobs.clear();
}

void WorkerPool::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stop_ || !ready_.empty(); });
    --idle_;
    if (stop_) return;
    Turn turn = std::move(ready_.front());
    ready_.pop_front();
    if (turn.lane != nullptr) {
      RunLane(*turn.lane, lock);
      continue;
    }
    lock.unlock();
    if (turn.job) turn.job();
    turn.job = nullptr;  // what it holds goes outside the lock
    RunAll(turn.followUps);
    lock.lock();
  }
}

void WorkerPool::RunLane(Lane& lane, std::unique_lock<std::mutex>& lock) {
  std::vector<Job> followUps;
  for (;;) {
    if (stop_ || lane.jobs.empty()) {
      lane.queued = false;
      break;
    }
    LaneJob job = std::move(lane.jobs.front());
    lane.jobs.pop_front();
    lock.unlock();
    if (Job followUp = job()) followUps.push_back(std::move(followUp));
    job = nullptr;
    lock.lock();
    if (lane.jobs.empty()) continue;
    const bool othersWait = ready_.size() > idle_;
    const bool batchFull = followUps.size() >= kFollowUpBatch;
    if (othersWait || (batchFull && idle_ == ready_.size())) {
      // Every worker is busy and others wait (or nobody is free to take
      // the gathered follow-ups): the lane's next job takes its turn
      // behind them, and this worker runs its follow-ups itself.
      ready_.push_back({nullptr, &lane, {}});
      break;
    }
    if (batchFull) {
      // An idle worker runs these while the lane goes on here.
      ready_.push_back({nullptr, nullptr, std::move(followUps)});
      followUps.clear();
      lock.unlock();
      wake_.notify_one();
      lock.lock();
    }
  }
  if (followUps.empty()) return;
  lock.unlock();
  RunAll(followUps);
  lock.lock();
}

}  // namespace kalvex::http
