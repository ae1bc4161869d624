// The HTTPS server's protocol versions and suites, tried with OpenSSL
// clients that offer one thing each.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <memory>
#include <thread>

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

TEST(RoadTlsSettings, OnlyTls12And13WithForwardSecretSuites) {
  const testing::TlsFiles files;
  ServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.tlsCertFile = files.Cert();
  options.tlsKeyFile = files.Key();
  RemoteServer server(options);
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

}  // namespace
}  // namespace kalvex::http
