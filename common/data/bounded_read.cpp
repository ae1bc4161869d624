#include "common/data/bounded_read.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/log_throttle.h"
#include "platform/trace.h"

namespace kalvex {

// Shared with the read's thread, which may outlive the caller that started it.
struct BoundedRead::State {
  std::function<void()> read;
  mutable std::mutex mutex;
  std::condition_variable ended;
  std::uint64_t begun = 0;      // reads begun so far; the last one's number
  std::uint64_t completed = 0;  // the number of the last read that ended
  bool running = false;
  // When the read under way has taken its starter's bound.
  std::chrono::steady_clock::time_point overdueAt;
};

void TraceLateRead(const std::string& line) {
  static LogThrottle throttle;
  const std::optional<std::size_t> heldBack = throttle.Admit(line);
  if (!heldBack) return;
  Trace(*heldBack > 0 ? line + " (" + std::to_string(*heldBack) + " more in the last minute)" : line);
}

void BoundedRead::Start(const std::shared_ptr<State>& state, std::chrono::milliseconds bound) {
  state->running = true;
  state->overdueAt = std::chrono::steady_clock::now() + bound;
  const std::uint64_t number = ++state->begun;
  std::thread([state, number] {
    try {
      state->read();
    } catch (...) {
      // The read reports its own failures; the callers go on with what they had.
    }
    const std::lock_guard<std::mutex> lock(state->mutex);
    state->completed = number;
    state->running = false;
    state->ended.notify_all();
  }).detach();
}

BoundedRead::BoundedRead(std::function<void()> read) : state_(std::make_shared<State>()) {
  state_->read = std::move(read);
}

bool BoundedRead::Fresh(std::chrono::milliseconds bound) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + bound;
  std::unique_lock<std::mutex> lock(state_->mutex);
  // A read under way may have read the database before this call came.
  const std::uint64_t wanted = state_->begun + 1;
  while (state_->completed < wanted) {
    if (!state_->running) Start(state_, bound);
    // A read past its own bound hangs: callers go on at once instead of
    // each waiting the bound again behind it (calls queued in one module's
    // lane would otherwise add up a bound each).
    const Clock::time_point until = std::min(deadline, state_->overdueAt);
    if (Clock::now() >= until) return false;
    state_->ended.wait_until(lock, until);
  }
  return true;
}

bool BoundedRead::Busy() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->running;
}

}  // namespace kalvex
