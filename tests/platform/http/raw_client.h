// A plain TCP client for the tests that must put exact bytes on the wire
// (malformed framing, pipelining, half-closes) and see whether the server
// closes the connection.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace kalvex::http::testing {

class RawClient {
 public:
  // Connects to 127.0.0.1, from the loopback address from (another peer
  // address for the server, such as "127.0.0.2"); Connected() tells.
  explicit RawClient(int port, const char* from = "127.0.0.1");
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Sends all bytes; false when the server has stopped taking them.
  bool Send(std::string_view bytes);
  void ShutdownWrite();
  void Close();

  struct Received {
    std::string bytes;
    bool closed = false;  // the server ended the connection
  };
  // Reads until the server closes or nothing came for quiet; the first
  // bytes (or the close) are waited for up to firstWithin when that is
  // longer, so that an answer that must come is not missed on a busy
  // machine while the quiet after it stays short.
  Received Receive(std::chrono::milliseconds quiet, std::chrono::milliseconds firstWithin = {});

  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// "POST <target>" with the test key and the body, Content-Length set.
std::string PostBytes(const std::string& target, const std::string& body, const std::string& extraHeaders = "");

// Reads until the bytes hold what, at most 5 s.
std::string ReceiveUntil(RawClient& client, const std::string& what);

// How many answers the bytes hold, by their status lines.
int CountAnswers(const std::string& bytes);

}  // namespace kalvex::http::testing
