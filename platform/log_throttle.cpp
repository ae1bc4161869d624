/*
 * Throttles log lines by keeping a time and a count per key, and applies that to failures answered
 * only by a result. LogFailureByResult throws a broken rule on, then tells the process-wide hook,
 * and only then asks the throttle. A line let through is wrapped in the thread's innermost
 * FailureLineScope and ends with the held-back count. The throttle and the hook each have a mutex;
 * the scope chain is per thread and needs none.
 */
#include "platform/log_throttle.h"

#include <string>
#include <utility>

#include "platform/debug_check.h"
#include "platform/trace.h"

namespace kalvex {

std::optional<std::size_t> LogThrottle::Admit(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Clock::time_point now = now_ ? now_() : Clock::now();
  // A known key never empties the map, however full it is. Clearing also drops counts not yet
  // written.
  if (entries_.size() >= maxKeys_ && entries_.find(key) == entries_.end()) entries_.clear();
  const auto [it, fresh] = entries_.try_emplace(key, Entry{now, 0});
  if (fresh) return 0;
  Entry& entry = it->second;
  // last moves only when a line goes out: in a one-minute interval, calls at 0, 20, 40 and 60 s
  // answer 0, nullopt, nullopt and 2.
  if (now - entry.last < interval_) {
    ++entry.heldBack;
    return std::nullopt;
  }
  entry.last = now;
  return std::exchange(entry.heldBack, 0);
}

void LogThrottle::SetClock(std::function<Clock::time_point()> now) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = std::move(now);
}

void LogThrottle::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

namespace {

std::mutex keptFailureHookMutex;
std::function<void(const std::exception&)> keptFailureHook;

thread_local const FailureLineScope* currentLineScope = nullptr;

void TellKeptFailureHook(const std::exception& error) {
  std::function<void(const std::exception&)> hook;
  {
    // The hook runs from a copy, so it may itself call SetKeptFailureHook without a deadlock.
    std::lock_guard<std::mutex> lock(keptFailureHookMutex);
    hook = keptFailureHook;
  }
  if (!hook) return;
  // The caller keeps its failure and goes on by its result: a hook that
  // throws (a reconnect that cannot start its thread, memory) must not turn
  // that kept failure into one that ends the caller after all.
  try {
    hook(error);
  } catch (const std::exception& e) {
    Trace(std::string("Kept-failure hook failed: ") + e.what());
  } catch (...) {
    Trace("Kept-failure hook failed: unknown error");
  }
}

}  // namespace

FailureLineScope::FailureLineScope(std::string prefix, std::string suffix)
    : prefix_(std::move(prefix)), suffix_(std::move(suffix)), previous_(currentLineScope) {
  currentLineScope = this;
}

// Puts the outer scope back, so nested scopes must end in reverse order, on the thread that made
// them.
FailureLineScope::~FailureLineScope() { currentLineScope = previous_; }

void SetKeptFailureHook(std::function<void(const std::exception&)> hook) {
  std::lock_guard<std::mutex> lock(keptFailureHookMutex);
  keptFailureHook = std::move(hook);
}

void LogFailureByResult(std::string_view function, const std::exception& error) {
  if (const auto* rule = dynamic_cast<const RuleBroken*>(&error)) throw *rule;
  TellKeptFailureHook(error);
  const std::string name(function);
  const std::optional<std::size_t> heldBack = FailureByResultThrottle().Admit(name);
  if (!heldBack) return;
  std::string line = name + " failed: " + error.what();
  if (currentLineScope != nullptr) line = currentLineScope->prefix_ + line + currentLineScope->suffix_;
  if (*heldBack > 0) line += " (" + std::to_string(*heldBack) + " more in the last minute)";
  Trace(line);
}

LogThrottle& FailureByResultThrottle() {
  static LogThrottle throttle;
  return throttle;
}

}  // namespace kalvex
