#include "platform/http/listener.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/arena_top.h"
#include "platform/http/http_connection.h"
#include "platform/http/memory_return.h"
#include "platform/http/tls_context.h"
#include "platform/trace.h"

namespace kalvex::http {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
  }
  return "Unknown";
}

bool OnlyChunked(const boost::beast::http::fields& fields) {
  const auto [first, last] = fields.equal_range(boost::beast::http::field::transfer_encoding);
  if (first == last || std::next(first) != last) return false;
  std::string_view coding = first->value();
  while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t')) coding.remove_prefix(1);
  while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t')) coding.remove_suffix(1);
  return boost::beast::iequals(coding, "chunked");
}

std::string AnswerBytes(const RoadAnswer& answer, bool keepAliveHeader) {
  std::string out;
  out.reserve(answer.body.size() + 224);
  out += "HTTP/1.1 ";
  out += std::to_string(answer.status);
  out += ' ';
  out += ReasonPhrase(answer.status);
  out += "\r\nContent-Type: ";
  out += answer.contentType;
  out += "\r\nContent-Length: ";
  out += std::to_string(answer.body.size());
  // Every answer is personal (balances, journals, PDFs) or says something
  // of the server: no cache keeps it, and no browser takes it for a type
  // other than the one named.
  out += "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff";
  if (answer.retryAfterSeconds > 0) {
    out += "\r\nRetry-After: ";
    out += std::to_string(answer.retryAfterSeconds);
  }
  if (!answer.sessionId.empty()) {
    out += "\r\n";
    out += kSessionHeader;
    out += ": ";
    out += answer.sessionId;
  }
  if (answer.close) out += "\r\nConnection: close";
  else if (keepAliveHeader) out += "\r\nConnection: keep-alive";
  out += "\r\n\r\n";
  out += answer.body;
  return out;
}

namespace {

// How many I/O threads may run calls themselves at once (WorkerPool::
// RunOrPost): a call that finds its module's lane idle then starts at once,
// without waking a worker. The listener runs as many threads beyond the
// configured I/O threads, so that while they run handlers the configured
// ones still serve every socket. One is enough to take the wake-up out of
// a module's busy stretch; every further one is an I/O thread more, and
// with each the I/O threads wake each other more often for the same work.
constexpr std::size_t kCallerSlots = 1;

// How many connections waiting in the listen queue one accept's handler
// takes besides its own (Impl::AcceptWaiting): enough to drain a burst
// quickly, few enough that the accept's strand holds an I/O thread for a
// moment only.
constexpr std::size_t kAcceptBatch = 256;

// A height of open connections that counts as a flood (MemoryReturn), and
// how often the listener looks whether one has gone.
constexpr std::size_t kFloodConnections = 1000;
constexpr std::chrono::seconds kMemoryWatch{1};

// The open connections at which the listener makes the reactor's states
// for all it may hold (Impl::SetAsideReactorStates).
constexpr std::size_t kSetAsideAt = 256;
// The descriptors the states' making leaves free below the process's limit.
constexpr rlim_t kSpareDescriptors = 512;

// How long an I/O thread's part of a memory return waits for the other
// threads' parts to have begun (Impl::ReturnArenaTops): a thread running a
// call itself comes late, and the others go on without it.
constexpr std::chrono::milliseconds kTopMeetingWait{20};

}  // namespace

struct Listener::Impl {
  Impl(const ServerOptions& options, RequestRoad& road, std::shared_ptr<std::atomic<std::size_t>> open)
      : ioThreads(std::max<std::size_t>(options.ioThreads, 1) + kCallerSlots),
        workers(std::max<std::size_t>(options.workerThreads, 1), kCallerSlots),
        shared{options, road, workers, std::move(open),
               std::make_shared<ConnectionTable>(options.maxConnections,
                                                 std::max<std::size_t>(options.maxConnectionsPerAddress, 1),
                                                 options.maxWaitingCallsPerAddress),
               std::make_shared<BodyBudget>(options.bodyBudgetBytes),
               std::make_shared<HandshakeLine>(options.maxHandshakes, options.maxHandshakesPerAddress)},
        acceptor(io),
        retry(io),
        memoryWatch(io),
        acceptStrand(asio::make_strand(io)) {}

  // The accept's handlers and the stop's close run on one strand: the I/O
  // threads would otherwise close the acceptor under a handler that is
  // arming the next accept.
  void Accept() {
    auto accepted = [this](const boost::system::error_code& ec, tcp::socket socket) {
      if (ec) return OnAcceptError(ec);
      Start(std::move(socket));
      AcceptWaiting();
      Accept();
    };
    acceptor.async_accept(asio::make_strand(io), asio::bind_executor(acceptStrand, std::move(accepted)));
  }

