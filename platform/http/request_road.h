// What happens to a request once it has arrived whole and well-formed: the
// checks that refuse it before any module, the reading of the body into
// the declared parameters and the touch of its session (on the I/O thread,
// costing no worker), then on a worker the handler and the answer's text.
// Knows nothing of sockets; the connection hands it the few header values
// it needs.
//
// Refused with "Status 400: Bad Request" and the connection closed, as soon
// as the header is whole (before the body is read or takes a share of the
// body budget):
//   - a method other than POST, a target other than /<module>/<function>,
//     an unknown module or function;
//   - a missing or wrong key (compared in constant time);
//   - on a server without key, a request that a browser page sent: one with
//     an Origin header or a Sec-Fetch-Site other than "none". Any web page
//     could otherwise book for anyone on the plant's network. With a key
//     nothing more is needed: a page cannot add Authorization to another
//     site's request without a preflight, which this server never grants.
// Refused the same way, after the body is read: a body any string of which
// (a key or a value, at any depth) holds U+0000. PostgreSQL text cannot
// hold it and libpq would end the string there, so "1271\u0000zzz" would
// mean 1271 on one engine and itself on the other.
// Answered "503 Service Unavailable" with Retry-After, the connection kept
// but not read again before that time is up (Connection::Rest): a call
// whose peer address has the most calls allowed waiting for a handler
// already (connection_table.h).
// Answered with 400 and {"Error": "..."} in English: a body that is not a
// JSON object (a number JSON cannot hold included), a missing parameter or
// one of the wrong type. A handler's exception gives 500 and
// "Status 500: Internal Server Error"; its text goes to the log only, in a
// line naming the function and the peer, unless the handler has logged the
// failure itself (CallContext::FailureLogged).
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/remote_module.h"
#include "platform/http/session_registry.h"
#include "platform/log_throttle.h"

namespace kalvex::http {

inline constexpr const char* kBadRequestBody = "Status 400: Bad Request";
inline constexpr const char* kInternalErrorBody = "Status 500: Internal Server Error";
inline constexpr const char* kBusyBody = "Status 503: Service Unavailable";
// What a call refused for its address's many waiting calls is told to wait.
inline constexpr int kBusyRetrySeconds = 2;

// The parts of a request the road looks at.
struct RoadRequest {
  std::string method;
  std::string target;
  std::string authorization;
  bool hasOrigin = false;
  std::optional<std::string> secFetchSite;
  std::string sessionId;
  std::string body;
  std::string peer;  // "address:port", for the log
};

// A call that passed the checks: its module and function, and once its
// body is checked, its parameters.
struct AdmittedCall {
  RemoteModule* module = nullptr;
  const RemoteFunction* function = nullptr;
  std::string name;  // "/module/function", for the log
  Json params;
  // The session's ID when TouchSession has taken care of it already.
  std::optional<std::string> sessionId;
};

struct RoadAnswer {
  int status = 200;
  std::string_view contentType = "application/json";  // a literal
  std::string body;
  std::string sessionId;  // empty: no session header in the answer
  bool close = false;     // the connection ends after this answer
  int retryAfterSeconds = 0;  // 0: no Retry-After header
};

// A call whose handler has run, its answer's text not yet written.
struct RanCall {
  RoadAnswer answer;
  std::optional<CallResult> result;  // none: the answer is whole (a 500)
  std::string name;                  // "/module/function", for the log
  std::string peer;                  // the caller, for the log
};

// The fixed refusal: 400, the one body, the connection closed.
RoadAnswer BadRequestAnswer();
// A call refused because its address has too many calls waiting already:
// 503 with Retry-After, the connection kept. The remote functions know no
// busy answer; this one is the road's, for a flood from one address.
RoadAnswer BusyAnswer();

// Writes one line per peer and minute at most, so that a client sending
// rubbish cannot fill the log.
class RefusalLog {
 public:
  void Refused(const std::string& peer, std::string_view why);

