// Waits of the Qt program tests and picture tools that keep the event loop
// running meanwhile, so timers fire and windows lay out and paint.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

namespace kalvex::testing {

// Processes events until pred holds or timeoutMs ran out.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Processes events for ms milliseconds.
inline void ProcessEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace kalvex::testing
