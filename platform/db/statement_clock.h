// The per-thread statement clock: how long the current thread spent inside
// the database layer (translating, preparing, binding, executing, stepping
// and fetching the rows, on both engines) and how many statements it ran.
//
// It is always on. Each entry into the layer reads the processor's
// time-stamp counter twice (a few cycles; steady_clock where the counter's
// rate is not fixed), so it costs nothing next to a statement. A
// benchmark or a trace reads it to split a run's time into database time
// and computing:
//
//   db::ResetThreadStatementClock();
//   Evaluate();
//   const db::StatementClockReading spent = db::ThreadStatementClock();
//
// Nested entries (a statement the layer runs for another one, such as the
// savepoint of a guarded statement) count once, with the outer entry.
#pragma once

#include <chrono>
#include <cstdint>

namespace kalvex::db {

struct StatementClockReading {
  std::chrono::nanoseconds time{0};  // inside the layer
  std::int64_t statements = 0;       // statements sent to an engine
};

// The current thread's reading since its start or its last reset.
StatementClockReading ThreadStatementClock();
void ResetThreadStatementClock();

// Counts the time from its construction to its destruction on the current
// thread's clock, unless an outer scope of the same thread already does.
class StatementClockScope {
 public:
  StatementClockScope();
  ~StatementClockScope();
  StatementClockScope(const StatementClockScope&) = delete;
  StatementClockScope& operator=(const StatementClockScope&) = delete;

 private:
  bool outermost_;
  std::uint64_t start_ = 0;  // in the clock's ticks
};

// Stops the current thread's clock from its construction to its
// destruction: the layer calls back into its caller (a bounded read's row
// sink), whose work is not the database's. Statements sent meanwhile count
// as their own.
class StatementClockPause {
 public:
  StatementClockPause();
  ~StatementClockPause();
  StatementClockPause(const StatementClockPause&) = delete;
  StatementClockPause& operator=(const StatementClockPause&) = delete;

 private:
  int depth_;
  std::uint64_t start_ = 0;  // in the clock's ticks
};

// Notes one statement sent to an engine on the current thread's clock.
void CountThreadStatement();

}  // namespace kalvex::db
