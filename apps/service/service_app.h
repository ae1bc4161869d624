// The service host: decides between service and desktop, and installs,
// removes, starts and stops the systemd service on request.
#pragma once

#include <optional>
#include <string>

#include "apps/service/command_line.h"
#include "apps/service/kalvex_service.h"
#include "apps/service/service_host_setup.h"
#include "apps/service/service_log.h"
#include "apps/service/systemd_control.h"

namespace kalvex {

struct HostOutcome {
  // True: the process acted on the service or ran as it and ends with
  // ExitCode. False: desktop mode.
  bool Ended = false;
  // 0 done; 1 an action failed; 2 a name on the command line is unsafe.
  int ExitCode = 0;
};

class TkalvexServiceApp {
 public:
  explicit TkalvexServiceApp(ServiceHostSetup setup);

  // serviceName and displayName are the defaults that SERVICENAME and
  // DISPLAYNAME replace; hooks run the service when systemd started us.
  HostOutcome Run(const CommandLine& commandLine, const std::string& serviceName,
                  const std::string& displayName, const ServiceHooks& hooks);

  bool IsServiceMode() const;

  bool LoggingOn() const { return log_.LoggingOn(); }
  bool Installed() const { return installed_; }
  bool Started() const { return started_; }
  const std::string& ServiceName() const { return serviceName_; }
  const std::string& DisplayName() const { return displayName_; }

 private:
  struct Switches;

  HostOutcome ActOnService(const Switches& switches, const ServiceHooks& hooks);
  void StopBeforeUninstall(const Switches& switches);
  int StartInstalled(const Switches& switches);
  int StopInstalled(const Switches& switches);
  // Why installing or removing cannot be done here; nothing when it can.
  std::optional<std::string> MissingPrerequisite() const;
  int InstallService();
  int UninstallService();
  void StartAfterInstall(const Switches& switches, int& exitCode);
  int Fail(const char* what, const std::string& detail);
  std::string UnitPath() const;

  ServiceHostSetup setup_;
  SystemdControl control_;
  ServiceLog log_;
  bool installed_ = false;
  bool started_ = false;
  std::string serviceName_;
  std::string displayName_;
};

// Set once the host takes the service path (process-wide); the main window
// reads it to behave as a service: no tray icon, no dialogs, a later start.
bool RunningAsService();

}  // namespace kalvex
