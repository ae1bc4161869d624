// The HTTPS server's protocol versions and suites, tried with OpenSSL
// clients that offer one thing each.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/http/remote_server.h"
#include "tests/platform/http/raw_client.h"
#include "tests/platform/http/road_fixture.h"

namespace kalvex::http {
namespace {

// Whether a client offering only these versions and TLS 1.2 suites gets
// through the handshake. Security level 0, so that the client really
// offers what the case names.
bool Handshakes(int port, int maxVersion, const char* ciphers) {
  testing::RawClient raw(port);
  if (!raw.Connected()) return false;
  const std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> ctx(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
  SSL_CTX_set_security_level(ctx.get(), 0);
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_VERSION);
  SSL_CTX_set_max_proto_version(ctx.get(), maxVersion);
  if (ciphers && SSL_CTX_set_cipher_list(ctx.get(), ciphers) != 1) return false;
  const std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(ctx.get()), &SSL_free);
  SSL_set_fd(ssl.get(), raw.Fd());
  return SSL_connect(ssl.get()) == 1;
}

// An HTTPS server on a free port of 127.0.0.1.
ServerOptions TlsOptions(const testing::TlsFiles& files) {
  ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.tlsCertFile = files.Cert();
  options.tlsKeyFile = files.Key();
  return options;
}

TEST(RoadTlsSettings, OnlyTls12And13WithForwardSecretSuites) {
  const testing::TlsFiles files;
  RemoteServer server(TlsOptions(files));
  ASSERT_TRUE(server.Bind());
  std::thread listener([&] { server.ListenAfterBind(); });
  struct Case {
    const char* what;
    int maxVersion;
    const char* ciphers;
    bool accepted;
  };
  const Case cases[] = {
      {"TLS 1.3", TLS1_3_VERSION, nullptr, true},
      {"TLS 1.2, ECDHE with AES-GCM", TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", true},
      {"TLS 1.2, ECDHE with ChaCha20", TLS1_2_VERSION, "ECDHE-RSA-CHACHA20-POLY1305", true},
      {"TLS 1.1", TLS1_1_VERSION, "ALL:@SECLEVEL=0", false},
      {"TLS 1.0", TLS1_VERSION, "ALL:@SECLEVEL=0", false},
      {"TLS 1.2, static RSA key exchange", TLS1_2_VERSION, "AES128-GCM-SHA256:AES256-SHA", false},
      {"TLS 1.2, CBC with SHA-1", TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA:ECDHE-RSA-AES256-SHA", false},
      {"TLS 1.2, finite-field DHE", TLS1_2_VERSION, "DHE-RSA-AES128-GCM-SHA256", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Handshakes(server.BoundPort(), c.maxVersion, c.ciphers), c.accepted);
  }
  server.Stop();
  listener.join();
}

// A client that connects to the HTTPS port and says nothing is closed after
// the handshake's own deadline (1 s here), not the request's minute; one
// that shakes hands in time is served on the same server.
TEST(RoadTlsSettings, SilentClientIsClosedAfterTheHandshakeDeadline) {
  const testing::TlsFiles files;
  ServerOptions options = TlsOptions(files);
  options.tlsHandshakeSeconds = 1;
  RemoteServer server(options);
  ASSERT_TRUE(server.Bind());
  std::thread listener([&] { server.ListenAfterBind(); });
  {
    testing::RawClient silent(server.BoundPort());
    ASSERT_TRUE(silent.Connected());
    const auto begin = std::chrono::steady_clock::now();
    const testing::RawClient::Received got = silent.Receive(std::chrono::seconds(10));
    EXPECT_TRUE(got.closed);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10)) << "long before the minute";
    EXPECT_TRUE(Handshakes(server.BoundPort(), TLS1_3_VERSION, nullptr));
  }
  server.Stop();
  listener.join();
}

// A handshake record announcing 512 bytes, 20 of them sent.
std::string HalfHello() { return std::string("\x16\x03\x01\x02\x00", 5) + std::string(20, '\x01'); }

// Whether the server's handshakes come to n within 5 s.
bool WaitInLine(RemoteServer& server, std::size_t n) {
  for (int i = 0; i < 500 && server.TlsHandshakes() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return server.TlsHandshakes() == n;
}

// Clients that send half a ClientHello and stop hold a handshake's state
// each: beyond the bound of one address its oldest handshake is closed,
// beyond that of all the oldest of an address with several (of all, when
// none has), and a new client still gets through.
TEST(RoadTlsSettings, HalfHandshakesAreBoundedTheOldestMakesRoom) {
  const testing::TlsFiles files;
  ServerOptions options = TlsOptions(files);
  options.maxHandshakes = 3;
  options.maxHandshakesPerAddress = 2;
  RemoteServer server(options);
  ASSERT_TRUE(server.Bind());
  std::thread listener([&] { server.ListenAfterBind(); });
  {
    const std::string half = HalfHello();
    const auto waitInLine = [&](std::size_t n) { return WaitInLine(server, n); };
    const auto start = [&](const char* from) {
      auto client = std::make_unique<testing::RawClient>(server.BoundPort(), from);
      EXPECT_TRUE(client->Send(half));
      return client;
    };
    const auto closed = [](testing::RawClient& c, std::chrono::milliseconds within) { return c.Receive(within).closed; };
    auto a1 = start("127.0.0.2");
    ASSERT_TRUE(waitInLine(1));
    auto a2 = start("127.0.0.2");
    ASSERT_TRUE(waitInLine(2));
    auto a3 = start("127.0.0.2");  // the address holds two: its oldest goes
    EXPECT_TRUE(closed(*a1, std::chrono::seconds(2)));
    EXPECT_FALSE(closed(*a2, std::chrono::milliseconds(200)));
    auto b1 = start("127.0.0.3");
    ASSERT_TRUE(waitInLine(3));
    auto c1 = start("127.0.0.4");  // three in all: the oldest of all goes
    EXPECT_TRUE(closed(*a2, std::chrono::seconds(2)));
    EXPECT_FALSE(closed(*a3, std::chrono::milliseconds(200)));
    EXPECT_FALSE(closed(*b1, std::chrono::milliseconds(200)));
    // A lone handshake outlasts newer ones of an address that holds
    // several: a real client whose handshake is slow under the flood is not
    // what makes room.
    ASSERT_TRUE(waitInLine(3));
    auto b2 = start("127.0.0.3");
    EXPECT_TRUE(closed(*b1, std::chrono::seconds(2)));
    EXPECT_FALSE(closed(*a3, std::chrono::milliseconds(200)));
    EXPECT_FALSE(closed(*c1, std::chrono::milliseconds(200)));
    EXPECT_TRUE(Handshakes(server.BoundPort(), TLS1_3_VERSION, nullptr));
  }
  server.Stop();
  listener.join();
}

// A client whose ClientHello comes in two segments (one lost and sent
// again): OpenSSL writes into memory, the test decides when the bytes go.
class SplitHelloClient {
 public:
  explicit SplitHelloClient(int port, const char* from)
      : raw_(port, from), ctx_(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free), ssl_(nullptr, &SSL_free) {
    ssl_.reset(SSL_new(ctx_.get()));
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl_.get(), in, out);
    in_ = in;
    out_ = out;
    SSL_set_connect_state(ssl_.get());
    SSL_do_handshake(ssl_.get());  // wants the server's answer: the hello is written
    hello_ = Pending();
  }
  bool SendFirstHalf() { return raw_.Connected() && hello_.size() > 10 && raw_.Send(hello_.substr(0, hello_.size() / 2)); }
  // Sends the rest and goes on with the handshake until it is done (true),
  // fails, or the server closes.
  bool Complete() {
    if (!raw_.Send(hello_.substr(hello_.size() / 2))) return false;
    for (int rounds = 0; rounds < 50; ++rounds) {
      const testing::RawClient::Received got = raw_.Receive(std::chrono::milliseconds(200));
      if (!got.bytes.empty()) BIO_write(in_, got.bytes.data(), static_cast<int>(got.bytes.size()));
      const int done = SSL_do_handshake(ssl_.get());
      if (!raw_.Send(Pending())) return false;
      if (done == 1) return true;
      if (SSL_get_error(ssl_.get(), done) != SSL_ERROR_WANT_READ || got.closed) return false;
    }
    return false;
  }

 private:
  std::string Pending() {
    std::string bytes;
    char buffer[4096];
    for (int n; (n = BIO_read(out_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }
  testing::RawClient raw_;
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> ctx_;
  std::unique_ptr<SSL, void (*)(SSL*)> ssl_;
  BIO* in_ = nullptr;
  BIO* out_ = nullptr;
  std::string hello_;
};

// A flood of half handshakes, one per address, each address connecting
// again as soon as it was closed: a client that was never closed before,
// whose ClientHello comes in two halves with the flood's reconnects in
// between, is spared and completes its handshake.
TEST(RoadTlsSettings, AFreshClientOutlastsAFloodThatComesBack) {
  const testing::TlsFiles files;
  ServerOptions options = TlsOptions(files);
  options.maxHandshakes = 4;
  RemoteServer server(options);
  ASSERT_TRUE(server.Bind());
  std::thread listener([&] { server.ListenAfterBind(); });
  // A failed assertion below returns early: the server still stops.
  const std::unique_ptr<std::thread, std::function<void(std::thread*)>> stop(&listener, [&](std::thread* t) {
    server.Stop();
    t->join();
  });
  {
    const std::string half = HalfHello();
    const auto waitInLine = [&](std::size_t n) { return WaitInLine(server, n); };
    const char* flood[] = {"127.0.3.1", "127.0.3.2", "127.0.3.3", "127.0.3.4",
                           "127.0.3.5", "127.0.3.6", "127.0.3.7", "127.0.3.8"};
    std::deque<std::pair<const char*, std::unique_ptr<testing::RawClient>>> inLine;
    const auto start = [&](const char* from) {
      inLine.emplace_back(from, std::make_unique<testing::RawClient>(server.BoundPort(), from));
      EXPECT_TRUE(inLine.back().second->Send(half));
    };
    // The line fills, and four more close the first four: their addresses
    // were closed. The second four leave by themselves, and the first
    // four's addresses fill the line again.
    for (int i = 0; i < 4; ++i) {
      start(flood[i]);
      ASSERT_TRUE(waitInLine(static_cast<std::size_t>(i) + 1));
    }
    for (int i = 4; i < 8; ++i) {
      start(flood[i]);
      ASSERT_TRUE(inLine.front().second->Receive(std::chrono::seconds(5)).closed);
      inLine.pop_front();
    }
    inLine.clear();
    ASSERT_TRUE(waitInLine(0));
    for (int i = 0; i < 4; ++i) {
      start(flood[i]);
      ASSERT_TRUE(waitInLine(static_cast<std::size_t>(i) + 1));  // in this order on the line
    }

    SplitHelloClient fresh(server.BoundPort(), "127.0.4.1");
    ASSERT_TRUE(fresh.SendFirstHalf());
    // The fresh handshake makes room with the oldest of the flood; then the
    // flood comes back, twice the line's length, each time closing its
    // own oldest, never the fresh one.
    ASSERT_TRUE(inLine.front().second->Receive(std::chrono::seconds(5)).closed);
    const char* back = inLine.front().first;
    inLine.pop_front();
    for (int round = 0; round < 8; ++round) {
      start(back);
      ASSERT_TRUE(inLine.front().second->Receive(std::chrono::seconds(5)).closed) << "round " << round;
      back = inLine.front().first;
      inLine.pop_front();
    }
    EXPECT_TRUE(fresh.Complete());
  }
}

}  // namespace
}  // namespace kalvex::http
