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
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return false;
    if (lane == nullptr) {
      ready_.push_back({std::move(job), nullptr});
    } else {
      Lane& l = lanes_[lane];
      l.jobs.push_back(std::move(job));
      // The lane's worker takes this one after the earlier ones: nobody
      // needs waking.
      if (l.queued) return true;
      l.queued = true;
      ready_.push_back({nullptr, &l});
    }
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
  }
  // The dropped jobs hold their connections; they go here, after the
  // workers, and before the caller tears down the I/O side.
  dropped.clear();
  droppedLanes.clear();
}

void WorkerPool::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !ready_.empty(); });
    if (stop_) return;
    Turn turn = std::move(ready_.front());
    ready_.pop_front();
    if (turn.lane != nullptr) {
      RunLane(*turn.lane, lock);
      continue;
    }
    lock.unlock();
    turn.job();
    turn.job = nullptr;  // what it holds goes outside the lock
    lock.lock();
  }
}

void WorkerPool::RunLane(Lane& lane, std::unique_lock<std::mutex>& lock) {
  while (!stop_) {
    if (lane.jobs.empty()) {
      lane.queued = false;
      return;
    }
    Job job = std::move(lane.jobs.front());
    lane.jobs.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    if (!ready_.empty() && !lane.jobs.empty()) {
      // Every worker is busy and others wait: the lane's next job takes
      // its turn behind them.
      ready_.push_back({nullptr, &lane});
      return;
    }
  }
}

}  // namespace kalvex::http
