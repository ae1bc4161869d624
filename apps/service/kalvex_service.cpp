#include "apps/service/kalvex_service.h"

#include <exception>
#include <optional>

#include "apps/service/term_signal.h"

namespace kalvex {

TkalvexService::TkalvexService(const ServiceLog& log, bool debug,
                               std::function<void(std::chrono::milliseconds)> sleep)
    : log_(log), debug_(debug), sleep_(std::move(sleep)) {}

int TkalvexService::Run(const ServiceHooks& hooks, const std::function<void()>& onStarted) {
  // Watching before the start, so a SIGTERM during the start (or the debug
  // wait) still ends the loop as soon as it runs. Without a way to end the
  // loop SIGTERM keeps its default and ends the process: better than a
  // service that no stop reaches.
  std::optional<TermSignalWatcher> watcher;
  if (hooks.RequestStop) watcher.emplace(hooks.RequestStop);
  ServiceStartHandler(hooks, onStarted);
  // A SIGTERM before the window was there found nothing to end: the loop
  // would wait for a stop that never comes.
  const int loopExit = watcher && watcher->Signalled() ? 0 : ServiceExecuteHandler(hooks);
  ServiceStopHandler(hooks);
  return watcher && watcher->Signalled() ? 0 : loopExit;
}

void TkalvexService::ServiceStartHandler(const ServiceHooks& hooks, const std::function<void()>& onStarted) {
  Log("Start service");
  if (onStarted) onStarted();
  if (debug_) DebugWait();
  if (hooks.CreateMainWindow) hooks.CreateMainWindow();
  Log("started");
}

int TkalvexService::ServiceExecuteHandler(const ServiceHooks& hooks) {
  if (!hooks.RunMainLoop) return 0;
  try {
    return hooks.RunMainLoop();
  } catch (const std::exception& e) {
    // The service's loop ends on an error with its line; the stop handler runs all the same.
    Log(e.what());
    return 1;
  }
}

void TkalvexService::ServiceStopHandler(const ServiceHooks& hooks) {
  if (hooks.StopMainWindow) hooks.StopMainWindow();
  Log("Stopped");
}

void TkalvexService::DebugWait() {
  if (sleep_) sleep_(kDebugWait);
}

}  // namespace kalvex
