// A read of the database server that no caller waits for longer than a
// bound: the read runs on a thread of its own, one at a time, and callers
// that come while one is under way wait for the next, so with a server that
// answers each caller sees a read begun after it came, and many callers
// share one read instead of queueing one each. A read that does not come
// back within the bound is left to finish on its thread (or to be cut by
// the connection's own deadline, a given-up connection or the program's
// stop); its callers go on with what they had, and so does every caller
// that comes while it is overdue, at once: calls queued one behind the
// other never add up a bound each.
//
//   BoundedRead flags([] { ... refresh under SysFlagsLock ... });
//   if (!flags.Fresh(kSysReadBound)) ... answer from the values read last
//
// Safe to use from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kalvex {

// The longest a caller waits for a read of the system database (a gate's
// flags, the server's clock): a worker of a module's lane must not stall
// behind a backend that is stuck or a table someone locked.
inline constexpr std::chrono::milliseconds kSysReadBound{1000};

// Traces line (English) for a caller that went on without a late read, at
// most once a minute per line, with the count of those held back.
void TraceLateRead(const std::string& line);

class BoundedRead {
 public:
  // read may raise; its error is its own to report (it is dropped here).
  explicit BoundedRead(std::function<void()> read);
  BoundedRead(const BoundedRead&) = delete;
  BoundedRead& operator=(const BoundedRead&) = delete;

  // Waits at most bound for a read begun after this call came, starting
  // one when none is under way, and not at all while the read under way is
  // overdue (older than the bound it was started with); true when such a
  // read ended in time.
  bool Fresh(std::chrono::milliseconds bound);
  // Whether a read is under way now (for tests).
  bool Busy() const;

 private:
  struct State;
  // Under the state's mutex.
  static void Start(const std::shared_ptr<State>& state, std::chrono::milliseconds bound);
  std::shared_ptr<State> state_;
};

}  // namespace kalvex
