#include "apps/service/service_user.h"

#include <filesystem>
#include <system_error>

#include "apps/service/unit_file.h"

namespace kalvex {

namespace {

std::optional<std::string> RunStep(CommandRunner& runner, const std::vector<std::string>& argv) {
  const CommandResult result = runner.Run(argv);
  if (result.ExitCode == 0) return std::nullopt;
  return FailureText(argv, result);
}

}  // namespace

std::optional<std::string> ProvideServiceUser(CommandRunner& runner, const std::string& dataFolder) {
  const std::string user = kServiceUser;
  if (runner.Run({"getent", "passwd", user}).ExitCode != 0) {
    // useradd --user-group refuses when a group of that name is there already.
    const bool groupExists = runner.Run({"getent", "group", user}).ExitCode == 0;
    std::vector<std::string> useradd = {"useradd", "--system"};
    if (groupExists) useradd.insert(useradd.end(), {"--gid", user});
    else useradd.push_back("--user-group");
    useradd.insert(useradd.end(), {"--home-dir", dataFolder.empty() ? "/nonexistent" : dataFolder,
                                   "--no-create-home", "--shell", "/usr/sbin/nologin", user});
    if (auto failure = RunStep(runner, useradd)) return failure;
  }
  if (dataFolder.empty()) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(dataFolder, error);
  if (error) return dataFolder + ": " + error.message();
  return RunStep(runner, {"chown", "-R", "--", user + ":" + user, dataFolder});
}

}  // namespace kalvex
