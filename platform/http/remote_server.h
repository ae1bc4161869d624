// The road of a remote-function call over cpp-httplib.
//
//   POST /<module>/<function>            (e.g. /common/login)
//   Authorization: Bearer <secure key>
//   X-Kalvex-Session: <ID>               (optional; the answer names it)
//   {"PNr": "1001", ...}
//
// Refused, with 400, the body "Status 400: Bad Request" and
// "Connection: close", before any handler runs:
//   - a method other than POST, an unknown module or function;
//   - a missing or wrong key (compared in constant time; an empty key in the
//     options lets every caller in);
//   - a Content-Length above maxRequestBytes (refused before the body is
//     read; a chunked body is cut at that size);
//   - a request line and headers above maxHeaderBytes together, and any
//     line that cpp-httplib itself refuses (its 413, 414 and 8192-byte line
//     limit become the same answer).
// A body that is not a JSON object, a missing required parameter or one of
// the wrong type gets 400 with {"Error": "..."} in English, naming the
// parameter. An exception out of a handler gives 500 and the body
// "Status 500: Internal Server Error", a trace line and the exception hook.
//
// Workers: cpp-httplib ties a worker thread to each open connection, so the
// pool has at least minWorkers; an idle keep-alive connection is closed
// after keepAliveIdleSeconds, a stalled read after readTimeoutSeconds.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/remote_module.h"
#include "platform/http/session_registry.h"

namespace httplib {
class Server;
}

namespace kalvex::http {

inline constexpr const char* kBadRequestBody = "Status 400: Bad Request";
inline constexpr const char* kInternalErrorBody = "Status 500: Internal Server Error";

struct ServerOptions {
  std::string address;  // empty: all interfaces
  int port = 80;        // 0: a free port (BoundPort tells which)
  std::string secureKey;
  std::string tlsCertFile;  // both files set: HTTPS
  std::string tlsKeyFile;
  std::size_t maxRequestBytes = 128000;
  std::size_t maxHeaderBytes = 16000;
  std::size_t minWorkers = 128;
  int keepAliveIdleSeconds = 5;
  int readTimeoutSeconds = 60;
  std::chrono::seconds sessionKeepAlive{60};
  std::chrono::milliseconds sweepInterval{1000};
};

class RemoteServer {
 public:
  explicit RemoteServer(ServerOptions options);
  ~RemoteServer();
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  const ServerOptions& Options() const { return options_; }
  bool IsTls() const;

  // Modules live longer than the server; add them before Bind.
  void AddModule(RemoteModule& module);
  void SetSessionCloseHook(SessionRegistry::CloseHook hook) { sessions_.SetCloseHook(std::move(hook)); }
  // Called (on the worker) with every exception that left a handler.
  void SetExceptionHook(std::function<void(const std::exception&)> hook) { exceptionHook_ = std::move(hook); }

  // Binds the listening socket; false when that fails (port taken, TLS
  // files not loadable). Starts the session sweeper on first success.
  bool Bind();
  // Accepts connections until Stop; answers when the listener ends.
  // False when it ended without Stop (the listener was lost).
  bool ListenAfterBind();
  // Ends listening and closes the open connections' workers.
  void Stop();
  bool Stopping() const { return stopping_; }
  int BoundPort() const { return boundPort_; }

  std::size_t OpenConnections() const { return *openConnections_; }
  std::size_t SessionCount() const { return sessions_.Count(); }
  SessionRegistry& Sessions() { return sessions_; }

 private:
  void MakeServer();
  void Route();
  void SweepLoop();

  ServerOptions options_;
  std::unique_ptr<httplib::Server> server_;
  std::vector<RemoteModule*> modules_;
  SessionRegistry sessions_;
  std::function<void(const std::exception&)> exceptionHook_;
  std::shared_ptr<std::atomic<std::size_t>> openConnections_;
  std::atomic<bool> stopping_{false};
  // Set while a thread is inside ListenAfterBind, so that Stop can wait for
  // the listener to take its stop.
  std::atomic<bool> listening_{false};
  int boundPort_ = 0;

  std::mutex sweepMutex_;
  std::condition_variable sweepWake_;
  bool sweepStop_ = false;
  std::thread sweeper_;
};

}  // namespace kalvex::http
