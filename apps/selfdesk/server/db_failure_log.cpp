#include "apps/selfdesk/server/db_failure_log.h"

#include <utility>

#include "platform/db/db_error.h"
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

std::string LineOf(DbFailureKind kind, const std::string& function, const std::string& error) {
  const std::string name = function.empty() ? std::string("a call") : "\"" + function + "\"";
  if (kind == DbFailureKind::NoRequestDatabase) return "Selfdesk: " + name + " got no request database: " + error;
  return "Selfdesk: " + name + " ended by a database error: " + error;
}

}  // namespace

bool DbFailureLog::Report(DbFailureKind kind, const std::string& function, const std::string& error) {
  std::string line = LineOf(kind, function, error);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Kind& k = kinds_[static_cast<int>(kind)];
    const Clock::time_point now = Now();
    if (k.traced && now - k.last < kInterval) {
      ++k.leftOut;
      return false;
    }
    if (k.leftOut > 0) line += " (" + std::to_string(k.leftOut) + " more of this kind in the last minute)";
    k.traced = true;
    k.last = now;
    k.leftOut = 0;
  }
  Trace(line);
  return true;
}

void DbFailureLog::SetClock(std::function<Clock::time_point()> now) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = std::move(now);
}

void DbFailureLog::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Kind& k : kinds_) k = Kind{};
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
    try {
      handler(call);
    } catch (const db::DbError& e) {
      DatabaseFailureLog().Report(DbFailureKind::CallFailed, name, e.what());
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
