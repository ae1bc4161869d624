// The server's TLS settings: TLS 1.2 and 1.3 only, and only suites with a
// forward-secret key exchange (ECDHE, X25519) and an AEAD cipher: no static
// RSA key exchange, no CBC with SHA-1.
#pragma once

#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <string>

namespace kalvex::http {

// nullptr (and why in error) when the certificate or key cannot be loaded.
std::unique_ptr<boost::asio::ssl::context> MakeServerTlsContext(const std::string& certFile, const std::string& keyFile,
                                                                std::string& error);

// The TLS 1.2 suites the server offers, in OpenSSL's notation.
inline constexpr const char* kTls12Ciphers = "ECDHE+AESGCM:ECDHE+CHACHA20";

}  // namespace kalvex::http
