#include "model/access/run_read_ahead.h"

#include <atomic>
#include <exception>
#include <utility>

#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/session.h"
#include "platform/db/statement_clock.h"

namespace kalvex {
namespace run_prefetch_detail {

namespace {

std::atomic<std::int64_t> readerNanoseconds{0};
std::atomic<std::int64_t> readerStatements{0};
std::atomic<std::int64_t> waitedNanoseconds{0};
std::atomic<std::int64_t> jobsTaken{0};

}  // namespace

ReadAheadThread::ReadAheadThread(db::ConnectionParams params, std::function<void(db::Database&)> start,
                                 std::function<void()> finish) {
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

void ReadAheadThread::Loop(db::ConnectionParams params, std::function<void(db::Database&)> start,
                           std::function<void()> finish) {
  db::Session session(params);
  db::Database reader(session, params.database);
  try {
    reader.Open();
  } catch (const std::exception&) {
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
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) break;
    std::shared_ptr<ReadAheadJob> job = std::move(queue_.front());
    queue_.pop_front();
    job->stage_ = ReadAheadJob::Stage::Running;
    lock.unlock();
    const db::StatementClockReading before = db::ThreadStatementClock();
    try {
      job->Run(reader);
    } catch (...) {
      job->error = std::current_exception();
    }
    const db::StatementClockReading after = db::ThreadStatementClock();
    job->statements = after.statements - before.statements;
    readerNanoseconds += (after.time - before.time).count();
    readerStatements += job->statements;
    lock.lock();
    job->stage_ = ReadAheadJob::Stage::Done;
    changed_.notify_all();
  }
  lock.unlock();
  finish();
  db::SetThreadMainDatabase(nullptr);
}

void CountReadAheadTaken() { ++jobsTaken; }

}  // namespace run_prefetch_detail

ReadAheadTally ReadAheadTallies() {
  using namespace run_prefetch_detail;
  ReadAheadTally t;
  t.readerTime = std::chrono::nanoseconds(readerNanoseconds.load());
  t.readerStatements = readerStatements.load();
  t.waited = std::chrono::nanoseconds(waitedNanoseconds.load());
  t.batchesTaken = jobsTaken.load();
  return t;
}

void ResetReadAheadTallies() {
  using namespace run_prefetch_detail;
  readerNanoseconds = 0;
  readerStatements = 0;
  waitedNanoseconds = 0;
  jobsTaken = 0;
}

}  // namespace kalvex