  // Takes the connections already waiting in the listen queue, at most
  // kAcceptBatch, before the next accept is armed. Each armed accept's
  // handler waits its turn behind every handler queued for the I/O threads:
  // under a flood of busy connections that turn comes a few hundred times a
  // second, and a burst of thousands of new connections would hold a new
  // client in the listen queue for seconds. An error (none waiting, out of
  // descriptors) ends the batch; the armed accept meets it again and
  // handles it.
  void AcceptWaiting() {
    boost::system::error_code ec;
    if (!acceptor.non_blocking()) acceptor.non_blocking(true, ec);
    for (std::size_t i = 0; i < kAcceptBatch && !ec; ++i) {
      tcp::socket socket(asio::make_strand(io));
      acceptor.accept(socket, ec);
      if (!ec) Start(std::move(socket));
    }
  }

  // On the accept's strand, as MemoryReturn's count of the height.
  void WatchMemory() {
    memoryWatch.expires_after(kMemoryWatch);
    memoryWatch.async_wait(asio::bind_executor(acceptStrand, [this](const boost::system::error_code& ec) {
      if (ec) return;
      if (memory.TimeToReturn(shared.open->load())) {
        ReturnArenaTops();
        ReturnFreeMemory();
      }
      WatchMemory();
    }));
  }

  // The connections' memory is made and freed by the I/O threads, in their
  // own allocator arenas, whose free tops malloc_trim leaves
  // (platform/arena_top.h): kept whole where the process keeps its freed
  // heap, and above glibc's own threshold where a flood's last frees were
  // small. So each I/O thread gives its own back: one job per thread, each
  // waiting a moment for the others to have begun, so that no two run on
  // one thread while another has none.
  void ReturnArenaTops() {
    struct Meeting {
      std::mutex mutex;
      std::condition_variable all;
      std::size_t arrived = 0;
    };
    auto meeting = std::make_shared<Meeting>();
    for (std::size_t i = 0; i < ioThreads; ++i) {
      asio::post(io, [meeting, threads = ioThreads] {
        {
          std::unique_lock<std::mutex> lock(meeting->mutex);
          if (++meeting->arrived == threads) meeting->all.notify_all();
          meeting->all.wait_for(lock, kTopMeetingWait, [&] { return meeting->arrived >= threads; });
        }
        ReturnArenaTop();
      });
    }
  }

  // Asio keeps the reactor's state of every socket it has seen (168 bytes)
  // in a pool for the next socket as long as the io_context lives, and
  // makes a new one only when the pool is empty. Made one at a time as a
  // flood's connections arrive, each lay among its connection's own
  // memory in the arena of the I/O thread that took it, and after the
  // flood each held its page: 10 000 idle connections left some 40 MB
  // resident that no trim could give back. So once kSetAsideAt connections
  // stand, the listener makes the states for all it may hold side by side
  // (some 1.8 MB for 10 000), by registering as many descriptors
  // (duplicates of one socket) and letting them go; the flood then takes
  // its states from the pool. It costs a few tens of milliseconds on the
  // accept's strand, once per listener, and so waits for a height that an
  // ordinary day (or a test) does not reach and every flood passes early.
  // Beyond the connections' bound, room for those still closing while new
  // ones come.
  void SetAsideReactorStates() {
    const std::size_t count = shared.options.maxConnections + shared.options.maxConnections / 16;
    const int original = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (original < 0) return;
    // In small blocks: one array of them all (about 1 MB) would be mapped
    // on its own, and its free would raise glibc's own trim threshold for
    // good, keeping the arenas' tops.
    std::deque<tcp::socket> held;
    // Never up to the process's limit of descriptors: for the moment the
    // copies stand, a database file, a log or an accept on another thread
    // would be refused. No more states are needed than descriptors the
    // process may hold.
    rlimit limit{};
    const bool bounded = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    for (std::size_t i = 0; i < count; ++i) {
      const int copy = ::fcntl(original, F_DUPFD_CLOEXEC, 0);
      if (copy < 0) break;  // out of descriptors: the states made so far
      if (bounded && static_cast<rlim_t>(copy) + kSpareDescriptors >= limit.rlim_cur) {
        ::close(copy);
        break;
      }
      boost::system::error_code ec;
      tcp::socket socket(io);
      socket.assign(tcp::v4(), copy, ec);
      if (ec) {
        ::close(copy);
        break;
      }
      held.push_back(std::move(socket));
    }
    ::close(original);
  }  // the held sockets close here, their states going to the pool

