#include "platform/http/request_road.h"

#include <openssl/crypto.h>
#include <stdexcept>

#include "platform/http/json_text.h"
#include "platform/trace.h"

namespace kalvex::http {

namespace {

bool KeyMatches(const std::string& expected, const std::string& authorization) {
  if (expected.empty()) return true;
  static const std::string prefix = "Bearer ";
  if (authorization.size() != prefix.size() + expected.size() || authorization.compare(0, prefix.size(), prefix) != 0) {
    // Same work for a wrong length, so the time tells nothing about the key.
    CRYPTO_memcmp(expected.data(), expected.data(), expected.size());
    return false;
  }
  return CRYPTO_memcmp(authorization.data() + prefix.size(), expected.data(), expected.size()) == 0;
}

// "/module/function" without a query: the module path and the name.
bool SplitTarget(std::string_view target, std::string_view& path, std::string_view& name) {
  target = target.substr(0, target.find('?'));
  if (target.size() < 4 || target[0] != '/') return false;
  const std::size_t slash = target.find('/', 1);
  if (slash == std::string_view::npos || slash == 1 || slash + 1 == target.size()) return false;
  path = target.substr(0, slash);
  name = target.substr(slash + 1);
  return name.find('/') == std::string_view::npos;
}

// Most answers fit; a longer one grows the string as it goes.
constexpr std::size_t kAnswerRoom = 1024;

RoadAnswer ErrorAnswer(const std::string& message) {
  RoadAnswer answer;
  answer.status = 400;
  answer.body = Json{{"Error", message}}.dump();
  return answer;
}

// A fixed answer in plain text.
RoadAnswer PlainAnswer(int status, const char* body) {
  RoadAnswer answer;
  answer.status = status;
  answer.contentType = "text/plain";
  answer.body = body;
  return answer;
}

RoadAnswer InternalError() { return PlainAnswer(500, kInternalErrorBody); }

}  // namespace

RoadAnswer BadRequestAnswer() {
  RoadAnswer answer = PlainAnswer(400, kBadRequestBody);
  answer.close = true;
  return answer;
}

RoadAnswer BusyAnswer() {
  RoadAnswer answer = PlainAnswer(503, kBusyBody);
  answer.retryAfterSeconds = kBusyRetrySeconds;
  return answer;
}

void RequestRoad::LogBusy(const std::string& address, const std::string& peer, std::size_t waiting) {
  const std::optional<std::size_t> heldBack = busy_.Admit(address);
  if (!heldBack) return;
  std::string line = "Refused a call from " + peer + " with 503: " + std::to_string(waiting) +
                     " calls of the address wait already";
  if (*heldBack > 0) line += " (" + std::to_string(*heldBack) + " more refused in the last minute)";
  Trace(line);
}

void RefusalLog::Refused(const std::string& peer, std::string_view why) {
  // The port changes with every connection; the address is the peer.
  if (!throttle_.Admit(peer.substr(0, peer.rfind(':')))) return;
  Trace("Refused a request from " + peer + ": " + std::string(why));
}

std::optional<AdmittedCall> RequestRoad::Admit(const RoadRequest& request) {
  auto refuse = [&](std::string_view why) -> std::optional<AdmittedCall> {
    refusals_.Refused(request.peer, why);
    return std::nullopt;
  };
  if (request.method != "POST") return refuse("method " + request.method);
  std::string_view path, name;
  if (!SplitTarget(request.target, path, name)) return refuse("no remote function in the target");
  if (!KeyMatches(secureKey_, request.authorization)) return refuse("missing or wrong key");
  if (secureKey_.empty() && (request.hasOrigin || (request.secFetchSite && *request.secFetchSite != "none")))
    return refuse("sent by a web page to a server without key");
  for (RemoteModule* module : modules_) {
    if (module->Path() != path) continue;
    const RemoteFunction* function = module->Find(std::string(name));
    if (!function || !function->handler) break;
    return AdmittedCall{module, function, std::string(path) + "/" + std::string(name), Json(), std::nullopt};
  }
  return refuse("unknown remote function");
}

std::optional<RoadAnswer> RequestRoad::CheckBody(AdmittedCall& call, const RoadRequest& request) {
  Json body;
  try {
    body = Json::parse(request.body);
  } catch (const Json::exception&) {
    // A parse error, but also a number JSON cannot hold ({"a":1e400}).
    return ErrorAnswer("The request body is not valid JSON");
  }
  if (HoldsNul(body)) {
    refusals_.Refused(request.peer, "U+0000 in a string of the body");
    return BadRequestAnswer();
  }
  if (auto error = CheckParams(body, call.function->params, call.params)) return ErrorAnswer(*error);
  if (call.function->checkParams) {
    if (auto error = call.function->checkParams(CallParams(call.params))) return ErrorAnswer(*error);
  }
  return std::nullopt;
}

std::chrono::seconds RequestRoad::SessionLive(const RemoteModule& module) const {
  return module.AutoSessionsLive() > 0 ? std::chrono::seconds(module.AutoSessionsLive()) : sessionKeepAlive_;
}

void RequestRoad::TouchSession(AdmittedCall& call, const RoadRequest& request) {
  try {
    call.sessionId = sessions_.Touch(request.sessionId, SessionLive(*call.module));
  } catch (const std::runtime_error&) {
    call.sessionId.reset();
  }
}

RanCall RequestRoad::Execute(AdmittedCall& call, const RoadRequest& request) {
  RemoteModule& module = *call.module;
  const std::chrono::seconds live = SessionLive(module);
  RanCall ran;
  ran.name = std::move(call.name);
  ran.peer = request.peer;
  CallParams params(std::move(call.params));
  CallResult result;
  CallContext context(params, result, ran.answer.sessionId, module, request.peer);
  try {
    ran.answer.sessionId = call.sessionId ? std::move(*call.sessionId) : sessions_.Touch(request.sessionId, live);
    call.function->handler(context);
    if (context.sessionKept) sessions_.Keep(ran.answer.sessionId, live);
    ran.result.emplace(std::move(result));
  } catch (const std::exception& e) {
    // One line per failure: a handler that logged its own (a database
    // error, at most once a minute while the database is away) gets none
    // from here.
    Failed(ran, e, context.failureLogged);
    ran.answer = InternalError();
  } catch (...) {
    // The server's top level for a call: whatever a handler throws is answered 500, with its line.
    Trace("Exception in " + ran.name + " called from " + ran.peer);
    ran.answer = InternalError();
  }
  call.params = params.Release();
  return ran;
}

RoadAnswer RequestRoad::Finish(RanCall ran) {
  if (!ran.result) return std::move(ran.answer);
  try {
    ran.answer.body = DumpAnswer(*ran.result, ran.name, repairs_);
  } catch (const std::exception& e) {
    Failed(ran, e, false);
    return InternalError();
  }
  return std::move(ran.answer);
}

void RequestRoad::Failed(const RanCall& ran, const std::exception& e, bool logged) {
  if (!logged) Trace("Exception in " + ran.name + " called from " + ran.peer + ": " + e.what());
  if (!exceptionHook_) return;
  try {
    exceptionHook_(e);
  } catch (const std::exception& hookError) {
    // The call's answer is made already; a hook that fails on top of it is only traced.
    Trace("Exception hook of " + ran.name + " failed: " + hookError.what());
  }
}

std::string DumpAnswer(const CallResult& result, const std::string& function, LogThrottle& repairs) {
  try {
    // Into room made once rather than a string doubled five times over.
    std::string text;
    text.reserve(kAnswerRoom);
    AppendJsonText(text, result.Fields());
    return text;
  } catch (const OrderedJson::type_error&) {
    // Text a client cannot read is repaired, not refused: the answer goes out with U+FFFD.
    if (const std::optional<std::size_t> heldBack = repairs.Admit(function)) {
      std::string line = "Invalid UTF-8 in the answer of " + function + " replaced";
      if (*heldBack > 0) line += " (" + std::to_string(*heldBack) + " more in the last minute)";
      Trace(line);
    }
    return result.Fields().dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
  }
}

bool HoldsNul(const Json& value) {
  const auto holds = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  if (value.is_string()) return holds(value.get_ref<const std::string&>());
  // Nested arrays and objects wait here (a flat body allocates nothing);
  // no recursion, so a deeply nested body cannot exhaust the stack.
  std::vector<const Json*> nested;
  const auto look = [&](const Json& item) {
    if (item.is_string()) return holds(item.get_ref<const std::string&>());
    if (item.is_structured() && !item.empty()) nested.push_back(&item);
    return false;
  };
  for (const Json* container = value.is_structured() ? &value : nullptr; container != nullptr;) {
    if (container->is_object()) {
      for (auto it = container->begin(); it != container->end(); ++it)
        if (holds(it.key()) || look(it.value())) return true;
    } else {
      for (const Json& item : *container)
        if (look(item)) return true;
    }
    if (nested.empty()) break;
    container = nested.back();
    nested.pop_back();
  }
  return false;
}

}  // namespace kalvex::http
