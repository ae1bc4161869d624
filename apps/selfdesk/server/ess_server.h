// Selfdesk's HTTP server (the remote-function road of platform/http) with
// its settings file, its start and stop, and the hooks of the programs
// around it.
//
//   Tdm_ESS_Server server;
//   server.AddModule(common);   // "/common", "/swt", "/evalpze", "/evalbde"
//   server.SetReconnectHook([] { ... reconnect by the profile ... });
//   server.StartServer();       // listens on a thread of its own
//   ...
//   server.StopServer();
//
// StartServer reads "Selfdesk.INI" from the settings folder (German trace
// lines as the installation's tools expect them), warns in English about
// plain HTTP and an empty key, and listens; a failed bind or a lost
// listener is traced and retried every 5 s until StopServer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/selfdesk/server/selfdesk_ini.h"
#include "platform/http/remote_server.h"

namespace kalvex::selfdesk {

// Whether the error is a lost connection not reported before: the one the
// reconnect hook is run for.
bool IsNewConnectionLoss(const std::exception& error);

class Tdm_ESS_Server {
 public:
  Tdm_ESS_Server();
  ~Tdm_ESS_Server();
  Tdm_ESS_Server(const Tdm_ESS_Server&) = delete;
  Tdm_ESS_Server& operator=(const Tdm_ESS_Server&) = delete;

  // Modules are linked in the order added; they outlive the server.
  void AddModule(http::RemoteModule& module) { modules_.push_back(&module); }
  // Runs on the thread that met a lost database connection while the
  // server runs: a worker whose handler's exception says so, or any thread
  // whose kept failure (LogFailureByResult) does. Set before StartServer.
  void SetReconnectHook(std::function<void()> hook) { reconnectHook_ = std::move(hook); }
  // Runs once for each session that expires or ends with the server.
  void SetSessionCloseHook(std::function<void(const std::string&)> hook) { closeHook_ = std::move(hook); }
  // The folder of "Selfdesk.INI"; StartValues.IniDir unless set.
  void SetIniFolder(std::string folder) { iniFolder_ = std::move(folder); }
  // Replaces the file's port (0: any free port; for tests) and the pause
  // between two attempts to listen.
  void SetPortOverride(int port) { portOverride_ = port; }
  void SetRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }

  // Reads the settings and starts listening on a thread of its own.
  void StartServer();
  void StopServer();

  const SelfdeskSettings& Settings() const { return settings_; }
  bool Listening() const { return listening_; }
  // The port listened on (the settings' port unless overridden).
  int Port() const;
  http::RemoteServer* Server() const { return server_.get(); }

 private:
  void Run();
  // Waits the retry interval; false when StopServer came first.
  bool Pause();

  std::vector<http::RemoteModule*> modules_;
  std::function<void()> reconnectHook_;
  std::function<void(const std::string&)> closeHook_;
  std::string iniFolder_;
  int portOverride_ = -1;
  std::chrono::milliseconds retryInterval_{5000};

  SelfdeskSettings settings_;
  std::unique_ptr<http::RemoteServer> server_;
  std::thread runner_;
  std::atomic<bool> listening_{false};
  std::mutex stopMutex_;
  std::condition_variable stopWake_;
  bool stop_ = false;
  bool keptFailureHookSet_ = false;
};

}  // namespace kalvex::selfdesk
