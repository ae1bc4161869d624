#include "platform/db/statement_clock.h"

#include <atomic>
#include <cmath>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace kalvex::db {

namespace {

using std::chrono::steady_clock;

// The clock runs on every statement, so each entry reads it twice. Where the
// processor's time-stamp counter runs at one rate whatever the core's speed
// and sleep state (an invariant counter: every x86-64 of the last fifteen
// years), reading it costs a few cycles against some 20 to 50 ns for
// steady_clock, which was a tenth of the layer's own cost per small read.
// The counter's ticks are turned into nanoseconds only when the clock is
// read, by the rate the counter kept against steady_clock since the program
// started. Elsewhere the ticks are steady_clock's nanoseconds.
bool CounterIsInvariant() {
#if defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_max(0x80000000, nullptr) < 0x80000007) return false;
  __cpuid(0x80000007, eax, ebx, ecx, edx);
  return (edx & (1u << 8)) != 0;
#else
  return false;
#endif
}

std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

using statement_clock_detail::kUseCounter;
using statement_clock_detail::threadClock;
using statement_clock_detail::Ticks;

}  // namespace

namespace statement_clock_detail {

// Before kOrigin below: both are made in this order at the program's start.
const bool kUseCounter = CounterIsInvariant();

std::uint64_t SteadyTicks() { return static_cast<std::uint64_t>(SteadyNanoseconds()); }

}  // namespace statement_clock_detail

namespace {

// Both clocks read together when the program started: the rate is measured
// from here.
struct Origin {
  std::int64_t steady = SteadyNanoseconds();
  std::uint64_t ticks = Ticks();
};
const Origin kOrigin;

// Nanoseconds per tick. Measured again on every reading until 50 ms have
// passed since the start, from then on kept: the two clocks' readings then
// differ from the rate by a few millionths at most.
std::atomic<double> settledRate{0};

double NanosecondsPerTick() {
  if (!kUseCounter) return 1.0;
  if (const double rate = settledRate.load(std::memory_order_relaxed); rate > 0) return rate;
  const std::int64_t steady = SteadyNanoseconds() - kOrigin.steady;
  const std::uint64_t ticks = Ticks() - kOrigin.ticks;
  if (steady <= 0 || ticks == 0) return 0;  // no time has passed that the clock could have counted
  const double rate = static_cast<double>(steady) / static_cast<double>(ticks);
  if (steady >= 50'000'000) settledRate.store(rate, std::memory_order_relaxed);
  return rate;
}

}  // namespace

StatementClockReading ThreadStatementClock() {
  const double nanoseconds = std::round(static_cast<double>(threadClock.ticks) * NanosecondsPerTick());
  return {std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds)), threadClock.statements};
}

void ResetThreadStatementClock() {
  threadClock.ticks = 0;
  threadClock.statements = 0;
}

StatementClockPause::StatementClockPause() : depth_(threadClock.depth) {
  if (depth_ > 0) start_ = Ticks();
  threadClock.depth = 0;
}

StatementClockPause::~StatementClockPause() {
  threadClock.depth = depth_;
  if (depth_ > 0) {
    // The outer scope counts the paused time with its own; taken off here
    // (modulo 2^64, so that it comes out right once the outer scope adds).
    const std::uint64_t end = Ticks();
    if (end > start_) threadClock.ticks -= end - start_;
  }
}

}  // namespace kalvex::db
