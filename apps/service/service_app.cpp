#include "apps/service/service_app.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "apps/service/install_journal.h"
#include "apps/service/service_messages.h"
#include "apps/service/service_names.h"
#include "apps/service/service_user.h"
#include "apps/service/unit_file.h"

namespace kalvex {

namespace {
std::atomic<bool> g_runningAsService{false};
}  // namespace

bool RunningAsService() { return g_runningAsService; }

struct TkalvexServiceApp::Switches {
  bool Install, Uninstall, Start, Stop, NoStart, Silent, Debug;

  explicit Switches(const CommandLine& c)
      : Install(c.HasSwitch("INSTALL")),
        Uninstall(c.HasSwitch("UNINSTALL")),
        Start(c.HasSwitch("START")),
        Stop(c.HasSwitch("STOP")),
        NoStart(c.HasSwitch("NOSTART")),
        Silent(c.HasSwitch("SILENT")),
        Debug(c.HasSwitch("DEBUG")) {}

  bool AnyAction() const { return Install || Uninstall || Start || Stop; }
};

TkalvexServiceApp::TkalvexServiceApp(ServiceHostSetup setup)
    : setup_(std::move(setup)), control_(*setup_.Runner, setup_.Systemctl) {}

bool TkalvexServiceApp::IsServiceMode() const { return IsRunningAsService(setup_.Environment); }

HostOutcome TkalvexServiceApp::Run(const CommandLine& commandLine, const std::string& serviceName,
                                   const std::string& displayName, const ServiceHooks& hooks) {
  log_ = ServiceLog(commandLine.SwitchValue("LOGFILE").value_or(""));
  log_.WriteServiceLog("CheckService");
  displayName_ = commandLine.SwitchValue("DISPLAYNAME").value_or(displayName);
  serviceName_ = commandLine.SwitchValue("SERVICENAME").value_or(serviceName);
  // USERNAME and PASSWORD are accepted and change nothing: the service
  // always runs as the service user.

  if (commandLine.HasSwitch("INTERACTIVE")) return {};
  const Switches switches(commandLine);
  if (!switches.AnyAction()) {
    if (!IsServiceMode()) return {};
    log_.WriteServiceLog("check for system");
  }

  // From here on the service name names a file and the display name fills a
  // line of the unit: neither may leave its place.
  if (!IsValidServiceName(serviceName_)) {
    setup_.Console->Show(MessageKind::Error, kInvalidServiceName);
    return {true, 2};
  }
  if (!IsValidDisplayName(displayName_)) {
    setup_.Console->Show(MessageKind::Error, kInvalidDisplayName);
    return {true, 2};
  }
  return ActOnService(switches, hooks);
}

HostOutcome TkalvexServiceApp::ActOnService(const Switches& switches, const ServiceHooks& hooks) {
  log_.WriteServiceLog("init service");
  g_runningAsService = true;
  log_.WriteServiceLog("check cmdline");
  if (switches.Install) log_.WriteServiceLog("Install service");
  if (switches.Uninstall) {
    log_.WriteServiceLog("un-Install service");
    StopBeforeUninstall(switches);
  }
  log_.WriteServiceLog("run service");

  int exitCode = 0;
  try {
    if (switches.Start && !switches.Install) {
      exitCode = StartInstalled(switches);
    } else if (switches.Stop) {
      exitCode = StopInstalled(switches);
    } else {
      installed_ = false;
      if (switches.Install) exitCode = InstallService();
      else if (switches.Uninstall) exitCode = UninstallService();
      else
        exitCode = TkalvexService(log_, switches.Debug, setup_.Sleep).Run(hooks, [this] { started_ = true; });
    }
  } catch (const std::exception&) {
    // A failing start (and anything else in here) ends the program without a
    // message; the exit code still tells a script that it failed.
    return {true, 1};
  }
  StartAfterInstall(switches, exitCode);
  return {true, exitCode};
}

void TkalvexServiceApp::StopBeforeUninstall(const Switches& switches) {
  if (!control_.ServiceIsRunning(serviceName_)) return;
  if (switches.Silent || Confirm(*setup_.Console, kAskStopRunningService))
    control_.StopServiceByName(serviceName_);
}

int TkalvexServiceApp::StartInstalled(const Switches& switches) {
  if (!control_.ServiceExists(serviceName_)) {
    setup_.Console->Show(MessageKind::Information, kServiceDoesNotExist);
    return 1;
  }
  control_.StartServiceByName(serviceName_);
  if (!switches.Silent) setup_.Console->Show(MessageKind::Information, kServiceStarted);
  return 0;
}

int TkalvexServiceApp::StopInstalled(const Switches& switches) {
  // As /START answers: "angehalten" for a service that is not there would
  // report a mistyped name as a success.
  if (!control_.ServiceExists(serviceName_)) {
    setup_.Console->Show(MessageKind::Information, kServiceDoesNotExist);
    return 1;
  }
  const bool stopped = control_.StopServiceByName(serviceName_);
  const std::string refusal = FailureText(control_.LastCommand(), control_.LastResult());
  // The stop is reported whether or not the service ran; but a refused stop
  // (no right to stop it, say) of a service that still runs is no success.
  if (!stopped && control_.ServiceIsRunning(serviceName_)) return Fail(kStopFailed, refusal);
  if (!switches.Silent) setup_.Console->Show(MessageKind::Information, kServiceStopped);
  return 0;
}

std::string TkalvexServiceApp::UnitPath() const {
  return (std::filesystem::path(setup_.UnitFolder) / UnitFileName(serviceName_)).string();
}

int TkalvexServiceApp::Fail(const char* what, const std::string& detail) {
  setup_.Console->Show(MessageKind::Error, std::string(what) + ": " + detail);
  return 1;
}

std::optional<std::string> TkalvexServiceApp::MissingPrerequisite() const {
  if (setup_.IsAdministrator && !setup_.IsAdministrator()) return kNeedsAdministrator;
  if (setup_.SystemdRunning && !setup_.SystemdRunning()) return kNeedsSystemd;
  return std::nullopt;
}

namespace {

// A folder as the service will find it: systemd starts it in "/", so a
// KALVEX_HOME given relative to the installer's working folder would name
// another folder there. Empty stays empty.
std::string AbsoluteFolder(const std::string& folder) {
  if (folder.empty()) return folder;
  std::error_code ignored;
  std::string absolute = std::filesystem::absolute(folder, ignored).lexically_normal().string();
  if (absolute.empty()) return folder;
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  return absolute;
}

}  // namespace

int TkalvexServiceApp::InstallService() {
  // What the installation needs is checked before anything changes; a step
  // that fails later takes back the steps before it, so a failed
  // installation leaves neither a user, nor changed owners, nor a unit.
  if (auto missing = MissingPrerequisite()) return Fail(kInstallFailed, *missing);
  InstallJournal journal;
  const auto failed = [&](const std::string& detail) { return Fail(kInstallFailed, detail + "; " + journal.UndoAll()); };
  if (setup_.PrepareSettings) {
    if (auto failure = setup_.PrepareSettings(*setup_.Console)) return failed(*failure);
    if (setup_.UndoSettings) journal.Done("Einstellungen vorbereitet", setup_.UndoSettings);
  }
  if (auto failure = ProvideServiceUser(*setup_.Runner, setup_.DataFolder, setup_.SettingsFiles, journal))
    return failed(*failure);

  const std::string path = UnitPath();
  {
    std::error_code ignored;
    std::optional<std::string> previous;
    if (std::filesystem::exists(path, ignored)) {
      std::ifstream in(path, std::ios::binary);
      previous = std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream unit(path, std::ios::binary | std::ios::trunc);
    if (unit) unit << ServiceUnitText({serviceName_, displayName_, setup_.ExecutablePath, AbsoluteFolder(setup_.Home)});
    if (!unit) return failed(path + ": " + std::strerror(errno));
    journal.Done("Unit-Datei " + path + " geschrieben", [this, path, previous]() -> std::optional<std::string> {
      std::error_code error;
      if (previous) {
        std::ofstream restore(path, std::ios::binary | std::ios::trunc);
        restore << *previous;
        if (!restore) return std::strerror(errno);
      } else if (!std::filesystem::remove(path, error) && error) {
        return error.message();
      }
      // Best effort: a reload that fails here failed before as well, so
      // systemd never loaded the unit.
      control_.DaemonReload();
      return std::nullopt;
    });
  }
  const CommandResult reloaded = control_.DaemonReload();
  if (reloaded.ExitCode != 0) return failed(FailureText(control_.LastCommand(), reloaded));
  const CommandResult enabled = control_.Enable(serviceName_);
  if (enabled.ExitCode != 0) return failed(FailureText(control_.LastCommand(), enabled));
  installed_ = true;
  if (!setup_.SettingsFolder.empty())
    setup_.Console->Show(MessageKind::Information, kServiceReadsSettings + AbsoluteFolder(setup_.SettingsFolder));
  return 0;
}

int TkalvexServiceApp::UninstallService() {
  const std::string path = UnitPath();
  if (!std::filesystem::exists(path)) {
    setup_.Console->Show(MessageKind::Information, kServiceDoesNotExist);
    return 1;
  }
  if (setup_.IsAdministrator && !setup_.IsAdministrator()) return Fail(kUninstallFailed, kNeedsAdministrator);
  // Without systemd running there is nothing to stop or reload; the unit
  // file still goes, and with it the service.
  const bool systemd = !setup_.SystemdRunning || setup_.SystemdRunning();
  if (systemd) {
    const CommandResult disabled = control_.Disable(serviceName_);
    if (disabled.ExitCode != 0) return Fail(kUninstallFailed, FailureText(control_.LastCommand(), disabled));
  } else {
    setup_.Console->Show(MessageKind::Information, kNoSystemdToReload);
    // What "systemctl enable" made, taken away by hand.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(setup_.UnitFolder) / "multi-user.target.wants" /
                                UnitFileName(serviceName_),
                            ignored);
  }
  std::error_code error;
  if (!std::filesystem::remove(path, error) && error) return Fail(kUninstallFailed, path + ": " + error.message());
  if (systemd) {
    // The unit is gone: that is the removal. A failed reload only means
    // systemd keeps its old view until the next one.
    const CommandResult reloaded = control_.DaemonReload();
    if (reloaded.ExitCode != 0)
      setup_.Console->Show(MessageKind::Information,
                           kReloadFailedAfterRemoval + FailureText(control_.LastCommand(), reloaded));
  }
  // The user stays: the databases and logs in the data folder are its files,
  // and a later user given its number would own them.
  const std::string user = kServiceUser;
  setup_.Console->Show(MessageKind::Information,
                       "Der Dienstbenutzer " + user + " bleibt bestehen: ihm gehören die Daten in " +
                           (setup_.DataFolder.empty() ? std::string("seinem Datenordner") : setup_.DataFolder) +
                           "; wer sie nicht mehr braucht, entfernt ihn mit \"userdel " + user + "\"");
  return 0;
}

void TkalvexServiceApp::StartAfterInstall(const Switches& switches, int& exitCode) {
  if (!installed_ || !switches.Install || switches.NoStart || !control_.ServiceExists(serviceName_)) return;
  const bool start = switches.Start || (!switches.Silent && Confirm(*setup_.Console, kAskStartService));
  if (!start) return;
  try {
    control_.StartServiceByName(serviceName_);
  } catch (const std::exception& e) {
    setup_.Console->Show(MessageKind::Error, std::string(kErrorRunningService) + e.what());
    exitCode = 1;
  }
}

}  // namespace kalvex
