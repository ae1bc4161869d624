#include "platform/http/worker_pool.h"

#include "platform/debug_check.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace kalvex::http {

WorkerPool::WorkerPool(std::size_t threads, std::size_t callers)
    : callers_(std::min(callers, std::max<std::size_t>(threads, 1))) {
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
    ready_.push_back({std::move(job), nullptr, false});
  }
  wake_.notify_one();
  return true;
}

bool WorkerPool::PostToLane(LaneJob job, const void* lane, const void* peer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return false;
    if (!Enqueue(std::move(job), lane, peer)) return true;
  }
  wake_.notify_one();
  return true;
}

bool WorkerPool::Enqueue(LaneJob job, const void* lane, const void* peer) {
  if (lane == nullptr) {
    ready_.push_back({[job = std::move(job)]() mutable {
                        if (Job then = job()) then();
                      },
                      nullptr,
                      false});
    return true;
  }
  Lane& l = lanes_[lane];
  l.jobs.Push(peer, std::move(job));
  // The lane's worker takes this one in its peer's turn: nobody needs
  // waking.
  if (l.queued) return false;
  l.queued = true;
  ready_.push_back({nullptr, &l, false});
  return true;
}

bool WorkerPool::RunOrPost(LaneJob job, const void* lane, const void* peer) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stop_) return false;
  Lane* l = lane != nullptr ? &lanes_[lane] : nullptr;
  // Only with a slot to spare beyond the turns already waiting for one, so
  // that no caller overtakes them.
  if ((l != nullptr && l->queued) || calling_ >= callers_ || FreeSlots() <= ready_.size()) {
    const bool wake = Enqueue(std::move(job), lane, peer);
    lock.unlock();
    if (wake) wake_.notify_one();
    return true;
  }
  ++calling_;
  std::vector<Job> followUps;
  if (l != nullptr) {
    l->queued = true;
    l->jobs.Push(peer, std::move(job));
    followUps = RunLane(*l, lock, kCallerBatch);
  } else {
    lock.unlock();
    if (Job then = job()) followUps.push_back(std::move(then));
    job = nullptr;
    lock.lock();
  }
  // The slot is free again once the handlers have run: the follow-ups
  // (the answers' sends, which never block) are the I/O thread's own work.
  // A turn that waited for the slot (the lane this caller handed on among
  // them) goes to a worker.
  --calling_;
  const bool wake = !ready_.empty();
  if (calling_ == 0) callersDone_.notify_all();
  lock.unlock();
  if (wake) wake_.notify_one();
  RunAll(followUps);
  return true;
}

std::size_t WorkerPool::IdleWorkers() {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_;
}

std::size_t WorkerPool::WaitingJobs() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A turn without a job is a lane's, whose jobs are counted with the lane.
  std::size_t waiting = 0;
  for (const Turn& turn : ready_)
    if (turn.job) ++waiting;
  for (const auto& [key, lane] : lanes_) waiting += lane.jobs.Size();
  return waiting;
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
    std::unique_lock<std::mutex> lock(mutex_);
    // Callers running a lane's jobs hold it; they stop after the job at
    // hand, as the workers did.
    callersDone_.wait(lock, [this] { return calling_ == 0; });
    droppedLanes.swap(lanes_);
    for (Turn& turn : ready_) dropped.push_back(std::move(turn));
    ready_.clear();
  }
  // A courier's turn dropped unrun leaves its lane's outbox to this thread.
  for (auto& [key, lane] : droppedLanes) RunAll(lane.outbox);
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
  // Per thread on Linux; lowering one's own priority needs no privilege. A
  // thread that cannot (the limit reached already) runs as it is.
  const id_t self = static_cast<id_t>(::gettid());
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, self);
  if (errno == 0) (void)::setpriority(PRIO_PROCESS, self, std::min(nice + kWorkerNiceness, 19));
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    // A worker takes a turn only with a slot free: callers may hold some.
    wake_.wait(lock, [this] { return stop_ || (!ready_.empty() && idle_ > calling_); });
    --idle_;
    if (stop_) return;
    Turn turn = std::move(ready_.front());
    ready_.pop_front();
    if (turn.courier) {
      lock.unlock();
      RunCourier(*turn.lane);
      lock.lock();
      continue;
    }
    if (turn.lane != nullptr) {
      std::vector<Job> followUps = RunLane(*turn.lane, lock, SIZE_MAX);
      if (followUps.empty()) continue;
      lock.unlock();
      RunAll(followUps);
      lock.lock();
      continue;
    }
    lock.unlock();
    if (turn.job) turn.job();
    turn.job = nullptr;  // what it holds goes outside the lock
    lock.lock();
  }
}

