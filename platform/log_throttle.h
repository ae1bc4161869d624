// Lets at most one log line per key through in each interval (a minute by
// default) and counts the ones it holds back, so that a flood of the same
// failure (a client sending rubbish, a database server gone) shows in the
// log without a line for each event. Safe to use from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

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

}  // namespace kalvex