  void Start(tcp::socket socket) {
    boost::system::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);  // answers are small; no Nagle delay
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) return;  // gone already
    const std::string address = remote.address().to_string();
    if (tls) {
      Admit<TlsStream>(std::move(socket), address, remote.port());
    } else {
      Admit<tcp::socket>(std::move(socket), address, remote.port());
    }
  }

  // A connection the table does not take is closed at once (with the
  // socket), so its client learns it now rather than waiting for nothing.
  template <class Stream>
  void Admit(tcp::socket socket, const std::string& address, unsigned short port) {
    std::shared_ptr<Connection<Stream>> connection;
    const ConnectionTable::Verdict verdict = shared.table->Enter(address, [&]() -> ConnectionTable::Entry& {
      connection =
          std::make_shared<Connection<Stream>>(shared, std::move(socket), address + ":" + std::to_string(port));
      ++*shared.open;  // the connection's destructor counts it off
      return *connection;
    });
    if (verdict == ConnectionTable::Verdict::Taken) {
      const std::size_t open = shared.open->load();
      memory.Opened(open);
      if (open >= kSetAsideAt && !statesSetAside) {
        statesSetAside = true;
        SetAsideReactorStates();
      }
      return connection->Start();
    }
    if (verdict == ConnectionTable::Verdict::AddressFull) {
      shared.road.LogRefusal(address + ":" + std::to_string(port), addressFull);
    }
  }

  void OnAcceptError(const boost::system::error_code& ec) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    // Out of descriptors or memory, or a connection that went before it was
    // taken: the listener itself is fine, so try again shortly.
    if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
        ec == asio::error::connection_aborted || ec.value() == ENFILE || ec == asio::error::connection_reset) {
      retry.expires_after(std::chrono::milliseconds(50));
      retry.async_wait(asio::bind_executor(acceptStrand, [this](const boost::system::error_code& waited) {
        if (!waited) Accept();
      }));
      return;
    }
    Trace("Listener lost: " + ec.message());
    lost = true;
    io.stop();
  }

  // The configured I/O threads and one for each caller slot: however many
  // of them run calls, the configured number still serve the sockets.
  const std::size_t ioThreads;
  // The connections live in the io_context's handlers and go with it; what
  // they use is declared before it and so destroyed after: the TLS context
  // (their streams), the workers (they hand their calls to them) and the
  // state they share.
  std::unique_ptr<asio::ssl::context> tls;
  WorkerPool workers;
  ConnectionShared shared;
  asio::io_context io;
  tcp::acceptor acceptor;
  asio::steady_timer retry;
  asio::steady_timer memoryWatch;
  MemoryReturn memory{kFloodConnections};
  bool statesSetAside = false;  // on the accept's strand (SetAsideReactorStates)
  asio::strand<asio::io_context::executor_type> acceptStrand;
  std::atomic<bool> lost{false};
  // The refusal of a connection beyond its address's share, for the log.
  const std::string addressFull = "the address holds " + std::to_string(shared.table->MaxPerAddress()) +
                                  " connections already";
};

Listener::Listener(const ServerOptions& options, RequestRoad& road, std::shared_ptr<std::atomic<std::size_t>> open)
    : impl_(std::make_unique<Impl>(options, road, std::move(open))) {}

Listener::~Listener() {
  Stop();
  // The pending handlers and with them the connections go with the
  // io_context, before what they use (see Impl's members).
  impl_.reset();
}

bool Listener::Bind(std::string& error) {
  const ServerOptions& options = impl_->shared.options;
  if (!options.tlsCertFile.empty() && !options.tlsKeyFile.empty()) {
    impl_->tls = MakeServerTlsContext(options.tlsCertFile, options.tlsKeyFile, error);
    if (!impl_->tls) return false;
    impl_->shared.tls = impl_->tls.get();
  }
  boost::system::error_code ec;
  const asio::ip::address address =
      asio::ip::make_address(options.address.empty() ? "0.0.0.0" : options.address, ec);
  if (ec) {
    error = "bad address " + options.address;
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
  tcp::acceptor& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  // Only a restart may take the port over from its own closing
  // connections: SO_REUSEADDR, never SO_REUSEPORT (a second server on the
  // port would take half of the calls).
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = ec.message();
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return false;
  }
  port_ = acceptor.local_endpoint().port();
  impl_->Accept();
  impl_->WatchMemory();
  return true;
}

bool Listener::Run() {
  const std::size_t count = impl_->ioThreads;
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < count; ++i) threads.emplace_back([this] { impl_->io.run(); });
  impl_->io.run();
  for (std::thread& t : threads) t.join();
  return !impl_->lost;
}

std::size_t Listener::WaitingCalls() { return impl_->workers.WaitingJobs(); }
std::size_t Listener::IdleWorkers() { return impl_->workers.IdleWorkers(); }
std::size_t Listener::TlsHandshakes() { return impl_->shared.handshakes->Count(); }

void Listener::Stop() {
  if (!impl_) return;
  asio::post(impl_->acceptStrand, [impl = impl_.get()] {
    boost::system::error_code ignored;
    impl->acceptor.close(ignored);
    impl->retry.cancel();
    impl->memoryWatch.cancel();
  });
  impl_->workers.Stop();
  impl_->io.stop();
}

}  // namespace kalvex::http
