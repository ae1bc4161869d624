// A remote module: a path ("/common") with its functions, each with its
// declared parameters and its handler, and the one lock that the module's
// handlers hold while they work (so the calls of one module run one after
// the other while different modules run side by side).
//
// The road (remote_server.h) checks the parameters before it calls a
// handler; the handler takes the module's lock itself (the server's request
// scope does), so a refused call never waits for it. A function that says
// so in its registration (holdsModuleLock) is queued in the module's lane
// instead, so that its call reaches the lock when it is free.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/held_locks.h"
#include "platform/http/remote_values.h"

namespace kalvex::http {

class RemoteModule;

// What a handler gets: the checked parameters, the answer to fill, the
// caller's session and its module. A handler that registers something
// under the session ID calls KeepSession, so that the session is stored and
// its close hook runs when it ends; other calls cost no stored session.
struct CallContext {
  CallContext(const CallParams& params, CallResult& result, const std::string& sessionId, RemoteModule& module,
              std::string_view peer = {})
      : params(params), result(result), sessionId(sessionId), module(module), peer(peer) {}

  const CallParams& params;
  CallResult& result;
  const std::string& sessionId;
  RemoteModule& module;
  std::string_view peer;  // "address:port" of the caller, for the log
  bool sessionKept = false;
  bool failureLogged = false;

  void KeepSession() { sessionKept = true; }
  // The exception that is about to leave the handler has been logged by
  // it; the server answers 500 without a line of its own.
  void FailureLogged() { failureLogged = true; }
};

using RemoteHandler = std::function<void(CallContext&)>;
// Tests the checked parameters together, as their types alone cannot:
// nullopt when they are fit, otherwise an English message naming the
// parameter, answered as one of the wrong type is.
using ParamsCheck = std::function<std::optional<std::string>(const CallParams&)>;

struct RemoteFunction {
  std::string name;
  std::vector<ParamSpec> params;
  RemoteHandler handler;
  // The handler holds its module's lock for its work. The road then runs
  // the module's such calls one after the other on one worker (the
  // module's lane) rather than letting each wait on the lock with a worker
  // of its own; the handler still takes the lock, which is then free.
  bool holdsModuleLock = false;
  // Runs after the types were checked, before the call waits for a
  // handler; none: the types are all.
  ParamsCheck checkParams = nullptr;
};

class RemoteModule {
 public:
  // autoSessionsLive: the keep-alive time in seconds that this module gives
  // the sessions it opens; 0 leaves the server's default.
  explicit RemoteModule(std::string path, int autoSessionsLive = 0)
      : path_(std::move(path)), autoSessionsLive_(autoSessionsLive), lock_("module lock " + path_) {}
  RemoteModule(const RemoteModule&) = delete;
  RemoteModule& operator=(const RemoteModule&) = delete;

  const std::string& Path() const { return path_; }
  int AutoSessionsLive() const { return autoSessionsLive_; }
  NamedMutex& Lock() { return lock_; }

  // Adds or replaces a function; only before the server starts.
  void AddFunction(RemoteFunction function) { functions_[function.name] = std::move(function); }
  const RemoteFunction* Find(const std::string& name) const {
    const auto it = functions_.find(name);
    return it == functions_.end() ? nullptr : &it->second;
  }
  // Every function by name, for the documentation check.
  const std::map<std::string, RemoteFunction>& Functions() const { return functions_; }

 private:
  std::string path_;
  int autoSessionsLive_;
  NamedMutex lock_;
  std::map<std::string, RemoteFunction> functions_;
};

}  // namespace kalvex::http
