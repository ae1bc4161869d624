/*
 * Runs one listener at a time for the remote server, beside a thread that sweeps expired sessions.
 * Bind makes the listener and ListenAfterBind runs it on the caller's thread; when it is lost,
 * both may be called again. Stop is final, since stopping_ stays set and Bind then refuses.
 * runMutex_ guards the listener and running_, sweepMutex_ the sweeper's stop flag.
 */
#include "platform/http/remote_server.h"

#include <sys/resource.h>

#include <csignal>

#include "platform/http/listener.h"
#include "platform/trace.h"

namespace kalvex::http {

std::size_t RaiseOpenFilesLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // With a soft limit of 1024 and a hard one of 4096 the answer is 4096, or 1024 when raising
    // fails.
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

RemoteServer::RemoteServer(ServerOptions options)
    : options_(std::move(options)),
      road_(options_.secureKey, sessions_, options_.sessionKeepAlive),
      openConnections_(std::make_shared<std::atomic<std::size_t>>(0)) {
  // A client that goes away while we write must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
}

RemoteServer::~RemoteServer() { Stop(); }

bool RemoteServer::IsTls() const { return !options_.tlsCertFile.empty() && !options_.tlsKeyFile.empty(); }

bool RemoteServer::Bind() {
  std::lock_guard<std::mutex> lock(runMutex_);
  if (stopping_ || running_) return false;
  RaiseOpenFilesLimit();
  listener_.reset();
  auto listener = std::make_unique<Listener>(options_, road_, openConnections_);
  std::string error;
  if (!listener->Bind(error)) {
    Trace("Cannot listen: " + error);
    return false;
  }
  boundPort_ = listener->Port();
  listener_ = std::move(listener);
  // A Bind after a lost listener finds the sweeper still running and keeps it.
  if (!sweeper_.joinable()) sweeper_ = std::thread([this] { SweepLoop(); });
  return true;
}

bool RemoteServer::ListenAfterBind() {
  Listener* listener = nullptr;
  {
    std::lock_guard<std::mutex> lock(runMutex_);
    // A stop that came first wins: the listener would otherwise wait for
    // connections forever.
    if (stopping_) return true;
    if (!listener_) return false;
    running_ = true;
    listener = listener_.get();
  }
  // Runs without runMutex_, so that Stop can get in; running_ keeps Bind and Stop from destroying
  // the listener meanwhile.
  const bool stoppedCleanly = listener->Run();
  std::lock_guard<std::mutex> lock(runMutex_);
  running_ = false;
  runEnded_.notify_all();
  return stopping_ || stoppedCleanly;
}

void RemoteServer::Stop() {
  std::unique_lock<std::mutex> lock(runMutex_);
  stopping_ = true;
  if (listener_) listener_->Stop();
  // The wait releases runMutex_, which ListenAfterBind needs to clear running_.
  runEnded_.wait(lock, [this] { return !running_; });
  listener_.reset();
  lock.unlock();
  StopSweeper();
}

std::size_t RemoteServer::WaitingCalls() {
  std::lock_guard<std::mutex> lock(runMutex_);
  return listener_ ? listener_->WaitingCalls() : 0;
}

std::size_t RemoteServer::IdleWorkers() {
  std::lock_guard<std::mutex> lock(runMutex_);
  return listener_ ? listener_->IdleWorkers() : 0;
}

std::size_t RemoteServer::TlsHandshakes() {
  std::lock_guard<std::mutex> lock(runMutex_);
  return listener_ ? listener_->TlsHandshakes() : 0;
}

void RemoteServer::StopSweeper() {
  {
    std::lock_guard<std::mutex> lock(sweepMutex_);
    sweepStop_ = true;
  }
  sweepWake_.notify_all();
  if (sweeper_.joinable()) sweeper_.join();
}

void RemoteServer::SweepLoop() {
  std::unique_lock<std::mutex> lock(sweepMutex_);
  while (!sweepStop_) {
    sweepWake_.wait_for(lock, options_.sweepInterval);
    if (sweepStop_) break;
    // Unlocked, so StopSweeper need not wait for a sweep to set the flag; a notify missed
    // meanwhile is caught by the loop's test.
    lock.unlock();
    sessions_.SweepExpired();
    lock.lock();
  }
  lock.unlock();
  sessions_.CloseAll();
}

}  // namespace kalvex::http
