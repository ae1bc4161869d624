// A timer whose interval comes in 64-bit milliseconds: an interval of 0 or
// below never fires (a 0-ms QTimer would fire on every pass of the event
// loop), one beyond what QTimer takes is capped. "On" is the timer's state
// as the window shows it, also when such an interval keeps it from firing.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>

namespace kalvex::runwatch {

class CycleTimer {
 public:
  explicit CycleTimer(std::function<void()> onTimeout);

  void SetIntervalMs(std::int64_t ms);
  std::int64_t IntervalMs() const { return intervalMs_; }
  void SetOn(bool on);
  bool On() const { return on_; }
  // Whether it will fire (on, with a positive interval).
  bool Firing() const { return timer_.isActive(); }
  // The interval the underlying timer runs with.
  int QtInterval() const { return timer_.interval(); }

 private:
  void Apply();

  QTimer timer_;
  std::int64_t intervalMs_ = 0;
  bool on_ = false;
};

}  // namespace kalvex::runwatch
