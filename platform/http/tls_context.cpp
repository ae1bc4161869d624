/*
 * Builds the server's TLS context in two stages: first the protocol limits, then the certificate
 * chain and its key. A failed check in either stage fills error and returns nullptr, and the
 * unique_ptr frees the partly configured context.
 */
#include "platform/http/tls_context.h"

#include <openssl/ssl.h>

namespace kalvex::http {

std::unique_ptr<boost::asio::ssl::context> MakeServerTlsContext(const std::string& certFile, const std::string& keyFile,
                                                                std::string& error) {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
  boost::system::error_code ec;
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                           ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                       ec);
  SSL_CTX* native = context->native_handle();
  // The result of set_options is still in ec here and is tested first; the native OpenSSL setters
  // report success as 1.
  if (ec || SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_cipher_list(native, kTls12Ciphers) != 1 ||
      SSL_CTX_set1_groups_list(native, "X25519:P-256:P-384") != 1) {
    error = "cannot set the TLS versions and suites";
    return nullptr;
  }
  // TLS 1.3 suites are all forward-secret; OpenSSL's defaults stay.
  SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_COMPRESSION);
  // The file must hold the server's own certificate first, then the intermediates.
  context->use_certificate_chain_file(certFile, ec);
  if (!ec) context->use_private_key_file(keyFile, ssl::context::pem, ec);
  if (ec) {
    error = "cannot load the TLS certificate or key: " + ec.message();
    return nullptr;
  }
  return context;
}

}  // namespace kalvex::http
