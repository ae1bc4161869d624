// The running service: what happens between systemd's start and its SIGTERM.
#pragma once

#include <chrono>
#include <functional>

#include "apps/service/service_log.h"

namespace kalvex {

// What the program does at the service's events.
struct ServiceHooks {
  // Start: creates the main window hidden; its start timer then reads the
  // settings, connects and starts the server.
  std::function<void()> CreateMainWindow;
  // Runs the main loop until RequestStop ends it; answers its exit code.
  std::function<int()> RunMainLoop;
  // Called on the SIGTERM watcher's thread: makes RunMainLoop return.
  std::function<void()> RequestStop;
  // Stop, on the main thread after the loop: stops the server and disconnects.
  std::function<void()> StopMainWindow;
};

inline constexpr std::chrono::milliseconds kDebugWait{15000};

class TkalvexService {
 public:
  // debug: the switch DEBUG; sleep waits (injected, so tests do not wait).
  TkalvexService(const ServiceLog& log, bool debug, std::function<void(std::chrono::milliseconds)> sleep);

  // Start, execute until SIGTERM or until the loop ends by itself, stop.
  // Answers 0 after SIGTERM, else the loop's exit code. onStarted runs when
  // the start handler begins (the host's started flag).
  int Run(const ServiceHooks& hooks, const std::function<void()>& onStarted);

  // The service's own log lines (the file only).
  void Log(const std::string& text) const { log_.Log(text); }

 private:
  void ServiceStartHandler(const ServiceHooks& hooks, const std::function<void()>& onStarted);
  int ServiceExecuteHandler(const ServiceHooks& hooks);
  void ServiceStopHandler(const ServiceHooks& hooks);
  void DebugWait();

  const ServiceLog& log_;
  bool debug_;
  std::function<void(std::chrono::milliseconds)> sleep_;
};

}  // namespace kalvex
