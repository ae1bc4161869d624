// Lets at most one log line per key through in each interval (a minute by
// default) and counts the ones it holds back, so that a flood of the same
// failure (a client sending rubbish, a database server gone) shows in the
// log without a line for each event. Safe to use from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kalvex {

class LogThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // maxKeys bounds the memory for many keys (peers): beyond it the keys
  // are forgotten, which lets their next lines through early.
  explicit LogThrottle(Clock::duration interval = std::chrono::minutes(1), std::size_t maxKeys = 4096)
      : interval_(interval), maxKeys_(maxKeys) {}

  // nullopt: hold the line back. Otherwise write it; the value is the
  // number of lines of the key held back since the last one written.
  std::optional<std::size_t> Admit(const std::string& key);

  // Tests move the clock instead of waiting; an empty function restores
  // the steady clock.
  void SetClock(std::function<Clock::time_point()> now);
  void Reset();

 private:
  struct Entry {
    Clock::time_point last;
    std::size_t heldBack = 0;
  };

  const Clock::duration interval_;
  const std::size_t maxKeys_;
  std::mutex mutex_;
  std::function<Clock::time_point()> now_;
  std::map<std::string, Entry> entries_;
};

// For a function that reports a failure only by its result (false, RecNo
// 0, an empty list, a result code), as table access does: writes one trace
// line "<function> failed: <error>", at most one a minute per function, so
// that the failure is not swallowed without a word and a database gone
// away does not flood the log. Call it from the handler that caught
// `error`. A broken rule (RuleBroken, which only a test's RuleThrowScope
// lets reach a handler) is no failure to answer: it is thrown on.
void LogFailureByResult(std::string_view function, const std::exception& error);

// While alive, the lines LogFailureByResult writes on this thread name the
// work the thread does: "<prefix><function> failed: <error><suffix>".
// Selfdesk's workers name the remote function and its caller, so a kept
// failure deep in the model (a booking not stored) reads like the lines of
// a call that failed, without the model's functions passing either along.
class FailureLineScope {
 public:
  FailureLineScope(std::string prefix, std::string suffix);
  ~FailureLineScope();
  FailureLineScope(const FailureLineScope&) = delete;
  FailureLineScope& operator=(const FailureLineScope&) = delete;

 private:
  friend void LogFailureByResult(std::string_view function, const std::exception& error);
  std::string prefix_;
  std::string suffix_;
  const FailureLineScope* previous_;
};

// Sees every failure LogFailureByResult is told of, the ones whose line
// is held back too: a failure kept by its result is still the first news
// of a lost connection for a program that reconnects (Selfdesk), which
// would otherwise learn of it only from the next call that lets the loss
// through. One hook per process; empty removes it. Any thread: the hook
// runs on the thread that met the failure, outside any lock of this file.
// What it throws is written to the log and goes no further.
void SetKeptFailureHook(std::function<void(const std::exception&)> hook);

// The throttle of LogFailureByResult; tests reset it or move its clock.
LogThrottle& FailureByResultThrottle();

}  // namespace kalvex
