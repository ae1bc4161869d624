// A fixed number of threads that run the posted jobs in order of arrival.
// The remote handlers run here (module lock, database, evaluation, report),
// never on the threads that read and write the sockets, so a slow handler
// holds one worker and no connection holds one while it waits.
//
// A job posted to a lane (a key, one per remote module) never runs beside
// the lane's other jobs: one worker takes the lane and runs its jobs back
// to back. A lane's job names its peer (the client's address), and the
// lane serves its waiting peers in turn, one job of each: a job waits for
// at most one job of every other peer with jobs waiting, however many
// those have queued, so a terminal's booking is not held behind another
// address's pile of long reports. One peer's jobs keep their order. The
// turn is chosen at every pick, never for a batch taken up in advance. Calls that would each hold the module's lock
// therefore queue here, holding no worker, instead of queuing on the lock
// with a sleeping worker each and a wake-up at every unlock; the other
// workers stay free for the other modules. A lane gives its worker up to
// the next waiting job after each of its own while every worker is busy,
// so a busy lane cannot starve the rest.
//
// A lane's job may return a follow-up (sending its answer) that need not
// run inside the lane. An answer leaves as soon as its call is done, never
// behind the lane's next call, which may wait long (on a lock, on the
// database): the lane's worker hands the follow-ups it holds on before it
// starts another job, to the lane's courier, an idle worker that runs them
// and every one handed on while it runs, one wake-up for several answers
// under load; when the lane runs dry or yields, or no worker is free, the
// lane's worker runs its own. So the serial stretch of a module is its
// handlers, not their sends.
//
// A thread that hands in a job (an I/O thread with a request) may run it
// itself when the job's lane is idle and a handler slot is free, saving the
// wake-up of a worker: the pool's size bounds the handlers running at once,
// workers and such callers together, and at most `callers` of them are
// callers at a time (the listener runs that many more I/O threads, so that
// never fewer than its configured ones serve the sockets). Jobs of the lane
// that arrive meanwhile queue and are run by the caller as by a lane's
// worker, up to kCallerBatch of them; then the lane goes to a worker and
// the caller back to its sockets. The caller gives its slot back before it
// runs the follow-ups it gathered: they are sends, which never block, and
// so the I/O thread's own kind of work.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kalvex::http {

class WorkerPool {
 public:
  using Job = std::function<void()>;
  // Runs inside its lane; what it returns runs after, outside the lane.
  using LaneJob = std::function<Job()>;

  // How much lower the workers' scheduling priority is than that of the
  // thread that made the pool (nice steps). The threads that hand in jobs
  // (the I/O threads, which accept, read and answer every client) then go
  // first when the cores are short: a flood of long valid calls keeps the
  // workers busy, but a new client's accept and first read, and a refusal,
  // do not wait for the cores behind them. The workers still get the cores
  // whenever the I/O threads have nothing to do, and a share beside them
  // when they do; a handler that a caller runs runs at the caller's
  // priority.
  static constexpr int kWorkerNiceness = 5;

  // How many jobs a caller that took up its job's lane runs before it
  // hands the lane on to a worker.
  static constexpr std::size_t kCallerBatch = 16;

  // threads: the workers and with them the handler slots; callers: how
  // many of the slots callers may hold at once (RunOrPost).
  explicit WorkerPool(std::size_t threads, std::size_t callers = 0);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False once Stop has begun: the job is not taken. A null lane: the job
  // runs beside any other. peer: whose job it is, for the lane's turns
  // (jobs of a null peer share one turn).
  bool Post(Job job, const void* lane = nullptr);
  bool PostToLane(LaneJob job, const void* lane, const void* peer = nullptr);
  // Runs the job and its follow-up on the calling thread when its lane (a
  // null lane: none) is idle and a slot is free, with the lane's jobs that
  // arrive meanwhile; otherwise posts it as PostToLane does. False once
  // Stop has begun: the job is not taken.
  bool RunOrPost(LaneJob job, const void* lane, const void* peer = nullptr);
  std::size_t Callers() const { return callers_; }
  // What the pool is at, for whoever must wait for a state of it (a test)
  // rather than guess a time: the workers waiting for a turn, and the jobs
  // handed in that no thread has taken up yet (a lane's worker takes up
  // the lane's waiting jobs together, before it runs them).
  std::size_t IdleWorkers();
  std::size_t WaitingJobs();
  // Lets the running jobs end, drops the waiting ones and joins the
  // threads. The follow-ups of jobs that ran are run, not dropped: they
  // finish what their job began.
  void Stop();

 private:
  // A lane's waiting jobs, one queue per peer, the peers with jobs in the
  // order of their turns. Under the pool's lock.
  class FairQueue {
   public:
    void Push(const void* peer, LaneJob job);
    // The next job: the first of the peer whose turn it is, that peer
    // going to the back of the turns when it has more.
    LaneJob Pop();
    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }

   private:
    static constexpr std::size_t kKeptPeerQueues = 64;
    std::unordered_map<const void*, std::deque<LaneJob>> byPeer_;
    std::deque<const void*> turns_;
    std::size_t size_ = 0;
  };

  struct Lane {
    FairQueue jobs;
    bool queued = false;  // its turn waits in ready_ or a worker runs it
    // The follow-ups handed on and the courier that runs them, under
    // outMutex: the lane's worker and the courier meet here, the I/O
    // threads never.
    std::mutex outMutex;
    std::vector<Job> outbox;
    bool courier = false;  // a courier's turn waits in ready_ or it runs
  };
  // A job of its own, or the turn of a lane (job empty), or a lane's
  // courier.
  struct Turn {
    Job job;
    Lane* lane = nullptr;
    bool courier = false;
  };

  void Run();
  // Runs the lane's jobs, one pick at a time, until it runs dry, yields,
  // or limit jobs ran; answers the follow-ups left for the caller to run
  // without the lock.
  std::vector<Job> RunLane(Lane& lane, std::unique_lock<std::mutex>& lock, std::size_t limit);
  // Called without the lock before the lane starts another job: the
  // follow-ups go to the lane's courier, which is woken when none runs,
  // or run here when no worker is free to be one.
  void HandOn(Lane& lane, std::vector<Job>& followUps);
  // Runs the lane's outbox until it is empty; then the lane has no courier.
  static void RunCourier(Lane& lane);
  // Queues the job under the lock; answers whether a worker needs waking.
  bool Enqueue(LaneJob job, const void* lane, const void* peer);
  // Slots that an idle worker could take up now; under the lock.
  std::size_t FreeSlots() const { return idle_ > calling_ ? idle_ - calling_ : 0; }
  static void RunAll(std::vector<Job>& jobs);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable callersDone_;  // Stop waits for the callers
  std::deque<Turn> ready_;
  std::unordered_map<const void*, Lane> lanes_;
  std::size_t idle_ = 0;  // workers waiting for a turn
  // Callers running jobs (each holds a slot; a worker may take a turn
  // only while more workers idle than callers run), and their bound.
  std::size_t calling_ = 0;
  const std::size_t callers_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace kalvex::http
