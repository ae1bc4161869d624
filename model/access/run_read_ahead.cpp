#include "model/access/run_read_ahead.h"

#include <time.h>

#include <atomic>
#include <exception>
#include <utility>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/main_database.h"
#include "platform/db/session.h"
#include "platform/db/statement_clock.h"

namespace kalvex {
namespace run_prefetch_detail {

namespace {

std::atomic<std::int64_t> readerNanoseconds{0};
std::atomic<std::int64_t> readerCpuNanoseconds{0};
std::atomic<std::int64_t> readerStatements{0};
std::atomic<std::int64_t> waitedNanoseconds{0};
std::atomic<std::int64_t> jobsTaken{0};

// How long no job may come before jobs waiting for joiners are taken, and
// how long they wait at most. They change only which jobs go together in
// one round of reads, never what a job reads nor the rows it answers: a
// job read alone or with others gives the same rows.
constexpr std::chrono::microseconds kQuietGathering{300};
constexpr std::chrono::milliseconds kMostGathering{3};

// The calling thread's processor time.
std::int64_t ThreadCpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

void ReadAheadJob::RunTogether(db::Database& reader, const std::vector<ReadAheadJob*>& jobs) {
  for (ReadAheadJob* job : jobs) {
    try {
      job->Run(reader);
    } catch (...) {
      job->error = std::current_exception();
    }
  }
}

ReadAheadThread::ReadAheadThread(db::ConnectionParams params, std::function<void(db::Database&)> start,
                                 std::function<void()> finish, std::chrono::milliseconds idleClose)
    : params_(params), idleClose_(idleClose) {
  thread_ = std::thread([this, params = std::move(params), start = std::move(start),
                         finish = std::move(finish)]() mutable { Loop(std::move(params), start, finish); });
}

ReadAheadThread::~ReadAheadThread() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (const auto& job : queue_) job->stage_ = ReadAheadJob::Stage::Dropped;
    queue_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAheadThread::Post(std::shared_ptr<ReadAheadJob> job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (unavailable_ || stopping_) {
      job->stage_ = ReadAheadJob::Stage::Dropped;
      return;
    }
    queue_.push_back(std::move(job));
  }
  changed_.notify_all();
}

bool ReadAheadThread::Await(ReadAheadJob& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto pending = [&job] {
    return job.stage_ == ReadAheadJob::Stage::Queued || job.stage_ == ReadAheadJob::Stage::Running;
  };
  if (pending() && !unavailable_) {
    const auto start = std::chrono::steady_clock::now();
    changed_.wait(lock, [&] { return !pending() || unavailable_; });
    waitedNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                             .count();
  }
  return job.stage_ == ReadAheadJob::Stage::Done;
}

void ReadAheadThread::DropQueued() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& job : queue_) job->stage_ = ReadAheadJob::Stage::Dropped;
    queue_.clear();
  }
  changed_.notify_all();
}

void ReadAheadThread::Settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (const auto& job : queue_) job->stage_ = ReadAheadJob::Stage::Dropped;
  queue_.clear();
  changed_.notify_all();
  changed_.wait(lock, [this] { return !running_; });
}

void ReadAheadThread::CheckSession() {
  const std::lock_guard<std::mutex> lock(mutex_);
  checkSession_ = true;
}

bool ReadAheadThread::Serves(const db::ConnectionParams& params) const { return SameDatabase(params_, params); }

bool ReadAheadThread::Unavailable() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return unavailable_;
}

void ReadAheadThread::SetIdleClose(std::chrono::milliseconds idle) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    idleClose_ = idle;
  }
  changed_.notify_all();
}

