#include "apps/service/service_host_setup.h"

#include <thread>

namespace kalvex {

ServiceHostSetup SystemServiceHostSetup(const std::string& executablePath, const std::string& dataFolder) {
  static ProcessCommandRunner runner;
  static ConsoleTerminal console;
  ServiceHostSetup setup;
  setup.ExecutablePath = executablePath;
  setup.DataFolder = dataFolder;
  setup.Runner = &runner;
  setup.Console = &console;
  setup.Environment = ProcessEnvironment();
  setup.Sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
  return setup;
}

}  // namespace kalvex
