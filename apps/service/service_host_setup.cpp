/*
 * Fills the setup with the real process's parts; the unit folder and Systemctl keep the struct's
 * defaults, and the settings hooks stay unset, so InstallService skips them unless the caller adds
 * them.
 */
#include "apps/service/service_host_setup.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace kalvex {

ServiceHostSetup SystemServiceHostSetup(const std::string& dataFolder) {
  // Static because the setup holds only plain pointers to both, which must outlive this call.
  static ProcessCommandRunner runner;
  static ConsoleTerminal console;
  ServiceHostSetup setup;
  std::error_code error;
  setup.ExecutablePath = std::filesystem::read_symlink("/proc/self/exe", error).string();
  setup.DataFolder = dataFolder;
  setup.Runner = &runner;
  setup.Console = &console;
  setup.Environment = ProcessEnvironment();
  setup.Home = setup.Environment(kHomeVariable).value_or("");
  setup.IsAdministrator = [] { return ::geteuid() == 0; };
  // systemd's own test whether it is the running init system (sd_booted).
  setup.SystemdRunning = [] {
    std::error_code ignored;
    return std::filesystem::is_directory("/run/systemd/system", ignored);
  };
  setup.Sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
  return setup;
}

}  // namespace kalvex
