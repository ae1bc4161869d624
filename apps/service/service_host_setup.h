// What the service host works with. The program gives it the system's unit
// folder, systemctl, real processes and the console; the tests give it a
// temporary folder, a fake runner and scripted answers.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/service/command_runner.h"
#include "apps/service/service_mode.h"
#include "apps/service/terminal.h"

namespace kalvex {

struct ServiceFile {
  std::string Path;
  std::filesystem::perms Mode;
};

struct ServiceHostSetup {
  std::string UnitFolder = "/etc/systemd/system";
  std::string Systemctl = "systemctl";
  std::string ExecutablePath;  // absolute; the unit's ExecStart runs it
  std::string DataFolder;      // given to the service user at installation; empty: none
  // The settings files the service reads, given to the service user at
  // installation with their mode when they exist (they may lie outside the
  // data folder, beside the executable).
  std::vector<ServiceFile> SettingsFiles;
  // The program's own step of the installation, before the settings files
  // are given away (Selfdesk: its key); it may tell the console what it did.
  // Answers nothing on success, else the text of the failure.
  std::function<std::optional<std::string>(Terminal&)> PrepareSettings;
  // Takes PrepareSettings back when a later step fails; answers nothing
  // when it did, else why not. Empty: nothing to take back.
  std::function<std::optional<std::string>()> UndoSettings;
  // The folder the service reads its settings from, which the installation
  // names; empty: not named.
  std::string SettingsFolder;
  // The KALVEX_HOME the installation runs with (empty: none): the unit
  // gives it to the service, which then reads what was prepared here.
  std::string Home;
  // What installing and removing need, checked before anything changes:
  // root's rights and systemd as the running init system. Unset: taken as given.
  std::function<bool()> IsAdministrator;
  std::function<bool()> SystemdRunning;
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
