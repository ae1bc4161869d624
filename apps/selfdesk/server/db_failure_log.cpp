#include "apps/selfdesk/server/db_failure_log.h"

#include <optional>
#include <utility>

#include "common/base/event_log.h"
#include "platform/db/db_error.h"
#include "platform/log_throttle.h"
#include "platform/trace.h"

namespace kalvex::selfdesk {
namespace {

thread_local std::string currentFunction;

// Sets the thread's function for the life of a call.
class FunctionScope {
 public:
  explicit FunctionScope(const std::string& name) : previous_(std::exchange(currentFunction, name)) {}
  ~FunctionScope() { currentFunction = std::move(previous_); }
  FunctionScope(const FunctionScope&) = delete;
  FunctionScope& operator=(const FunctionScope&) = delete;

 private:
  std::string previous_;
};

std::string LineOf(DbFailureKind kind, const std::string& function, const std::string& error,
                   std::string_view peer) {
  const std::string name = function.empty() ? std::string("a call") : "\"" + function + "\"";
  if (kind == DbFailureKind::NoRequestDatabase) return "Selfdesk: " + name + " got no request database: " + error;
  std::string line = "Selfdesk: " + name + " ended by a database error: " + error;
  if (!peer.empty()) line += " (called from " + std::string(peer) + ")";
  return line;
}

}  // namespace

bool DbFailureLog::Report(DbFailureKind kind, const std::string& function, const std::string& error,
                          std::string_view peer) {
  const std::optional<std::size_t> heldBack =
      throttle_.Admit(kind == DbFailureKind::NoRequestDatabase ? "no request database" : "call failed");
  if (!heldBack) return false;
  std::string line = LineOf(kind, function, error, peer);
  // Held back since this kind's last line, which may be minutes ago.
  if (*heldBack > 0) line += " (" + std::to_string(*heldBack) + " more of this kind since the last line)";
  Trace(line);
  WriteEventLog(line);
  return true;
}

DbFailureLog& DatabaseFailureLog() {
  static DbFailureLog log;
  return log;
}

const std::string& CurrentRemoteFunction() { return currentFunction; }

void AddLoggedFunction(http::RemoteModule& module, http::RemoteFunction function) {
  http::RemoteHandler handler = std::move(function.handler);
  std::string name = function.name;
  function.handler = [handler = std::move(handler), name = std::move(name)](http::CallContext& call) {
    FunctionScope scope(name);
    // A failure a site keeps (a booking not stored) reads like the line of
    // a call that failed: the function and its caller around the layer's error.
    const FailureLineScope lines("Selfdesk: \"" + name + "\": ",
                                 call.peer.empty() ? std::string() : " (called from " + std::string(call.peer) + ")");
    try {
      handler(call);
    } catch (const db::DbError& e) {
      DatabaseFailureLog().Report(DbFailureKind::CallFailed, name, e.what(), call.peer);
      call.FailureLogged();
      throw;
    }
  };
  // Every remote function of Selfdesk holds its module's lock while it
  // works (RequestScope), so the road queues its calls in the module's lane
  // rather than letting each wait on the lock with a worker of its own.
  function.holdsModuleLock = true;
  module.AddFunction(std::move(function));
}

}  // namespace kalvex::selfdesk
