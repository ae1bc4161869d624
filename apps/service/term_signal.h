// SIGTERM as a stop request. systemd stops a service with SIGTERM; the
// default action would end the process on the spot, without stopping the
// server or closing the databases. While a watcher lives, SIGTERM calls its
// callback instead, on the watcher's own thread (a signal handler may do
// next to nothing, so it only wakes that thread). The callback must hand the
// work to the thread that owns it, for example by queueing it on the main
// loop.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace kalvex {

class TermSignalWatcher {
 public:
  // Installs the handler; only one watcher may live at a time.
  explicit TermSignalWatcher(std::function<void()> onTerm);
  // Restores the previous handling of SIGTERM.
  ~TermSignalWatcher();

  TermSignalWatcher(const TermSignalWatcher&) = delete;
  TermSignalWatcher& operator=(const TermSignalWatcher&) = delete;

  // True once SIGTERM arrived.
  bool Signalled() const { return signalled_; }

 private:
  void Watch();

  std::function<void()> onTerm_;
  std::atomic<bool> signalled_{false};
  std::thread thread_;
};

}  // namespace kalvex
