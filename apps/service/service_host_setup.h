// What the service host works with. The program gives it the system's unit
// folder, systemctl, real processes and the console; the tests give it a
// temporary folder, a fake runner and scripted answers.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "apps/service/command_runner.h"
#include "apps/service/service_mode.h"
#include "apps/service/terminal.h"

namespace kalvex {

struct ServiceHostSetup {
  std::string UnitFolder = "/etc/systemd/system";
  std::string Systemctl = "systemctl";
  std::string ExecutablePath;  // absolute; the unit's ExecStart runs it
  std::string DataFolder;      // given to the service user at installation; empty: none
  CommandRunner* Runner = nullptr;
  Terminal* Console = nullptr;
  EnvironmentLookup Environment;
  std::function<void(std::chrono::milliseconds)> Sleep;
};

// The setup of the real program: /etc/systemd/system, systemctl, processes,
// the console, the process environment, a real sleep and this process's own
// executable. dataFolder is where the service keeps its databases and logs.
ServiceHostSetup SystemServiceHostSetup(const std::string& dataFolder);

}  // namespace kalvex