void ReadAheadThread::Loop(db::ConnectionParams params, std::function<void(db::Database&)> start,
                           std::function<void()> finish) {
  db::Session session(params);
  db::Database reader(session, params.database);
  try {
    reader.Open();
  } catch (const db::DbError&) {
    // No second connection (a server at its limit, say): the run reads in place.
    const std::lock_guard<std::mutex> lock(mutex_);
    unavailable_ = true;
    for (const auto& job : queue_) job->stage_ = ReadAheadJob::Stage::Dropped;
    queue_.clear();
    changed_.notify_all();
    return;
  }
  // Whatever a job reads without naming its database reads the reader's.
  db::SetThreadMainDatabase(&reader);
  start(reader);
  // Opens the session again when it is closed or, asked to check it, no
  // longer answers (the server ended it, the database was dropped). A
  // session that cannot be opened leaves the jobs to fail on it: the run
  // then reads in place.
  const auto reopen = [&](bool check) {
    bool alive = reader.Connected();
    if (alive && check) {
      try {
        alive = reader.Conn().Alive();
      } catch (const db::DbError&) {
        alive = false;
      }
    }
    if (alive) return;
    finish();
    reader.Close();
    try {
      reader.Open();
      start(reader);
    } catch (const db::DbError&) {
      reader.Close();
    }
  };
  std::unique_lock<std::mutex> lock(mutex_);
  const auto ready = [this] { return stopping_ || !queue_.empty(); };
  for (;;) {
    if (idleClose_ > std::chrono::milliseconds::zero() && reader.Connected()) {
      if (!changed_.wait_for(lock, idleClose_, ready)) {
        // Idle long enough: the session goes back until the next job.
        lock.unlock();
        finish();
        reader.Close();
        lock.lock();
        continue;
      }
    } else {
      changed_.wait(lock, ready);
    }
    if (stopping_) break;
    if (queue_.front()->WaitsForJoiners()) {
      // Jobs that join come one by one (the run posts a chunk's reads as it
      // asks them, between the steps of an employee): taken once none has
      // come for a moment, at most a few milliseconds after the first, they
      // go together. The run needs them only after computing a chunk.
      const auto until = std::chrono::steady_clock::now() + kMostGathering;
      for (std::size_t seen = queue_.size(); std::chrono::steady_clock::now() < until; seen = queue_.size()) {
        if (!changed_.wait_for(lock, kQuietGathering, [&] { return stopping_ || queue_.size() != seen; })) break;
        if (stopping_ || queue_.empty()) break;
      }
      if (stopping_) break;
      if (queue_.empty()) continue;  // dropped meanwhile
    }
    // The job at the front and those queued behind it that join it.
    std::vector<std::shared_ptr<ReadAheadJob>> taken;
    taken.push_back(std::move(queue_.front()));
    queue_.pop_front();
    while (!queue_.empty() && taken.front()->JoinsWith(*queue_.front())) {
      taken.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    std::vector<ReadAheadJob*> jobs;
    for (const auto& job : taken) {
      job->stage_ = ReadAheadJob::Stage::Running;
      jobs.push_back(job.get());
    }
    running_ = true;
    const bool check = checkSession_;
    checkSession_ = false;
    lock.unlock();
    const db::StatementClockReading before = db::ThreadStatementClock();
    const std::int64_t cpuBefore = ThreadCpuNanoseconds();
    try {
      reopen(check);
      if (jobs.size() == 1) {
        jobs.front()->Run(reader);
      } else {
        jobs.front()->RunTogether(reader, jobs);
      }
    } catch (...) {
      // What fails outside the jobs' own reads (the session) fails them all.
      for (ReadAheadJob* job : jobs) {
        if (!job->error) job->error = std::current_exception();
      }
    }
    const db::StatementClockReading after = db::ThreadStatementClock();
    // The statements sent together count as the first job's.
    jobs.front()->statements = after.statements - before.statements;
    readerNanoseconds += (after.time - before.time).count();
    readerCpuNanoseconds += ThreadCpuNanoseconds() - cpuBefore;
    readerStatements += jobs.front()->statements;
    lock.lock();
    for (ReadAheadJob* job : jobs) job->stage_ = ReadAheadJob::Stage::Done;
    running_ = false;
    changed_.notify_all();
  }
  lock.unlock();
  finish();
  db::SetThreadMainDatabase(nullptr);
}

void CountReadAheadTaken() { ++jobsTaken; }

bool SameDatabase(const db::ConnectionParams& a, const db::ConnectionParams& b) {
  // The settings of a session are named here; every other field, one added
  // later included, is part of the target and compared.
  db::ConnectionParams target = b;
  target.createIfMissing = a.createIfMissing;
  target.timeoutMs = a.timeoutMs;
  target.lostConnectionMs = a.lostConnectionMs;
  target.exclusive = a.exclusive;
  return a == target;
}

}  // namespace run_prefetch_detail

ReadAheadTally ReadAheadTallies() {
  using namespace run_prefetch_detail;
  ReadAheadTally t;
  t.readerTime = std::chrono::nanoseconds(readerNanoseconds.load());
  t.readerCpuTime = std::chrono::nanoseconds(readerCpuNanoseconds.load());
  t.readerStatements = readerStatements.load();
  t.waited = std::chrono::nanoseconds(waitedNanoseconds.load());
  t.batchesTaken = jobsTaken.load();
  return t;
}

void ResetReadAheadTallies() {
  using namespace run_prefetch_detail;
  readerNanoseconds = 0;
  readerCpuNanoseconds = 0;
  readerStatements = 0;
  waitedNanoseconds = 0;
  jobsTaken = 0;
}

}  // namespace kalvex
