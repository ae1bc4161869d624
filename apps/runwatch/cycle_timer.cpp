#include "apps/runwatch/cycle_timer.h"

#include <limits>

namespace kalvex::runwatch {

CycleTimer::CycleTimer(std::function<void()> onTimeout) {
  QObject::connect(&timer_, &QTimer::timeout, std::move(onTimeout));
}

void CycleTimer::SetIntervalMs(std::int64_t ms) {
  intervalMs_ = ms;
  Apply();
}

void CycleTimer::SetOn(bool on) {
  on_ = on;
  Apply();
}

void CycleTimer::Apply() {
  if (!on_ || intervalMs_ <= 0) {
    timer_.stop();
    return;
  }
  const std::int64_t capped = std::min<std::int64_t>(intervalMs_, std::numeric_limits<int>::max());
  // start() restarts the count, as switching the timer off and on does.
  timer_.start(static_cast<int>(capped));
}

}  // namespace kalvex::runwatch
