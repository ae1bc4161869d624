#include "platform/db/statement_clock.h"

namespace kalvex::db {

namespace {

struct ThreadClock {
  std::chrono::nanoseconds time{0};
  std::int64_t statements = 0;
  int depth = 0;
};

thread_local ThreadClock clock;

}  // namespace

StatementClockReading ThreadStatementClock() { return {clock.time, clock.statements}; }

void ResetThreadStatementClock() {
  clock.time = std::chrono::nanoseconds{0};
  clock.statements = 0;
}

StatementClockScope::StatementClockScope() : outermost_(clock.depth++ == 0) {
  if (outermost_) start_ = std::chrono::steady_clock::now();
}

StatementClockScope::~StatementClockScope() {
  if (outermost_) clock.time += std::chrono::steady_clock::now() - start_;
  --clock.depth;
}

void CountThreadStatement() { ++clock.statements; }

}  // namespace kalvex::db
