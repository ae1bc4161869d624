/*
 * Builds a systemctl command line for each service operation and runs it through the
 * CommandRunner. Every call passes through Systemctl, which keeps the command and its result so
 * that a caller can word a failure afterwards. Only a failed start throws; the other operations
 * answer a bool or the result itself.
 */
#include "apps/service/systemd_control.h"

#include "apps/service/unit_file.h"

namespace kalvex {

SystemdControl::SystemdControl(CommandRunner& runner, std::string systemctl)
    : runner_(runner), systemctl_(std::move(systemctl)) {}

CommandResult SystemdControl::Systemctl(std::vector<std::string> arguments) {
  // The program goes in front, so lastCommand_ holds the complete command line, such as systemctl,
  // stop, x.service.
  arguments.insert(arguments.begin(), systemctl_);
  lastCommand_ = arguments;
  lastResult_ = runner_.Run(arguments);
  return lastResult_;
}

bool SystemdControl::ServiceExists(const std::string& serviceName) {
  // The answer is a word and a line break; "loaded\n" is trimmed to "loaded" before it is
  // compared. An exit code of 0 alone does not prove that the unit exists.
  const auto result = Systemctl({"show", "--property=LoadState", "--value", UnitFileName(serviceName)});
  std::string state = result.Output;
  while (!state.empty() && (state.back() == '\n' || state.back() == ' ')) state.pop_back();
  return result.ExitCode == 0 && state == "loaded";
}

bool SystemdControl::ServiceIsRunning(const std::string& serviceName) {
  return Systemctl({"is-active", "--quiet", UnitFileName(serviceName)}).ExitCode == 0;
}

bool SystemdControl::StartServiceByName(const std::string& serviceName) {
  const auto result = Systemctl({"start", UnitFileName(serviceName)});
  if (result.ExitCode != 0) throw ServiceControlError(FailureText(lastCommand_, result));
  return true;
}

bool SystemdControl::StopServiceByName(const std::string& serviceName) {
  return Systemctl({"stop", UnitFileName(serviceName)}).ExitCode == 0;
}

CommandResult SystemdControl::DaemonReload() { return Systemctl({"daemon-reload"}); }

CommandResult SystemdControl::Enable(const std::string& serviceName) {
  return Systemctl({"enable", UnitFileName(serviceName)});
}

CommandResult SystemdControl::Disable(const std::string& serviceName) {
  return Systemctl({"disable", UnitFileName(serviceName)});
}

}  // namespace kalvex
