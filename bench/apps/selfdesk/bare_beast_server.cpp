/*
 * Answers HTTP/1.1 POSTs to one path on a loopback port with the string a callback makes from the
 * request body. An accept loop hands each connection to its own session, which alternates one read
 * and one write until an error or the end of keep-alive. Threads share one io_context, so the
 * callback can run on several at once for different connections.
 */
#include "bench/apps/selfdesk/bare_beast_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <thread>
#include <vector>

namespace kalvex::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

class BareSession : public std::enable_shared_from_this<BareSession> {
 public:
  BareSession(tcp::socket socket, const std::string& path, const BareBeastServer::Answer& answer)
      : stream_(std::move(socket)), path_(path), answer_(answer) {}

  void Read() {
    request_ = {};
    // The handler's shared_ptr is the session's only owner; a return without a new operation
    // destroys the session and closes its socket. Bytes read past this request stay in buffer_ for
    // the next Read.
    http::async_read(stream_, buffer_, request_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->Respond();
    });
  }

 private:
  void Respond() {
    response_ = {};
    response_.version(11);
    response_.keep_alive(request_.keep_alive());
    if (request_.method() == http::verb::post && request_.target() == path_) {
      response_.result(http::status::ok);
      response_.set(http::field::content_type, "application/json");
      response_.body() = answer_(request_.body());
    } else {
      response_.result(http::status::bad_request);
    }
    // Sets the Content-Length from the body, so it must follow the branches above.
    response_.prepare_payload();
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec || !self->response_.keep_alive()) return;
      self->Read();
    });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  http::response<http::string_body> response_;
  const std::string& path_;
  const BareBeastServer::Answer& answer_;
};

}  // namespace

struct BareBeastServer::Impl {
  Impl(std::string p, Answer a) : path(std::move(p)), answer(std::move(a)), acceptor(io) {
    // Port 0 lets the system pick a free port, which Port() reads back.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    // Queued before the threads start, since run() returns at once when it has no work.
    Accept();
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) threads.emplace_back([this] { io.run(); });
  }
  ~Impl() {
    io.stop();
    for (std::thread& t : threads) t.join();
  }
  void Accept() {
    // A strand per connection keeps its handlers from overlapping.
    acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      socket.set_option(tcp::no_delay(true), ec);
      std::make_shared<BareSession>(std::move(socket), path, answer)->Read();
      Accept();
    });
  }

  // Sessions refer to path and answer, and pending handlers die with io, so both stay declared
  // before it.
  std::string path;
  Answer answer;
  asio::io_context io;
  tcp::acceptor acceptor;
  std::vector<std::thread> threads;
};

BareBeastServer::BareBeastServer(std::string path, Answer answer)
    : impl_(std::make_unique<Impl>(std::move(path), std::move(answer))) {}
BareBeastServer::~BareBeastServer() = default;
int BareBeastServer::Port() const { return impl_->acceptor.local_endpoint().port(); }

}  // namespace kalvex::bench
