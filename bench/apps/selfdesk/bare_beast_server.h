// The yardstick of the road benchmarks: a bare Boost.Beast server on
// loopback that answers every POST to one path with answer(body), on as
// many I/O threads as the machine has cores, keep-alive, no checks, no
// sessions, no worker hop.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kalvex::bench {

class BareBeastServer {
 public:
  using Answer = std::function<std::string(const std::string& body)>;
  BareBeastServer(std::string path, Answer answer);  // listens on a free port at once
  ~BareBeastServer();
  BareBeastServer(const BareBeastServer&) = delete;
  BareBeastServer& operator=(const BareBeastServer&) = delete;
  int Port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kalvex::bench
