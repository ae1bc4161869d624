#include "apps/selfdesk/server/ess_server.h"

#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "platform/db/db_error.h"
#include "platform/db/server_connections.h"
#include "platform/ini_file.h"
#include "platform/log_throttle.h"
#include "platform/trace.h"

namespace kalvex::selfdesk {

namespace {

std::string Title() { return Profile.ApplicationTitle; }

}  // namespace

bool IsNewConnectionLoss(const std::exception& error) {
  const auto* dbError = dynamic_cast<const db::DbError*>(&error);
  // A connection given up is one whose loss was reported before (the
  // report gives up the others): reporting it again after the reconnect
  // swapped in new connections would start a second one for nothing.
  return dbError != nullptr && dbError->Kind() == db::ErrorKind::ConnectionLost &&
         dbError->SqlState() != db::kGivenUpSqlState;
}

Tdm_ESS_Server::Tdm_ESS_Server() = default;

Tdm_ESS_Server::~Tdm_ESS_Server() { StopServer(); }

int Tdm_ESS_Server::Port() const {
  if (server_ && server_->BoundPort() != 0) return server_->BoundPort();
  return portOverride_ >= 0 ? portOverride_ : settings_.serverPort;
}

void Tdm_ESS_Server::StartServer() {
  if (runner_.joinable()) return;
  const std::string folder = iniFolder_.empty() ? StartValues.IniDir : iniFolder_;
  Trace(Title() + " liest Voreinstellungen aus " + kSelfdeskIniName);
  try {
    settings_ = ReadSelfdeskIni(SelfdeskIniPath(folder));
  } catch (const IniFileError& e) {
    // An unreadable file serves on the defaults, as a missing one does.
    Trace(Title() + " " + e.what());
    settings_ = SelfdeskSettings{};
  }

  http::ServerOptions options;
  options.address = settings_.serverAddress;
  options.port = portOverride_ >= 0 ? portOverride_ : settings_.serverPort;
  options.secureKey = settings_.secureKey;
  options.tlsCertFile = settings_.tlsCertFile;
  options.tlsKeyFile = settings_.tlsKeyFile;
  options.maxConnectionsPerAddress = settings_.maxConnectionsPerAddress;
  options.maxWaitingCallsPerAddress = settings_.maxWaitingCallsPerAddress;
  server_ = std::make_unique<http::RemoteServer>(options);
  for (std::size_t i = 0; i < modules_.size(); ++i) {
    Trace(Title() + " Debug " + std::to_string(i + 1));
    server_->AddModule(*modules_[i]);
  }
  // One rule for a lost connection, whether the error ends the call or a
  // site keeps it and answers by its result (a gate's flags read, a list
  // that reads as empty): the reconnect starts with the first one met.
  const std::function<void(const std::exception&)> road = [hook = reconnectHook_](const std::exception& e) {
    if (hook && IsNewConnectionLoss(e)) hook();
  };
  server_->SetExceptionHook(road);
  SetKeptFailureHook(road);
  keptFailureHookSet_ = true;
  if (closeHook_) server_->SetSessionCloseHook(closeHook_);
  if (!server_->IsTls()) Trace(Title() + " warning: plain HTTP, the connection is not encrypted");
  if (settings_.secureKey.empty()) Trace(Title() + " warning: no SecureKey set, every caller is let in");

  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    stop_ = false;
  }
  runner_ = std::thread([this] { Run(); });
}

void Tdm_ESS_Server::StopServer() {
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    stop_ = true;
  }
  stopWake_.notify_all();
  if (keptFailureHookSet_) {
    SetKeptFailureHook({});
    keptFailureHookSet_ = false;
  }
  if (server_) server_->Stop();
  if (runner_.joinable()) runner_.join();
  listening_ = false;
}

bool Tdm_ESS_Server::Pause() {
  std::unique_lock<std::mutex> lock(stopMutex_);
  return !stopWake_.wait_for(lock, retryInterval_, [this] { return stop_; });
}

void Tdm_ESS_Server::Run() {
  const std::string where = settings_.serverAddress + ":" + std::to_string(server_->Options().port);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(stopMutex_);
      if (stop_) return;
    }
    if (!server_->Bind()) {
      Trace(Title() + " cannot listen at " + where + ", next attempt in " +
            std::to_string(retryInterval_.count()) + " ms");
      if (!Pause()) return;
      continue;
    }
    Trace(Title() + " Datenkanal gestartet, wartet an Adresse " + settings_.serverAddress + ":" +
          std::to_string(server_->BoundPort()));
    listening_ = true;
    const bool stopped = server_->ListenAfterBind();
    listening_ = false;
    if (stopped || server_->Stopping()) return;
    Trace(Title() + " listener at " + where + " lost, listening again");
    if (!Pause()) return;
  }
}

}  // namespace kalvex::selfdesk
