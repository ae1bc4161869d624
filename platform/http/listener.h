// The I/O side of the remote server: the listening socket, the I/O threads
// that run every connection, and the worker pool of the handlers. One
// object per Bind; a lost listener is replaced by a fresh one.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/http/remote_server.h"

namespace kalvex::http {

class Listener {
 public:
  Listener(const ServerOptions& options, RequestRoad& road, std::shared_ptr<std::atomic<std::size_t>> open);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // False (and why in error) when the TLS files or the address fail.
  bool Bind(std::string& error);
  int Port() const { return port_; }
  // Runs the I/O threads (the caller's among them) until Stop or a lost
  // listener; true after Stop.
  bool Run();
  // From any thread: stops accepting, waits for the running handlers and
  // ends the I/O threads. The connections close when the object goes.
  void Stop();
  // The calls handed to the workers and not yet taken up.
  std::size_t WaitingCalls();
  std::size_t IdleWorkers();
  std::size_t TlsHandshakes();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace kalvex::http