std::vector<WorkerPool::Job> WorkerPool::RunLane(Lane& lane, std::unique_lock<std::mutex>& lock, std::size_t limit) {
  // Entered and left with the lock held. Each job is picked under the lock
  // right before it runs, so a peer whose call arrived while the previous
  // one ran gets its turn next; a batch taken up in advance would hold it
  // behind every call of the batch. The lock is taken once a call: the
  // pick shares it with the look whether the lane must yield.
  std::vector<Job> followUps;
  std::size_t ran = 0;
  for (;;) {
    if (stop_ || lane.jobs.Empty()) {
      lane.queued = false;
      break;
    }
    if (ran > 0 && (ran >= limit || ready_.size() > FreeSlots())) {
      // A caller has run its share, or every slot is taken and others
      // wait: the lane's next job takes its turn behind them.
      ready_.push_back({nullptr, &lane, false});
        break;
    }
    LaneJob job = lane.jobs.Pop();
    lock.unlock();
    // The next job may wait long: the answers made so far leave first.
    if (!followUps.empty()) HandOn(lane, followUps);
    if (Job followUp = job()) followUps.push_back(std::move(followUp));
    job = nullptr;
    ++ran;
    lock.lock();
  }
  return followUps;
}

void WorkerPool::HandOn(Lane& lane, std::vector<Job>& followUps) {
  {
    std::lock_guard<std::mutex> out(lane.outMutex);
    if (lane.outbox.empty()) {
      lane.outbox.swap(followUps);
    } else {
      for (Job& job : followUps) lane.outbox.push_back(std::move(job));
      followUps.clear();
    }
    // A courier that runs takes these up before it ends.
    if (lane.courier) return;
    lane.courier = true;
  }
  bool posted = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only with a slot to spare beyond the turns waiting for one: the
    // courier's turn is then taken up at once.
    if (!stop_ && FreeSlots() > ready_.size()) {
      ready_.push_back({nullptr, &lane, true});
        posted = true;
    }
  }
  if (posted) {
    wake_.notify_one();
  } else {
    RunCourier(lane);
  }
}

void WorkerPool::RunCourier(Lane& lane) {
  std::vector<Job> jobs;
  for (;;) {
    {
      std::lock_guard<std::mutex> out(lane.outMutex);
      if (lane.outbox.empty()) {
        lane.courier = false;
        return;
      }
      jobs.swap(lane.outbox);
    }
    RunAll(jobs);
  }
}

void WorkerPool::FairQueue::Push(const void* peer, LaneJob job) {
  std::deque<LaneJob>& mine = byPeer_[peer];
  if (mine.empty()) turns_.push_back(peer);
  mine.push_back(std::move(job));
  ++size_;
}

WorkerPool::LaneJob WorkerPool::FairQueue::Pop() {
  KALVEX_CHECK_RULE(size_ > 0 && !turns_.empty(), "Worker pool: a job is picked only from a lane with jobs");
  const void* peer = turns_.front();
  turns_.pop_front();
  const auto mine = byPeer_.find(peer);
  LaneJob job = std::move(mine->second.front());
  mine->second.pop_front();
  --size_;
  if (!mine->second.empty()) {
    turns_.push_back(peer);
  } else if (byPeer_.size() > kKeptPeerQueues) {
    // An emptied queue stays for its peer's next call (no allocation per
    // call of a steady client); beyond a few, as after a flood from many
    // addresses, it goes.
    byPeer_.erase(mine);
  }
  return job;
}

}  // namespace kalvex::http
