/*
 * Counts wrong PINs per employee and refuses further checks for a while once the limit is reached.
 * Callers ask Locked first, then report the outcome through Wrong or Right. Each method holds the
 * mutex for its whole body, so none may call another.
 */
#include "apps/selfdesk/server/wrong_pin_guard.h"

#include <string>

#include "platform/trace.h"

namespace kalvex::selfdesk {

bool WrongPinGuard::Locked(std::int32_t mitID) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = counts_.find(mitID);
  if (it == counts_.end() || it->second.wrong < kMaxWrongPins) return false;
  // The end itself is free: locked at second 100, second 159 is refused and second 160 passes.
  if (Now() >= it->second.lockedUntil) {
    // The lock-out is over: the next wrong PIN starts a new count.
    counts_.erase(it);
    return false;
  }
  Trace("Selfdesk: PIN check of employee " + std::to_string(mitID) + " refused, locked after " +
        std::to_string(kMaxWrongPins) + " wrong PINs");
  return true;
}

void WrongPinGuard::Wrong(std::int32_t mitID) {
  std::lock_guard<std::mutex> lock(mutex_);
  Count& count = counts_[mitID];
  if (++count.wrong < kMaxWrongPins) return;
  // Held at the limit, so another wrong PIN during the lock-out restarts the full 60 seconds.
  count.wrong = kMaxWrongPins;
  count.lockedUntil = Now() + kLockTime;
  Trace("Selfdesk: employee " + std::to_string(mitID) + " locked out for " + std::to_string(kLockTime.count()) +
        " s after " + std::to_string(kMaxWrongPins) + " wrong PINs");
}

void WrongPinGuard::Right(std::int32_t mitID) {
  std::lock_guard<std::mutex> lock(mutex_);
  counts_.erase(mitID);
}

void WrongPinGuard::SetClock(std::function<Clock::time_point()> now) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = std::move(now);
}

void WrongPinGuard::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  counts_.clear();
}

WrongPinGuard& LoginPinGuard() {
  static WrongPinGuard guard;
  return guard;
}

}  // namespace kalvex::selfdesk
