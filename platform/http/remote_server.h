// The road of a remote-function call over HTTP/1.1 (Boost.Beast on Asio).
//
//   POST /<module>/<function>            (e.g. /common/login)
//   Authorization: Bearer <secure key>
//   X-Kalvex-Session: <ID>               (optional; the answer names it)
//   {"PNr": "1001", ...}
//
// A few I/O threads accept, read and write every connection asynchronously,
// so an open, idle or slow connection costs a socket and a small buffer, not
// a thread. A request that has arrived whole goes to a bounded pool of
// handler slots (request_road.h says what is checked and answered); a
// request waiting for a slot holds no thread. Worker threads run the
// handlers, and so does the I/O thread that read a call when its module is
// idle and a slot is free, which saves waking a worker; one I/O thread more
// than configured runs for that, so the configured number always serve the
// sockets.
//
// Reading is strict HTTP/1.1 (Beast's parser) with the limits enforced as
// the bytes arrive: the request line and headers at most maxHeaderBytes
// together, the body at most maxRequestBytes. Conflicting lengths, a length
// beside chunked, a bad chunk and every other malformed request get 400
// "Status 400: Bad Request" and the connection is closed; nothing reaches a
// module. A request must arrive whole within readTimeoutSeconds of its
// first byte (of the connect for the first one), its body within
// bodyBaseSeconds and a second per bodyBytesPerSecond announced after its
// header, and a TLS handshake within tlsHandshakeSeconds of the connect;
// one that does not is never executed and its connection is closed. The
// bodies being received hold at most bodyBudgetBytes together
// (body_budget.h): beyond it, reading bodies pauses until one is whole. An idle keep-alive connection is
// closed after keepAliveIdleSeconds. Pipelined requests are answered in
// order, one at a time. A request's header is checked (method, target,
// key, module and function: request_road.h) as soon as it is whole, before
// its body is read or takes any of the budget, so a request that will be
// refused costs none.
//
// Late work is not done: a request whose client closed the connection
// before a worker took it up is dropped unexecuted. A client that
// half-closes its side after a complete request looks the same on the wire
// and is dropped too.
//
// At most maxConnections are open at once, at most maxConnectionsPerAddress
// of them from one peer address (connection_table.h): a client with
// thousands of slow sockets cannot shut the others out. A full server makes
// room by closing its oldest connection still receiving a request (header
// or body) that has not been handed to a worker; when every one is inside a
// call, and for an address beyond its
// share, the new connection is accepted and closed at once rather than
// queued into silence (the address's refusal logged like the others). Bind
// raises the process's open-files limit to its hard limit. One peer address
// may have at most maxWaitingCallsPerAddress calls waiting for a handler;
// its next call is answered "503 Service Unavailable" with Retry-After at
// once, logged once a minute per address, and that connection is not read
// again before the Retry-After is up.
//
// HTTPS (both TLS files set): TLS 1.2 and 1.3 only, forward-secret suites
// only. At most maxHandshakes connections are in their handshake at once,
// maxHandshakesPerAddress from one address; beyond, the oldest handshake
// is closed (handshake_line.h).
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
#include "platform/http/request_road.h"
#include "platform/http/session_registry.h"

