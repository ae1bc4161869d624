// The service operations over systemctl. "Exists" means systemd has the unit
// loaded; "running" means it is active.
#pragma once

#include <stdexcept>
#include <string>

#include "apps/service/command_runner.h"

namespace kalvex {

// A failed start, with systemctl's own text.
class ServiceControlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SystemdControl {
 public:
  // systemctl is the program to run, by name or path.
  SystemdControl(CommandRunner& runner, std::string systemctl);

  bool ServiceExists(const std::string& serviceName);
  bool ServiceIsRunning(const std::string& serviceName);
  // True when started; a failed start raises ServiceControlError.
  bool StartServiceByName(const std::string& serviceName);
  // Whether systemctl accepted the stop.
  bool StopServiceByName(const std::string& serviceName);

  // The steps of installing and removing; each answers systemctl's result.
  CommandResult DaemonReload();
  CommandResult Enable(const std::string& serviceName);
  CommandResult Disable(const std::string& serviceName);

  // The last command run and its result, for the message of a failure.
  const std::vector<std::string>& LastCommand() const { return lastCommand_; }
  const CommandResult& LastResult() const { return lastResult_; }

 private:
  CommandResult Systemctl(std::vector<std::string> arguments);

  CommandRunner& runner_;
  std::string systemctl_;
  std::vector<std::string> lastCommand_;
  CommandResult lastResult_;
};

}  // namespace kalvex
