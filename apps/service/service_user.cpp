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

std::optional<std::string> ProvideServiceUser(CommandRunner& runner, const std::string& dataFolder,
                                              const std::vector<ServiceFile>& files) {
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
  if (!dataFolder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(dataFolder, error);
    if (error) return dataFolder + ": " + error.message();
    if (auto failure = RunStep(runner, {"chown", "-R", "--", user + ":" + user, dataFolder})) return failure;
  }
  for (const ServiceFile& file : files) {
    if (!std::filesystem::exists(file.Path)) continue;
    // The mode first: the file may hold the key, and chown must not hand it
    // over while others could still read it.
    std::error_code error;
    std::filesystem::permissions(file.Path, file.Mode, std::filesystem::perm_options::replace, error);
    if (error) return file.Path + ": " + error.message();
    if (auto failure = RunStep(runner, {"chown", "--", user + ":" + user, file.Path})) return failure;
  }
  return std::nullopt;
}

}  // namespace kalvex
