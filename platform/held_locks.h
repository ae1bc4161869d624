// Locks that know who holds them, and the rule they serve: no lock that a
// worker may wait for is held while a nested event loop runs.
//
// A dialog (a message box, the database's password prompt) runs a nested
// event loop on the GUI thread. A worker that waits for a lock the GUI
// thread holds below that loop waits until the user answers; a stop that
// joins the workers from inside the loop (SIGTERM) then waits for good.
// So the program's shared locks (the flags lock, the remote modules'
// locks) are NamedLocks: in Debug builds each records, per thread, that
// the calling thread holds it, and every dialog entry calls
// CheckNoLockHeld first, which stops the program naming the lock (or
// throws RuleBroken inside a RuleThrowScope).
//
// Lives below every layer that takes such a lock or opens such a dialog
// (the database layer's password prompt among them). In a Release build
// nothing is recorded.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/debug_check.h"

namespace kalvex {

namespace detail {
// The names of the NamedLocks this thread holds, innermost last (a
// recursive lock once per level).
inline std::vector<const std::string*>& HeldLockNames() {
  thread_local std::vector<const std::string*> names;
  return names;
}
}  // namespace detail

// A mutex (std::mutex or std::recursive_mutex) that records, in Debug
// builds, that this thread holds it. BasicLockable and Lockable, so
// std::lock_guard, std::unique_lock and std::try_to_lock work as usual.
template <class Mutex>
class NamedLock {
 public:
  explicit NamedLock(std::string name) : name_(std::move(name)) {}
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // A recording that fails (no memory for the entry) leaves the mutex as
  // it found it: the caller's guard was never made and would not unlock it.
  void lock() {
    mutex_.lock();
    RecordOrUnlock();
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    RecordOrUnlock();
    return true;
  }
  void unlock() {
    Forget();
    mutex_.unlock();
  }
  const std::string& Name() const { return name_; }

 private:
  void RecordOrUnlock() {
    if constexpr (kDebugChecks) {
      try {
        detail::HeldLockNames().push_back(&name_);
      } catch (...) {
        mutex_.unlock();
        throw;
      }
    }
  }
  // The last entry of this lock: unique_locks may be released out of order.
  void Forget() {
    if constexpr (kDebugChecks) {
      auto& names = detail::HeldLockNames();
      const auto it = std::find(names.rbegin(), names.rend(), &name_);
      if (it != names.rend()) names.erase(std::next(it).base());
    }
  }

  std::string name_;
  Mutex mutex_;
};

using NamedMutex = NamedLock<std::mutex>;
using NamedRecursiveMutex = NamedLock<std::recursive_mutex>;

// The names of the NamedLocks this thread holds, outermost first; always
// empty in a Release build.
inline std::vector<std::string> HeldLocks() {
  std::vector<std::string> names;
  for (const std::string* name : detail::HeldLockNames()) names.push_back(*name);
  return names;
}

// Called by every dialog entry before its event loop runs: in Debug builds
// a held NamedLock breaks the rule, and the text names the dialog and the
// lock.
inline void CheckNoLockHeld(const char* dialog) {
  if constexpr (kDebugChecks) {
    const auto& names = detail::HeldLockNames();
    if (!names.empty()) [[unlikely]] {
      BreakRule(std::string("NoDialogUnderLock: ") + dialog + " would run its event loop while this thread holds " +
                *names.front());
    }
  }
}

}  // namespace kalvex
