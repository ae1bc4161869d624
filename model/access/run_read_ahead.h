// The reader thread of the batch prefetch: while the run computes the
// employees of one chunk, it reads the next chunk's rows on a database
// connection of its own, so that the run finds them waiting.
//
// The thread opens its connection from the parameters of the run's database
// (on SQLite a second connection to the same file, on PostgreSQL a second
// session) and runs the jobs posted to it one after another, in the order
// they came. The run takes a job's outcome with Await, which waits while the
// job is queued or running. A job's exception is kept for the one who takes
// it: the run meets it where it would have met it reading on its own
// thread. When the connection cannot be opened, no job runs and every Await
// answers false: the run then reads in place, as without the thread.
//
// The thread ends with its owner: queued jobs are dropped, a running one
// finishes its statement first. An owner that keeps the thread from one
// batch to the next (so that its session and statement cache stay warm)
// asks for a check of the session at the start of each batch
// (CheckSession): a session the server ended is opened again before the
// next job. A thread left idle for `idleClose` gives its connection back
// and opens it again with the next job. Jobs queued together that say they
// join run together (RunTogether), taken from the queue at once; a job that
// waits for joiners is taken once no job has come for a moment.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/db/connection_params.h"

namespace kalvex {

namespace db {
class Database;
}  // namespace db

namespace run_prefetch_detail {

class ReadAheadJob {
 public:
  virtual ~ReadAheadJob() = default;
  // Reads on the reader's connection, on the reader thread.
  virtual void Run(db::Database& reader) = 0;
  // Whether `next`, queued right behind this job, may run together with it
  // (and with the others that join): RunTogether then runs them all.
  virtual bool JoinsWith(const ReadAheadJob& /*next*/) const { return false; }
  // Whether the thread, finding this job at the front, waits a moment for
  // jobs that may join it (see Loop).
  virtual bool WaitsForJoiners() const { return false; }
  // Runs `jobs` (this one first, then those that joined, in their order),
  // e.g. sending their statements together so that their round trips
  // overlap; sets each one's error itself. By default one after another.
  virtual void RunTogether(db::Database& reader, const std::vector<ReadAheadJob*>& jobs);

  // Set by the thread before Await returns true.
  std::exception_ptr error;
  std::int64_t statements = 0;  // sent for this job

 private:
  friend class ReadAheadThread;
  enum class Stage { Queued, Running, Done, Dropped };
  Stage stage_ = Stage::Queued;
};

class ReadAheadThread {
 public:
  // `start` runs on the thread once its connection is open, `finish` before
  // the connection closes (they set up and drop what the jobs read through).
  ReadAheadThread(db::ConnectionParams params, std::function<void(db::Database&)> start,
                  std::function<void()> finish,
                  std::chrono::milliseconds idleClose = std::chrono::milliseconds::zero());
  ~ReadAheadThread();
  ReadAheadThread(const ReadAheadThread&) = delete;
  ReadAheadThread& operator=(const ReadAheadThread&) = delete;

  void Post(std::shared_ptr<ReadAheadJob> job);
  // Waits until the job has run: true, with its error (if any) set; false
  // when it was dropped or never could run.
  bool Await(ReadAheadJob& job);
  // Drops the jobs not yet started (the run went elsewhere).
  void DropQueued();
  // Drops the jobs not yet started and waits for the one running.
  void Settle();
  // Before its next job the thread makes sure its session still answers,
  // and opens it again when it does not.
  void CheckSession();
  // Whether the connection was opened from `params` (the same database).
  bool Serves(const db::ConnectionParams& params) const;
  // Whether the connection could not be opened at the start.
  bool Unavailable();
  // How long the thread waits without work before it gives its connection
  // back (zero: it keeps it); from its next wait on.
  void SetIdleClose(std::chrono::milliseconds idle);

 private:
  void Loop(db::ConnectionParams params, std::function<void(db::Database&)> start, std::function<void()> finish);

  const db::ConnectionParams params_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<ReadAheadJob>> queue_;
  bool stopping_ = false;
  bool unavailable_ = false;  // the connection could not be opened
  bool running_ = false;      // a job is running
  bool checkSession_ = false;
  std::chrono::milliseconds idleClose_;
  std::thread thread_;
};

void CountReadAheadTaken();

// Whether two connections' parameters reach the same database.
bool SameDatabase(const db::ConnectionParams& a, const db::ConnectionParams& b);

}  // namespace run_prefetch_detail

// Process-wide tallies of the reader threads, for benchmarks: the readers'
// time inside the database layer (their statement clocks), their processor
// time over the same rounds of reads (the thread's CPU clock: the wall
// time less the waits for a core and for the server) and their
// statements, how long the runs' threads waited for a chunk's rows still
// being read, and how many batches the runs took from a reader.
struct ReadAheadTally {
  std::chrono::nanoseconds readerTime{0};
  std::chrono::nanoseconds readerCpuTime{0};
  std::int64_t readerStatements = 0;
  std::chrono::nanoseconds waited{0};
  std::int64_t batchesTaken = 0;
};
ReadAheadTally ReadAheadTallies();
void ResetReadAheadTallies();

}  // namespace kalvex
