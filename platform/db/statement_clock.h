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

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace kalvex::db {

struct StatementClockReading {
  std::chrono::nanoseconds time{0};  // inside the layer
  std::int64_t statements = 0;       // statements sent to an engine
};

// The current thread's reading since its start or its last reset.
StatementClockReading ThreadStatementClock();
void ResetThreadStatementClock();

namespace statement_clock_detail {

// The current thread's clock. Trivially made and destroyed, so a scope
// reaches it without a call: it is entered on every statement, twice for
// most (the query and the engine).
struct ThreadClock {
  std::uint64_t ticks = 0;
  std::int64_t statements = 0;
  int depth = 0;
};
inline thread_local ThreadClock threadClock;

// Whether the ticks are the processor's time-stamp counter (see the .cpp).
extern const bool kUseCounter;
std::uint64_t SteadyTicks();

inline std::uint64_t Ticks() {
#if defined(__x86_64__)
  if (kUseCounter) return __rdtsc();
#endif
  return SteadyTicks();
}

}  // namespace statement_clock_detail

// Counts the time from its construction to its destruction on the current
// thread's clock, unless an outer scope of the same thread already does.
class StatementClockScope {
 public:
  StatementClockScope() : outermost_(statement_clock_detail::threadClock.depth++ == 0) {
    if (outermost_) start_ = statement_clock_detail::Ticks();
  }
  ~StatementClockScope() {
    auto& clock = statement_clock_detail::threadClock;
    if (outermost_) {
      // A thread moved to another core may read a counter a few ticks behind.
      const std::uint64_t end = statement_clock_detail::Ticks();
      if (end > start_) clock.ticks += end - start_;
    }
    --clock.depth;
  }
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
inline void CountThreadStatement() { ++statement_clock_detail::threadClock.statements; }

}  // namespace kalvex::db
