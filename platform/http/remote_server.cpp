#include "platform/http/remote_server.h"

#include <httplib.h>
#include <openssl/crypto.h>

#include <sys/socket.h>

#include <csignal>
#include <thread>

#include "platform/trace.h"

namespace kalvex::http {

namespace {

// cpp-httplib's pool, counting the connections it serves: each connection
// holds one worker from its accept to its close.
class CountingPool : public httplib::TaskQueue {
 public:
  CountingPool(std::size_t workers, std::shared_ptr<std::atomic<std::size_t>> open)
      : pool_(workers), open_(std::move(open)) {}

  void enqueue(std::function<void()> fn) override {
    ++*open_;
    pool_.enqueue([fn = std::move(fn), open = open_] {
      struct Done {
        std::atomic<std::size_t>& count;
        ~Done() { --count; }
      } done{*open};
      fn();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::shared_ptr<std::atomic<std::size_t>> open_;
};

void Refuse(httplib::Response& res) {
  res.status = 400;
  res.set_content(kBadRequestBody, "text/plain");
  res.set_header("Connection", "close");
}

void AnswerError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(Json{{"Error", message}}.dump(), "application/json");
}

// The request line and headers as they came over the wire.
std::size_t HeaderBytes(const httplib::Request& req) {
  std::size_t n = req.method.size() + 1 + req.target.size() + 1 + req.version.size() + 2;
  for (const auto& [name, value] : req.headers) n += name.size() + 2 + value.size() + 2;
  return n + 2;
}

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

}  // namespace

RemoteServer::RemoteServer(ServerOptions options)
    : options_(std::move(options)), openConnections_(std::make_shared<std::atomic<std::size_t>>(0)) {
  // A client that goes away while we write must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  MakeServer();
}

RemoteServer::~RemoteServer() {
  Stop();
}

bool RemoteServer::IsTls() const { return !options_.tlsCertFile.empty() && !options_.tlsKeyFile.empty(); }

void RemoteServer::AddModule(RemoteModule& module) { modules_.push_back(&module); }

void RemoteServer::MakeServer() {
  if (IsTls())
    server_ = std::make_unique<httplib::SSLServer>(options_.tlsCertFile.c_str(), options_.tlsKeyFile.c_str());
  else
    server_ = std::make_unique<httplib::Server>();
  const std::size_t workers = std::max<std::size_t>(options_.minWorkers, std::thread::hardware_concurrency());
  auto open = openConnections_;
  server_->new_task_queue = [workers, open] { return new CountingPool(workers, open); };
  server_->set_keep_alive_timeout(options_.keepAliveIdleSeconds);
  server_->set_keep_alive_max_count(1000000);
  // Answers are small: without it, Nagle and delayed ACKs add 40 ms a call.
  server_->set_tcp_nodelay(true);
  server_->set_read_timeout(options_.readTimeoutSeconds, 0);
  server_->set_payload_max_length(options_.maxRequestBytes);
  // cpp-httplib shares the port with any other listener (SO_REUSEPORT), so a
  // second server on it would take half of our calls. Only a restart may
  // take the port over from its own closing connections.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  Route();
}

void RemoteServer::Route() {
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const bool refused = req.method != "POST" || HeaderBytes(req) > options_.maxHeaderBytes ||
                         (req.has_header("Content-Length") &&
                          req.get_header_value<std::uint64_t>("Content-Length") > options_.maxRequestBytes) ||
                         !KeyMatches(options_.secureKey, req.get_header_value("Authorization"));
    if (!refused) return httplib::Server::HandlerResponse::Unhandled;
    Refuse(res);
    return httplib::Server::HandlerResponse::Handled;
  });

  // cpp-httplib's own refusals (no route, 413, 414, a header line beyond its
  // limit) come without a body: they all become our one answer.
  server_->set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Refuse(res);
        return httplib::Server::HandlerResponse::Handled;
      }));

  // The body is read here, so that a chunked body is cut at the limit
  // (cpp-httplib limits only bodies with a Content-Length).
  server_->Post(R"(/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res,
                                               const httplib::ContentReader& reader) {
    std::string bodyText;
    bool tooLong = false;
    reader([&](const char* data, std::size_t length) {
      if (bodyText.size() + length > options_.maxRequestBytes) {
        tooLong = true;
        return false;
      }
      bodyText.append(data, length);
      return true;
    });
    if (tooLong) return Refuse(res);

    const std::string path = "/" + req.matches[1].str();
    const std::string name = req.matches[2].str();
    RemoteModule* module = nullptr;
    for (RemoteModule* m : modules_)
      if (m->Path() == path) module = m;
    const RemoteFunction* function = module ? module->Find(name) : nullptr;
    if (!function || !function->handler) return Refuse(res);

    Json body;
    try {
      body = Json::parse(bodyText);
    } catch (const Json::parse_error&) {
      return AnswerError(res, 400, "The request body is not valid JSON");
    }
    Json checked;
    if (auto error = CheckParams(body, function->params, checked)) return AnswerError(res, 400, *error);

    const std::chrono::seconds live =
        module->AutoSessionsLive() > 0 ? std::chrono::seconds(module->AutoSessionsLive()) : options_.sessionKeepAlive;
    const std::string sessionId = sessions_.Touch(req.get_header_value(kSessionHeader), live);
    res.set_header(kSessionHeader, sessionId);

    const CallParams params(std::move(checked));
    CallResult result;
    CallContext call{params, result, sessionId, *module};
    try {
      function->handler(call);
    } catch (const std::exception& e) {
      Trace("Exception in " + path + "/" + name + ": " + e.what());
      if (exceptionHook_) exceptionHook_(e);
      res.status = 500;
      res.set_content(kInternalErrorBody, "text/plain");
      return;
    } catch (...) {
      Trace("Exception in " + path + "/" + name);
      res.status = 500;
      res.set_content(kInternalErrorBody, "text/plain");
      return;
    }
    res.status = 200;
    res.set_content(result.Dump(), "application/json");
  });
}

bool RemoteServer::Bind() {
  if (!server_->is_valid()) return false;
  if (options_.port == 0) {
    boundPort_ = server_->bind_to_any_port(options_.address.empty() ? "0.0.0.0" : options_.address);
    if (boundPort_ <= 0) return false;
  } else {
    if (!server_->bind_to_port(options_.address.empty() ? "0.0.0.0" : options_.address, options_.port)) return false;
    boundPort_ = options_.port;
  }
  if (!sweeper_.joinable()) sweeper_ = std::thread([this] { SweepLoop(); });
  return true;
}

bool RemoteServer::ListenAfterBind() {
  listening_ = true;
  if (!stopping_) server_->listen_after_bind();
  listening_ = false;
  if (stopping_) return true;
  // The listener is gone; a later Bind needs a fresh server object.
  MakeServer();
  return false;
}

void RemoteServer::Stop() {
  stopping_ = true;
  // The library ignores a stop that arrives before its accept loop runs,
  // and a listener that missed it would wait for connections forever. So
  // the stop is repeated until the listener has left; one that has not
  // started yet sees stopping_ and does not listen at all.
  if (server_) server_->stop();
  while (server_ && listening_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server_->stop();
  }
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
    lock.unlock();
    sessions_.SweepExpired();
    lock.lock();
  }
  lock.unlock();
  sessions_.CloseAll();
}

}  // namespace kalvex::http
