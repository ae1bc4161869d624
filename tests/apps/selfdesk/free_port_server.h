// Starts a Selfdesk server of a test on a free port, reading a Selfdesk.INI
// of its own from a fresh temp folder.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "apps/selfdesk/server/ess_server.h"

namespace kalvex::testing {

// Starts `server`, its modules added, and waits up to two seconds for it
// to listen; the caller asserts Listening(). Answers the folder, which the
// caller removes after StopServer.
inline std::filesystem::path StartOnFreePort(selfdesk::Tdm_ESS_Server& server, const std::string& tag) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kalvex_" + tag + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nSecureKey=k1\n";
  server.SetIniFolder(folder.string());
  server.SetPortOverride(0);
  server.StartServer();
  for (int i = 0; i < 200 && !server.Listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return folder;
}

}  // namespace kalvex::testing
