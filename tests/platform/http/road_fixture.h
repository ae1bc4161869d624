// A remote server on a free port of 127.0.0.1 with small test modules, and a
// self-signed certificate for the HTTPS case.
//   /test:  echo (PNr, optional Count 7, Badge "0", When), slow, queued,
//           throw, throwLogged (says it logged its failure itself)
//   /other: slow, queued
// "slow" and "queued" hold the module's lock and wait for a partner call;
// "queued" says so in its registration and runs in the module's lane.
//   /short: ping; its sessions live one second
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/http/remote_server.h"

namespace kalvex::http::testing {

inline constexpr const char* kTestKey = "0123456789abcdef0123456789abcdef";

// Counts what the server's connection hook reports, so that a test waits
// for the server to have seen a client leave instead of for a time.
class ConnectionProbe {
 public:
  std::function<void(ConnectionEvent)> Hook();
  // Whether the server has seen n clients leave (connections gone) since
  // the probe was made, within 10 s.
  bool WaitPeersLeft(int n) { return WaitFor(peersLeft_, n); }
  bool WaitGone(int n) { return WaitFor(gone_, n); }

 private:
  bool WaitFor(const int& count, int n);
  std::mutex mutex_;
  std::condition_variable changed_;
  int peersLeft_ = 0;
  int gone_ = 0;
};

class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Hooks of a derived fixture, run before the server binds.
  virtual void AdjustOptions(ServerOptions&) {}
  virtual void AddFunctions(RemoteModule& /*test*/) {}

  httplib::Client NewClient() const;
  static httplib::Headers KeyHeaders() { return {{"Authorization", std::string("Bearer ") + kTestKey}}; }

  std::unique_ptr<RemoteServer> server;
  ConnectionProbe probe;
  std::atomic<int> handlerRuns{0};
  std::atomic<int> inside{0};
  std::atomic<int> maxInside{0};

 private:
  void AddSlow(RemoteModule& module, const char* name, bool holdsModuleLock);
  RemoteModule test_{"/test"};
  RemoteModule other_{"/other"};
  RemoteModule short_{"/short", 1};
  std::thread listener_;
};

// A fresh RSA key and a self-signed certificate for 127.0.0.1 in a temp
// folder, which goes with this object.
class TlsFiles {
 public:
  TlsFiles();  // throws when they cannot be made
  ~TlsFiles();
  TlsFiles(const TlsFiles&) = delete;
  TlsFiles& operator=(const TlsFiles&) = delete;

  const std::string& Cert() const { return cert_; }
  const std::string& Key() const { return key_; }

 private:
  std::filesystem::path folder_;
  std::string cert_;
  std::string key_;
};

}  // namespace kalvex::http::testing