namespace kalvex::http {

// One address may be a whole plant: the terminals behind a gateway (NAT)
// or a proxy that ends HTTPS share it. 256 terminals calling at the same
// moment (a shift bell), with web clients beside and connections still
// closing, fit in both bounds. A connection carries one call at a time, so
// with the waiting bound as high as the connections' the default never
// answers 503: a module's lane serves its waiting addresses in turn, and
// one address's pile no longer holds the others back, so the bounds are
// there for memory only.
inline constexpr std::size_t kDefaultMaxConnectionsPerAddress = 1024;
inline constexpr std::size_t kDefaultMaxWaitingCallsPerAddress = 1024;

struct ServerOptions {
  std::string address;  // empty: all interfaces
  int port = 80;        // 0: a free port (BoundPort tells which)
  std::string secureKey;
  std::string tlsCertFile;  // both files set: HTTPS
  std::string tlsKeyFile;
  std::size_t maxRequestBytes = 128000;
  std::size_t maxHeaderBytes = 16000;
  std::size_t maxConnections = 10000;
  // Enough for the terminals and web clients of a plant; more where many
  // come through one gateway or proxy (Selfdesk.INI).
  std::size_t maxConnectionsPerAddress = kDefaultMaxConnectionsPerAddress;
  // Calls of one peer address handed on and waiting for a handler; the
  // next one is answered 503 at once. A terminal or client has one call
  // under way at a time, so this counts clients as the bound above does
  // (Selfdesk.INI). 0: not bounded.
  std::size_t maxWaitingCallsPerAddress = kDefaultMaxWaitingCallsPerAddress;
  // Serving the sockets at every moment; one more runs, as the I/O thread
  // that may run a call itself (see above).
  std::size_t ioThreads = 4;
  // Calls of one module run one after the other, so more workers than a
  // few per module only wait on the module locks.
  std::size_t workerThreads = 16;
  int keepAliveIdleSeconds = 5;
  int readTimeoutSeconds = 60;
  // A body announced in the header must follow within its own deadline,
  // which never runs past the request's: a client trickling a small body
  // holds its connection seconds, not a minute (chunked: as for the
  // largest body).
  int bodyBaseSeconds = 5;
  std::size_t bodyBytesPerSecond = 16 * 1024;
  // The TLS handshake, counted from the connect, inside the request's
  // deadline; the TLS state is made only when the client's first bytes
  // arrive.
  int tlsHandshakeSeconds = 10;
  // Connections in their TLS handshake at once, in total and from one peer
  // address; beyond, the oldest handshake is closed (handshake_line.h).
  std::size_t maxHandshakes = 500;
  std::size_t maxHandshakesPerAddress = 128;
  // What the bodies being received may hold together (body_budget.h).
  std::size_t bodyBudgetBytes = 256u * 1024 * 1024;
  std::chrono::seconds sessionKeepAlive{60};
  std::chrono::milliseconds sweepInterval{1000};
};

// Raises the open-files soft limit of the process to its hard limit; answers
// the soft limit in force afterwards.
std::size_t RaiseOpenFilesLimit();

class Listener;

class RemoteServer {
 public:
  explicit RemoteServer(ServerOptions options);
  ~RemoteServer();
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  const ServerOptions& Options() const { return options_; }
  bool IsTls() const;

  // Modules live longer than the server; add them before Bind.
  void AddModule(RemoteModule& module) { road_.AddModule(module); }
  void SetSessionCloseHook(SessionRegistry::CloseHook hook) { sessions_.SetCloseHook(std::move(hook)); }
  // Called (on the worker) with every exception that left a handler.
  void SetExceptionHook(std::function<void(const std::exception&)> hook) { road_.SetExceptionHook(std::move(hook)); }
  // Called on every connection that sees its client leave or goes (see
  // ConnectionEvent): a probe for tests and watchers. Set before Bind.
  void SetConnectionHook(std::function<void(ConnectionEvent)> hook) { road_.SetConnectionHook(std::move(hook)); }

  // Binds the listening socket; false when that fails (port taken, TLS
  // files not loadable). Starts the session sweeper on first success.
  bool Bind();
  // Serves connections until Stop; answers when the listener ends. False
  // when it ended without Stop (the listener was lost); Bind may follow.
  bool ListenAfterBind();
  // Ends listening, closes the open connections and waits for the running
  // handlers.
  void Stop();
  bool Stopping() const { return stopping_; }
  int BoundPort() const { return boundPort_; }

  std::size_t OpenConnections() const { return *openConnections_; }
  // The calls read whole and waiting for a handler slot.
  std::size_t WaitingCalls();
  // The workers waiting for a call: a test that needs the pool settled
  // (every worker started and idle) waits for this, not for a time.
  std::size_t IdleWorkers();
  // The connections in their TLS handshake.
  std::size_t TlsHandshakes();
  std::size_t SessionCount() const { return sessions_.Count(); }
  SessionRegistry& Sessions() { return sessions_; }

 private:
  void SweepLoop();
  void StopSweeper();

  ServerOptions options_;
  SessionRegistry sessions_;
  RequestRoad road_;
  std::shared_ptr<std::atomic<std::size_t>> openConnections_;
  std::unique_ptr<Listener> listener_;
  std::atomic<bool> stopping_{false};
  // Orders Stop against the start and end of ListenAfterBind.
  std::mutex runMutex_;
  std::condition_variable runEnded_;
  bool running_ = false;
  int boundPort_ = 0;

  std::mutex sweepMutex_;
  std::condition_variable sweepWake_;
  bool sweepStop_ = false;
  std::thread sweeper_;
};

}  // namespace kalvex::http
