// The guard against guessing PINs: after five wrong PINs in a row for one
// employee, that employee's PIN checks ("login", "login_SWT" with ForcePIN,
// the old PIN of "chgpin") answer "wrong PIN" for 60 seconds without looking
// at the PIN. A right PIN clears the count. The counts live in memory only
// (a restart forgets them) under the guard's own mutex, so the modules that
// check PINs on their own threads share one count per employee.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace kalvex::selfdesk {

class WrongPinGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxWrongPins = 5;
  static constexpr std::chrono::seconds kLockTime{60};

  // True while the employee is locked out (the lock-out is traced).
  bool Locked(std::int32_t mitID);
  // Counts a wrong PIN; the fifth in a row starts the lock-out (traced).
  void Wrong(std::int32_t mitID);
  void Right(std::int32_t mitID);

  // Tests move the clock instead of waiting.
  void SetClock(std::function<Clock::time_point()> now);
  void Reset();

 private:
  struct Count {
    int wrong = 0;
    Clock::time_point lockedUntil{};
  };
  Clock::time_point Now() const { return now_ ? now_() : Clock::now(); }

  std::mutex mutex_;
  std::function<Clock::time_point()> now_;
  std::map<std::int32_t, Count> counts_;
};

// The one guard of the process.
WrongPinGuard& LoginPinGuard();

}  // namespace kalvex::selfdesk