 private:
  LogThrottle throttle_;
};

// What a connection tells the connection hook: that it saw its client leave
// (end of stream or a reset, on its I/O thread), or that it is gone (off the
// connection table, its socket closed; from whichever thread let it go).
enum class ConnectionEvent { PeerLeft, Gone };

class RequestRoad {
 public:
  RequestRoad(std::string secureKey, SessionRegistry& sessions, std::chrono::seconds sessionKeepAlive)
      : secureKey_(std::move(secureKey)), sessions_(sessions), sessionKeepAlive_(sessionKeepAlive) {}

  void AddModule(RemoteModule& module) { modules_.push_back(&module); }
  void SetExceptionHook(std::function<void(const std::exception&)> hook) { exceptionHook_ = std::move(hook); }
  // Set before the server binds; called from the I/O threads.
  void SetConnectionHook(std::function<void(ConnectionEvent)> hook) { connectionHook_ = std::move(hook); }
  void ConnectionChanged(ConnectionEvent event) const {
    if (connectionHook_) connectionHook_(event);
  }

  // The checks before any module; nullopt: refuse (logged here).
  std::optional<AdmittedCall> Admit(const RoadRequest& request);
  // Reads the body into the call's declared parameters; otherwise answers
  // the 400 that says why. Costs no worker (and keeps the work off a
  // module's lane): a body is at most the request limit.
  std::optional<RoadAnswer> CheckBody(AdmittedCall& call, const RoadRequest& request);
  // Restarts the keep-alive of the request's session (or issues an ID)
  // before the call waits for its module, so that the module's lane does
  // not spend its serial time on the registry. A call then dropped unrun
  // (its client went away) has still touched its session, as a call that
  // ran would have. A failure leaves it to Execute, which answers it.
  void TouchSession(AdmittedCall& call, const RoadRequest& request);
  // Runs an admitted, checked call on the calling (worker) thread. The
  // call keeps its parameters, for the caller to let go where it likes.
  RoadAnswer Run(AdmittedCall& call, const RoadRequest& request) { return Finish(Execute(call, request)); }

  // A request the connection refused itself (malformed, too large).
  void LogRefusal(const std::string& peer, std::string_view why) { refusals_.Refused(peer, why); }
  // A call answered BusyAnswer: one line a minute per address, with the
  // count held back.
  void LogBusy(const std::string& address, const std::string& peer, std::size_t waiting);

 private:
  std::string secureKey_;
  SessionRegistry& sessions_;
  std::chrono::seconds sessionKeepAlive_;
  std::vector<RemoteModule*> modules_;
  std::function<void(const std::exception&)> exceptionHook_;
  std::function<void(ConnectionEvent)> connectionHook_;
  RefusalLog refusals_;
  LogThrottle busy_;     // calls refused for their address's waiting ones
  LogThrottle repairs_;  // answers with invalid UTF-8, by function

  std::chrono::seconds SessionLive(const RemoteModule& module) const;
  // Run's two halves, each answering 500 for what fails in it: Execute runs
  // the handler, Finish writes the answer's text.
  RanCall Execute(AdmittedCall& call, const RoadRequest& request);
  RoadAnswer Finish(RanCall ran);
  // Logs a call that ended in an exception and tells the hook; the caller
  // answers the 500.
  void Failed(const RanCall& ran, const std::exception& e, bool logged);
};

// The answer's text; bytes that are not valid UTF-8 are replaced by U+FFFD,
// so that one bad row written by another program does not turn a whole list
// into an error. A line naming the function goes to the log, through
// repairs at most once a minute per function with the count held back: the
// row is read again by every call.
std::string DumpAnswer(const CallResult& result, const std::string& function, LogThrottle& repairs);

// Whether any string of the value, a key or a value at any depth, holds
// U+0000.
bool HoldsNul(const Json& value);

}  // namespace kalvex::http
