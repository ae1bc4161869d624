// One client connection of the remote server, plain or TLS: reads requests
// with Beast's parser under the server's limits and deadlines, hands each
// complete one to the road, and writes the answers in order.
//
// Everything here runs on the connection's strand, except the worker job,
// which reads only its own copy of the request and the peerClosed_ flag.
// Only listener.cpp includes this header, and the test of its rules.
#pragma once

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/debug_check.h"
#include "platform/http/body_budget.h"
#include "platform/http/connection_table.h"
#include "platform/http/handshake_line.h"
#include "platform/http/host_field.h"
#include "platform/http/remote_server.h"
#include "platform/http/request_road.h"
#include "platform/http/worker_pool.h"

namespace kalvex::http {

// What every connection of one listener shares; lives longer than them all
// except for the counter, the table and the body budget, which the last
// connection may outlive the listener with.
struct ConnectionShared {
  const ServerOptions& options;
  RequestRoad& road;
  WorkerPool& workers;
  std::shared_ptr<std::atomic<std::size_t>> open;
  std::shared_ptr<ConnectionTable> table;
  std::shared_ptr<BodyBudget> bodies;         // none: bodies unbounded together
  std::shared_ptr<HandshakeLine> handshakes;  // none: TLS handshakes unbounded
  boost::asio::ssl::context* tls = nullptr;  // for the TLS connections
};

// A TLS connection's stream over the connection's own socket, made when the
// client's first bytes arrive.
using TlsStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>;

// Whether the Transfer-Encoding fields name the one coding this server
// decodes: "chunked" alone, in any case. Beast takes any list that ends in
// chunked and would hand on a body still gzip-coded.
bool OnlyChunked(const boost::beast::http::fields& fields);

// How long a connection that has sent its refusal's answer reads and
// throws away what the client still sends, so that closing with unread
// bytes does not reset the connection before the client has read the 400.
inline constexpr std::chrono::seconds kLingerTime{2};

// How much longer than its Retry-After a connection told 503 may rest, at
// random (Connection::Rest): a flood's connections refused together would
// otherwise all be read again in the same moment, every Retry-After, and a
// new client arriving then would wait behind all of them.
inline constexpr std::chrono::milliseconds kRestSpread{1000};

// A share of kRestSpread, drawn anew for every rest.
inline std::chrono::milliseconds RestSpread() {
  thread_local std::minstd_rand draw{std::random_device{}()};
  return std::chrono::milliseconds(std::uniform_int_distribution<long>(0, kRestSpread.count() - 1)(draw));
}

const char* ReasonPhrase(int status);
std::string AnswerBytes(const RoadAnswer& answer, bool keepAliveHeader);

struct ConnectionTestAccess;

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>>,
                   public ConnectionTable::Entry,
                   private HandshakeLine::Entry {
  static constexpr bool kTls = !std::is_same_v<Stream, boost::asio::ip::tcp::socket>;
  // Resting: told 503 with Retry-After, the connection reads nothing until
  // that time is up (see Rest).
  enum class Phase { Handshake, Idle, Receiving, Busy, Writing, Resting, Linger, Closed };

 public:
  Connection(ConnectionShared& shared, boost::asio::ip::tcp::socket socket, std::string peer)
      : shared_(shared),
        open_(shared.open),
        table_(shared.table),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        buffer_(std::max<std::size_t>(shared.options.maxHeaderBytes, 8192) + 8192),
        peer_(std::move(peer)) {}
  ~Connection() {
    if (handshakes_) handshakes_->Leave(*this);
    table_->Leave(*this);
    --*open_;
    shared_.road.ConnectionChanged(ConnectionEvent::Gone);
  }

  void Start() {
    // The whole first request must arrive within this.
    connectedAt_ = std::chrono::steady_clock::now();
    Arm(ReadTimeout());
    if constexpr (kTls) {
      // An idle TLS connection costs no more than a plain one: the stream
      // and OpenSSL's state (some 90 KB with their buffers) are made when
      // the client's first bytes arrive, and the handshake has a deadline
      // of its own inside the request's.
      phase_ = Phase::Handshake;
      ArmNoLater(std::chrono::seconds(shared_.options.tlsHandshakeSeconds));
      WaitForFirstBytes();
    } else {
      EnterIdle();
    }
  }

 private:
  friend struct ConnectionTestAccess;  // tests that break the direct send's rule on purpose

  boost::asio::ip::tcp::socket& Socket() { return socket_; }
  // What requests are read from and answers written to.
  auto& Io() {
    if constexpr (kTls) return *tls_;
    else return socket_;
  }
  std::chrono::seconds ReadTimeout() const { return std::chrono::seconds(shared_.options.readTimeoutSeconds); }

  void WaitForFirstBytes() {
    socket_.async_wait(boost::asio::socket_base::wait_read,
                       [self = this->shared_from_this()](const boost::system::error_code& ec) {
                         if (self->phase_ == Phase::Closed) return;
                         if (ec) return self->Close();
                         self->FirstBytes();
                       });
  }

  // The socket became readable before the handshake: a client that only
  // closes (or resets) makes no TLS state; a wake-up with nothing to read
  // waits again.
  void FirstBytes() {
    char byte;
    const ssize_t n = ::recv(socket_.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return Handshake();
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return WaitForFirstBytes();
    peerClosed_ = true;
    shared_.road.ConnectionChanged(ConnectionEvent::PeerLeft);
    Close();
  }

  void Handshake() {
    if constexpr (kTls) {
      // Bounded in number, in total and per address: beyond, the oldest
      // handshake makes room (handshake_line.h).
      handshakes_ = shared_.handshakes;
      if (handshakes_) handshakes_->Enter(*this, Address());
      tls_.emplace(socket_, *shared_.tls);
      tls_->async_handshake(boost::asio::ssl::stream_base::server,
                            [self = this->shared_from_this()](const boost::system::error_code& ec) {
                              if (self->handshakes_) self->handshakes_->Leave(*self);
                              if (self->phase_ == Phase::Closed) return;
                              if (ec) return self->Close();
                              // Back to the connect's deadline for the first request.
                              self->ArmAt(self->connectedAt_ + self->ReadTimeout());
                              self->EnterIdle();
                            });
    }
  }

  // answeredAt: when a worker sent the last answer itself; the idle time
  // counts from then.
  void EnterIdle(std::chrono::steady_clock::time_point answeredAt = std::chrono::steady_clock::now()) {
    phase_ = Phase::Idle;
    Receiving(true);
    if (buffer_.size() == 0) buffer_.shrink_to_fit();
    // The first request runs on the deadline of the connect; a later one on
    // a kept-alive connection must start within the idle time.
    if (answered_)
      Arm(answeredAt + std::chrono::seconds(shared_.options.keepAliveIdleSeconds) - std::chrono::steady_clock::now());
    Advance();
  }

  // Parses what the buffer holds and decides what to wait for next.
  void Advance() {
    if (phase_ == Phase::Busy || phase_ == Phase::Writing) return Read();  // watches for the client leaving
    if (phase_ != Phase::Idle && phase_ != Phase::Receiving) return;
    if (!parser_) {
      parser_.emplace();
      admitted_.reset();
      headerBytes_ = 0;
      leadingLineSkipped_ = false;
      continueSent_ = false;
      parser_->header_limit(static_cast<std::uint32_t>(shared_.options.maxHeaderBytes));
      parser_->body_limit(shared_.options.maxRequestBytes);
      // Not past the header: its body waits for its share (BodyMayFollow),
      // since the parser reserves the announced length as the body starts.
      parser_->eager(false);
    }
    if (phase_ == Phase::Idle && buffer_.size() > 0) {
      phase_ = Phase::Receiving;
      if (answered_) Arm(ReadTimeout());  // the whole request must arrive within this
    }
    // One empty line before a request line is ignored, as HTTP/1.1 asks of
    // a server: a client may end its previous body with an extra CRLF.
    // More than one are a malformed request.
    if (headerBytes_ == 0 && !leadingLineSkipped_ && buffer_.size() > 0) {
      const auto data = static_cast<const char*>(buffer_.data().data());
      if (data[0] == '\n') {
        buffer_.consume(1);
        leadingLineSkipped_ = true;
      } else if (data[0] == '\r') {
        if (buffer_.size() == 1) {
          if (peerClosed_) return Close();
          return Read();
        }
        if (data[1] == '\n') {
          buffer_.consume(2);
          leadingLineSkipped_ = true;
        }
      }
    }
    const std::size_t maxHeader = shared_.options.maxHeaderBytes;
    while (buffer_.size() > 0 && !parser_->is_done()) {
      if (parser_->is_header_done() && !BodyMayFollow()) return;
      // Beast's own header limit counts the request line apart from the
      // fields; the limit is for both together, so the parser is never
      // shown more header bytes than are left of it.
      const auto data = buffer_.data();
      const bool inHeader = !parser_->is_header_done();
      const std::size_t offer = inHeader ? std::min(data.size(), maxHeader - headerBytes_) : data.size();
      boost::beast::error_code ec;
      const std::size_t used = parser_->put(boost::asio::buffer(data.data(), offer), ec);
      buffer_.consume(used);
      if (inHeader) headerBytes_ += used;
      if (ec == boost::beast::http::error::need_more) {
        if (inHeader && !parser_->is_header_done() && headerBytes_ + (offer - used) >= maxHeader)
          return Refuse("header over " + std::to_string(maxHeader) + " bytes");
        break;
      }
      if (ec) return Refuse("malformed request: " + ec.message());
      if (used == 0) break;
    }
    if (parser_->is_done()) return Dispatch();
    if (parser_->is_header_done() && !BodyMayFollow()) return;
    if (parser_->is_header_done() && !continueSent_) {
      // A client that asks first (curl does for larger bodies) would
      // otherwise wait a second before it sends the body.
      continueSent_ = true;
      if (boost::beast::iequals(parser_->get()[boost::beast::http::field::expect], "100-continue")) SendContinue();
    }
    // An incomplete request is never executed.
    if (peerClosed_) return Close();
    if (buffer_.size() == buffer_.max_size()) return Refuse("request does not fit");
    Read();
  }

  void Read() {
    if (reading_ || peerClosed_ || phase_ == Phase::Closed) return;
    const std::size_t room = buffer_.max_size() - buffer_.size();
    if (room == 0) return;  // busy with a full buffer: wait for the answer
    reading_ = true;
    // Into a buffer of its own: the parse may consume and the idle state
    // shrink buffer_ while this read is pending.
    Io().async_read_some(boost::asio::buffer(incoming_.data(), std::min(room, incoming_.size())),
                            [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
                              self->OnRead(ec, n);
                            });
  }

  void OnRead(const boost::system::error_code& ec, std::size_t n) {
    reading_ = false;
    if (phase_ == Phase::Closed) return;
    if (phase_ == Phase::Linger) {
      buffer_.clear();
      if (ec) return Close();
      return Drain();
    }
    boost::asio::buffer_copy(buffer_.prepare(n), boost::asio::buffer(incoming_.data(), n));
    buffer_.commit(n);
    // End of stream, a reset or a TLS error: nothing more will come, and
    // a request waiting for a worker is dropped.
    if (ec) {
      peerClosed_ = true;
      shared_.road.ConnectionChanged(ConnectionEvent::PeerLeft);
    }
    if (phase_ == Phase::Busy && WatchDirectAnswer()) return;
    // A resting client that leaves is let go now, not at the rest's end.
    if (phase_ == Phase::Resting && peerClosed_) return Close();
    Advance();
  }

  // The checks that the header decides: the framing (a transfer coding
  // other than chunked leaves the body's end unknown or the body
  // undecoded), then method, target, key, a web page's call, module and
  // function (RequestRoad::Admit). They come as soon as the header is
  // whole, before the body takes its share of the budget or a byte of it
  // is read: a request that will be refused costs no budget and waits for
  // none. False when refused (answered, the connection closing).
  bool AdmitHeader() {
    namespace http = boost::beast::http;
    if (admitted_) return true;
    const auto& header = parser_->get();
    if (header.count(http::field::transfer_encoding) && !OnlyChunked(header)) {
      Refuse("transfer coding other than chunked");
      return false;
    }
    // A missing Host stays accepted: the clients the road serves may send
    // none.
    if (const std::size_t hosts = header.count(http::field::host); hosts > 1) {
      Refuse("two Host fields");
      return false;
    } else if (hosts == 1 && !ValidHostField(header[http::field::host])) {
      Refuse("invalid Host field");
      return false;
    }
    request_ = RoadRequest();
    request_.method = std::string(header.method_string());
    request_.target = std::string(header.target());
    request_.authorization = std::string(header[http::field::authorization]);
    request_.hasOrigin = header.count(http::field::origin) > 0;
    if (const auto it = header.find("Sec-Fetch-Site"); it != header.end())
      request_.secFetchSite = std::string(it->value());
    request_.sessionId = std::string(header[kSessionHeader]);
    request_.peer = peer_;
    admitted_ = shared_.road.Admit(request_);
    if (admitted_) return true;
    parser_.reset();
    ReleaseBody();
    Write(BadRequestAnswer());
    return false;
  }

  void Dispatch() {
    namespace http = boost::beast::http;
    if (!AdmitHeader()) return;
    http::request<http::string_body> request = parser_->release();
    parser_.reset();
    // The body is whole: its share goes to the next in line, and the
    // connection can no longer be evicted to make room.
    ReleaseBody();
    Receiving(false);
    RoadRequest road = std::move(request_);
    road.body = std::move(request.body());
    keepAlive_ = request.keep_alive();
    http10_ = request.version() < 11;
    AdmittedCall call = std::move(*admitted_);
    admitted_.reset();

    if (std::optional<RoadAnswer> refused = shared_.road.CheckBody(call, road)) return Write(std::move(*refused));
    // Counted until its handler starts (the job below); beyond its
    // address's bound it is answered at once and nothing of it waits.
    if (!table_->CallWaits(*this)) {
      shared_.road.LogBusy(Address(), peer_, table_->WaitingBound());
      restAfter_ = true;
      return Write(BusyAnswer());
    }
    shared_.road.TouchSession(call, road);
    phase_ = Phase::Busy;
    // Plain TCP: the thread that runs the call sends the answer, saving
    // the hop to an I/O thread before the client has it, and when the
    // whole answer went out and the connection stays, the hop after it
    // too: the connection takes the answer as sent at its next event (the
    // client's next request, its leaving, or the idle deadline armed here).
    // The socket stays open for the sender (the rule at direct_). An
    // interim answer still being written rules the direct send out.
    const bool sendDirect = !kTls && !continueWriting_;
    if (sendDirect) {
      // Bytes of a pipelined request wait already: the connection needs the
      // answer's end at once to go on with them.
      direct_.store(buffer_.size() > 0 ? kDirectWatched : kDirectBusy);
      Arm(std::chrono::seconds(shared_.options.keepAliveIdleSeconds));
    } else {
      Disarm();
    }
    const bool keepAliveHeader = http10_ && keepAlive_;
    const bool keepAlive = keepAlive_;
    const void* lane = call.function->holdsModuleLock ? call.module : nullptr;
    // The worker gets only what the call still needs; the rest of the
    // request is let go here, on the thread that allocated it.
    RoadRequest carried;
    carried.sessionId = std::move(road.sessionId);
    carried.peer = std::move(road.peer);
    auto job = [self = this->shared_from_this(), call = std::move(call), road = std::move(carried), sendDirect,
                keepAliveHeader, keepAlive]() mutable -> WorkerPool::Job {
      self->table_->CallStarted(*self);
      // Late work is not done: the client went away while the call waited.
      if (self->peerClosed_) {
        boost::asio::post(self->socket_.get_executor(), [self] { self->CloseUnrun(); });
        return {};
      }
      // The answer's text is written in the module's lane too, so that the
      // handler's result is let go by the thread that built it: glibc's
      // allocator then serves the next handler from that thread's own cache,
      // where a result freed by another thread sent every allocation of the
      // lane to the shared arena and its lock. Only the send follows outside
      // the lane, holding up no other call of the module.
      RoadAnswer answer = self->shared_.road.Run(call, road);
      // What the I/O thread allocated for the call (its parameters, the
      // carried request) is let go outside the lane too: freed here, it
      // went to the allocating thread's arena under its lock, which that
      // thread takes for every request it reads.
      return [self, answer = std::move(answer), spent = std::make_pair(std::move(call), std::move(road)), sendDirect,
              keepAliveHeader, keepAlive]() mutable {
        if (sendDirect) return self->SendDirect(answer, keepAliveHeader, keepAlive);
        boost::asio::post(self->socket_.get_executor(),
                          [self, answer = std::move(answer)]() mutable { self->Write(std::move(answer)); });
      };
    };
    // The read goes out first: this thread may run the call itself, and the
    // connection then watches for its client's next request or leaving as
    // it does while a worker runs it.
    Read();
    if (!shared_.workers.RunOrPost(std::move(job), lane, PeerKey())) CloseUnrun();
  }

  // Closes the connection of a call that will not run: the stopping pool
  // refused it, or its client left before it started. No worker sends its
  // answer, so the direct send it was marked for is off.
  void CloseUnrun() {
    direct_.store(kDirectNone);
    Close();
  }

  // On the thread that ran the call (a worker, or an I/O thread that ran it
  // itself): sends the answer on the socket. A stopping pool
  // that drops the call unrun leaves the connection busy until the server
  // ends.
  void SendDirect(const RoadAnswer& answer, bool keepAliveHeader, bool keepAlive) {
    const bool closeAfter = answer.close || !keepAlive;
    std::string bytes = AnswerBytes(answer, keepAliveHeader && !answer.close);
    const ssize_t n = ::send(Socket().native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    const std::size_t sent = n > 0 ? static_cast<std::size_t>(n) : 0;
    auto self = this->shared_from_this();
    if (sent == bytes.size() && !closeAfter) {
      answeredAt_.store(std::chrono::steady_clock::now());
      // From here on the worker touches nothing of the connection.
      if (direct_.exchange(kDirectSent) != kDirectWatched) return;
      boost::asio::post(socket_.get_executor(), [self] { self->FinishDirectAnswer(); });
      return;
    }
    boost::asio::post(socket_.get_executor(), [self, bytes = std::move(bytes), sent, closeAfter]() mutable {
      self->WriteRest(std::move(bytes), sent, closeAfter);
    });
  }

  // The part of a directly sent answer that the socket did not take at once.
  void WriteRest(std::string bytes, std::size_t sent, bool closeAfter) {
    if (phase_ == Phase::Closed) return;
    direct_.store(kDirectNone);
    phase_ = Phase::Writing;
    closeAfter_ = closeAfter;
    if (sent == bytes.size()) return OnWritten({});
    out_ = std::move(bytes);
    Arm(ReadTimeout());
    boost::asio::async_write(Io(), boost::asio::buffer(out_.data() + sent, out_.size() - sent),
                             [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                               self->OnWritten(ec);
                             });
  }

  void Refuse(const std::string& why) {
    parser_.reset();
    ReleaseBody();
    shared_.road.LogRefusal(peer_, why);
    Write(BadRequestAnswer());
  }

  void SendContinue() {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    continueWriting_ = true;
    boost::asio::async_write(Io(), boost::asio::buffer(kContinue.data(), kContinue.size()),
                             [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                               self->continueWriting_ = false;
                               if (self->phase_ == Phase::Closed) return;
                               if (ec) return self->Close();
                               if (self->waitingAnswer_) {
                                 RoadAnswer answer = std::move(*self->waitingAnswer_);
                                 self->waitingAnswer_.reset();
                                 self->Write(std::move(answer));
                               }
                             });
  }

  void Write(RoadAnswer answer) {
    if (phase_ == Phase::Closed) return;
    if (continueWriting_) {
      // One write at a time: the answer follows the interim one.
      phase_ = Phase::Writing;
      waitingAnswer_ = std::move(answer);
      return;
    }
    phase_ = Phase::Writing;
    Receiving(false);
    closeAfter_ = answer.close || !keepAlive_;
    out_ = AnswerBytes(answer, http10_ && !closeAfter_);
    Arm(ReadTimeout());
    boost::asio::async_write(Io(), boost::asio::buffer(out_),
                             [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                               self->OnWritten(ec);
                             });
  }

  void OnWritten(const boost::system::error_code& ec) {
    if (phase_ == Phase::Closed) return;
    out_.clear();
    out_.shrink_to_fit();
    if (ec) return Close();
    answered_ = true;
    if (closeAfter_) return Linger();
    if (restAfter_) return Rest();
    EnterIdle();
  }

  // After a 503 the connection holds its client to the Retry-After it was
  // told: it reads nothing (what the client sends meanwhile waits in the
  // socket) until that time is up (and a random share of a second more,
  // kRestSpread), then goes on as an idle connection. A
  // client that sends its call again at once, on each of hundreds of
  // connections, would otherwise keep the I/O threads answering 503 as fast
  // as they can, and a new client's accept and first read would wait their
  // turn behind every one of those calls. Resting, the connection counts as
  // receiving: a full server may close it to make room.
  void Rest() {
    restAfter_ = false;
    phase_ = Phase::Resting;
    Receiving(true);
    Arm(std::chrono::seconds(kBusyRetrySeconds) + RestSpread());
  }

  // Ends our side and drains the client's for a moment before closing.
  void Linger() {
    phase_ = Phase::Linger;
    Receiving(true);  // its answer is out: it may make room at once
    buffer_.clear();
    boost::system::error_code ignored;
    Socket().shutdown(boost::asio::socket_base::shutdown_send, ignored);
    if (peerClosed_) return Close();
    Arm(kLingerTime);
    if (!reading_) Drain();  // else after the read under way
  }

  // While lingering: throws away what the client still sends, straight
  // from the socket until it would wait, then waits for more. MSG_TRUNC
  // has the kernel discard the bytes without copying them, and a TLS
  // record need not be decrypted to be thrown away: a flood of refused
  // 128 000-byte bodies otherwise cost some thirty reads and handler turns
  // each, and a new client waited behind them. Ends when the client closes
  // or the linger's time is up (the timer closes the socket, ending the
  // wait).
  void Drain() {
    const int fd = socket_.native_handle();
    for (;;) {
      const ssize_t n = ::recv(fd, nullptr, std::size_t{1} << 20, MSG_TRUNC | MSG_DONTWAIT);
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      return Close();  // the client closed, or the connection failed
    }
    socket_.async_wait(boost::asio::socket_base::wait_read,
                       [self = this->shared_from_this()](const boost::system::error_code& ec) {
                         if (self->phase_ != Phase::Linger) return;
                         if (ec) return self->Close();
                         self->Drain();
                       });
  }

  void Close() {
    if (phase_ == Phase::Closed) return;
    KALVEX_CHECK_RULE(!DirectSendUnderWay(), "Direct send: no connection closes while a worker may send on its socket");
    phase_ = Phase::Closed;
    peerClosed_ = true;
    ReleaseBody();
    Disarm();
    // The waiting timer holds the connection; it goes now.
    ++generation_;
    timer_.cancel();
    timerAt_ = kNoDeadline;
    boost::system::error_code ignored;
    Socket().shutdown(boost::asio::socket_base::shutdown_both, ignored);
    Socket().close(ignored);
  }

  // The table makes room with this connection (see ConnectionTable): it
  // closes on its own strand unless its request was handed on meanwhile. The
  // reference goes into the job, none stays here: the job may run and end
  // on another thread before this call returns, and a last reference let
  // go here, under the table's lock, would destroy the connection, whose
  // destructor takes that lock again.
  void Evict() override {
    std::shared_ptr<Connection> self = this->weak_from_this().lock();
    if (!self) return;  // going already
    boost::asio::post(socket_.get_executor(), [self = std::move(self)] {
      if (self->phase_ == Phase::Closed) return;
      if (self->StillReceiving()) return self->Close();
      self->table_->Spared(*self);
    });
  }

  // The handshake line makes room with this connection: it closes on its
  // own strand if still in its handshake. The reference goes into the job,
  // as in Evict.
  void EndHandshake() override {
    std::shared_ptr<Connection> self = this->weak_from_this().lock();
    if (!self) return;  // going already
    boost::asio::post(socket_.get_executor(), [self = std::move(self)] {
      if (self->phase_ == Phase::Handshake) self->Close();
    });
  }

  // Its request not yet handed to a worker: header or body still coming,
  // or waiting for its share of the body budget; or resting after a 503,
  // or only lingering after its last answer.
  bool StillReceiving() const {
    return phase_ == Phase::Handshake || phase_ == Phase::Idle || phase_ == Phase::Receiving ||
           phase_ == Phase::Resting || phase_ == Phase::Linger;
  }

  // Once the header is whole: whether the body may be read now. At the
  // first call of a request the body gets its deadline and asks for its
  // share of the budget (the announced length; chunked: the largest body);
  // false while it waits in line, when the connection reads nothing more
  // until OnBodyGranted.
  bool BodyMayFollow() {
    if (body_ == BodyState::Granted) return true;
    if (body_ == BodyState::Waiting) return false;
    if (!AdmitHeader()) return false;
    const std::size_t announced = static_cast<std::size_t>(
        parser_->content_length().value_or(parser_->chunked() ? shared_.options.maxRequestBytes : 0));
    if (announced > 0 && shared_.bodies) {
      std::weak_ptr<Connection> weak = this->weak_from_this();
      // Both weak: the budget keeps this call in its line, and a connection
      // that goes with the I/O context unclosed never leaves it.
      const BodyBudget::Ticket ticket = shared_.bodies->Take(
          Address(), announced,
          [weak, bytes = announced, weakBudget = std::weak_ptr<BodyBudget>(shared_.bodies), address = Address()] {
            std::shared_ptr<Connection> self = weak.lock();
            if (!self) {  // going already
              if (const std::shared_ptr<BodyBudget> budget = weakBudget.lock()) budget->Give(address, bytes);
              return;
            }
            boost::asio::post(self->socket_.get_executor(), [self, bytes] { self->OnBodyGranted(bytes); });
          });
      bodyShare_ = announced;
      if (ticket != 0) {
        body_ = BodyState::Waiting;
        ticket_ = ticket;
        return false;
      }
    }
    StartBody(announced);
    return true;
  }

  void StartBody(std::size_t announced) {
    body_ = BodyState::Granted;
    parser_->eager(true);
    // A small body does not get the request's whole minute: 5 s and one
    // more per 16 KB announced, counted from when it may be read.
    const std::size_t perSecond = std::max<std::size_t>(shared_.options.bodyBytesPerSecond, 1);
    ArmNoLater(std::chrono::seconds(shared_.options.bodyBaseSeconds) +
               std::chrono::seconds((announced + perSecond - 1) / perSecond));
  }

  void OnBodyGranted(std::size_t bytes) {
    if (phase_ == Phase::Closed || body_ != BodyState::Waiting) return shared_.bodies->Give(Address(), bytes);
    ticket_ = 0;
    StartBody(bytes);
    Advance();
  }

  // The request's share of the body budget goes back (its body is whole,
  // refused, or the connection closes); a place in line is left. A share
  // granted while this ran is given back by OnBodyGranted.
  void ReleaseBody() {
    if (body_ == BodyState::Granted && bodyShare_ > 0) shared_.bodies->Give(Address(), bodyShare_);
    if (body_ == BodyState::Waiting) shared_.bodies->Cancel(Address(), ticket_);
    body_ = BodyState::None;
    bodyShare_ = 0;
    ticket_ = 0;
  }

  // While a worker sends the answer itself: the connection wants to know
  // when it is out (something arrived or a deadline passed). True when it
  // was, and the connection has gone on; otherwise the worker posts
  // FinishDirectAnswer when it is done.
  bool WatchDirectAnswer() {
    if (direct_.load() == kDirectNone) return false;
    if (direct_.exchange(kDirectWatched) != kDirectSent) return false;
    FinishDirectAnswer();
    return true;
  }

  void FinishDirectAnswer() {
    if (phase_ != Phase::Busy) return;
    direct_.store(kDirectNone);
    answered_ = true;
    EnterIdle(answeredAt_.load());
  }

  // The connection's one deadline. Moving it later, as every request does
  // (idle, receiving, busy, idle again), costs no timer operation: the
  // timer waits for the earliest deadline it was set to, and when it fires
  // early it waits again for the present one. Only a deadline earlier than
  // the timer's (the linger after a refusal) sets it anew.
  void Arm(std::chrono::steady_clock::duration after) { ArmAt(std::chrono::steady_clock::now() + after); }
  void ArmAt(std::chrono::steady_clock::time_point at) {
    deadline_ = at;
    if (deadline_ < timerAt_) StartTimer(deadline_);
  }
  // A deadline of its own inside the present one (the handshake's, the
  // body's): never later than that.
  void ArmNoLater(std::chrono::steady_clock::duration after) {
    const auto at = std::chrono::steady_clock::now() + after;
    if (at < deadline_) ArmAt(at);
  }
  void Disarm() { deadline_ = kNoDeadline; }

  void StartTimer(std::chrono::steady_clock::time_point at) {
    const unsigned generation = ++generation_;
    timerAt_ = at;
    timer_.expires_at(at);
    timer_.async_wait([self = this->shared_from_this(), generation](const boost::system::error_code& ec) {
      if (ec || generation != self->generation_) return;
      self->OnTimer();
    });
  }

  void OnTimer() {
    timerAt_ = kNoDeadline;
    if (phase_ == Phase::Closed || deadline_ == kNoDeadline) return;
    if (std::chrono::steady_clock::now() < deadline_) return StartTimer(deadline_);
    // A busy call's deadline only asks whether its answer is out; the idle
    // time then counts from the answer.
    if (phase_ == Phase::Busy) {
      WatchDirectAnswer();
      return;
    }
    if (phase_ == Phase::Resting) return EnterIdle();
    // A handshake that ran out of time was left idle: its address counts
    // as one the line closed.
    if (phase_ == Phase::Handshake && handshakes_) handshakes_->LeaveIdle(*this, Address());
    Close();
  }

  static constexpr std::chrono::steady_clock::time_point kNoDeadline = std::chrono::steady_clock::time_point::max();

  ConnectionShared& shared_;
  std::shared_ptr<std::atomic<std::size_t>> open_;
  std::shared_ptr<ConnectionTable> table_;
  std::shared_ptr<HandshakeLine> handshakes_;  // TLS, once its first bytes came
  boost::asio::ip::tcp::socket socket_;
  // TLS: the stream over socket_, made at the first bytes; declared after
  // the socket, so that it goes first.
  std::conditional_t<kTls, std::optional<Stream>, std::monostate> tls_;
  boost::asio::steady_timer timer_;
  boost::beast::flat_buffer buffer_;
  std::array<char, 4096> incoming_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  // The current request as its header told it, once admitted (AdmitHeader).
  std::optional<AdmittedCall> admitted_;
  RoadRequest request_;
  std::string out_;
  std::string peer_;
  Phase phase_ = Phase::Idle;
  unsigned generation_ = 0;
  std::chrono::steady_clock::time_point deadline_ = kNoDeadline;
  std::chrono::steady_clock::time_point timerAt_ = kNoDeadline;  // the waiting timer's, or none
  std::chrono::steady_clock::time_point connectedAt_{};
  // The current request's body and its share of the budget.
  enum class BodyState { None, Waiting, Granted };
  BodyState body_ = BodyState::None;
  std::size_t bodyShare_ = 0;
  BodyBudget::Ticket ticket_ = 0;
  std::size_t headerBytes_ = 0;  // of the current request, handed to the parser
  bool leadingLineSkipped_ = false;  // the current request's one empty line before it
  bool continueSent_ = false;
  bool continueWriting_ = false;
  std::optional<RoadAnswer> waitingAnswer_;
  bool reading_ = false;
  bool answered_ = false;
  bool keepAlive_ = true;
  bool http10_ = false;
  bool closeAfter_ = false;
  bool restAfter_ = false;  // the answer being written is a 503: Rest after it
  std::atomic<bool> peerClosed_{false};
  // The answer a worker sends itself: busy, sent (the worker is done with
  // the socket), or watched (the connection waits to hear it is out).
  //
  // Rule: while a worker may send on the socket (busy or watched), the
  // socket stays open: the strand may have a read pending on it and does
  // not wait for the send. The call's phase is Busy then, and nothing closes
  // a Busy connection but a call that will not run (CloseUnrun, which takes
  // the mark off first). Debug: Close checks that no send is under way.
  static constexpr int kDirectNone = 0, kDirectBusy = 1, kDirectSent = 2, kDirectWatched = 3;
  std::atomic<int> direct_{kDirectNone};
  bool DirectSendUnderWay() const {
    const int direct = direct_.load();
    return direct == kDirectBusy || direct == kDirectWatched;
  }
  std::atomic<std::chrono::steady_clock::time_point> answeredAt_{};
};

}  // namespace kalvex::http
