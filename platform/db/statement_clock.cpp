#include "platform/db/statement_clock.h"

namespace kalvex::db {

namespace {

struct ThreadClock {
  std::chrono::nanoseconds time{0};
  std::int64_t statements = 0;
  int depth = 0;
};

thread_local ThreadClock threadClock;

}  // namespace

StatementClockReading ThreadStatementClock() { return {threadClock.time, threadClock.statements}; }

void ResetThreadStatementClock() {
  threadClock.time = std::chrono::nanoseconds{0};
  threadClock.statements = 0;
}

StatementClockScope::StatementClockScope() : outermost_(threadClock.depth++ == 0) {
  if (outermost_) start_ = std::chrono::steady_clock::now();
}

StatementClockScope::~StatementClockScope() {
  if (outermost_) threadClock.time += std::chrono::steady_clock::now() - start_;
  --threadClock.depth;
}

void CountThreadStatement() { ++threadClock.statements; }

}  // namespace kalvex::db
