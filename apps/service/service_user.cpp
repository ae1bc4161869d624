#include "apps/service/service_user.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "apps/service/unit_file.h"

namespace kalvex {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> RunStep(CommandRunner& runner, const std::vector<std::string>& argv) {
  const CommandResult result = runner.Run(argv);
  if (result.ExitCode == 0) return std::nullopt;
  return FailureText(argv, result);
}

// "uid:gid" of a path as it is now; nothing when it cannot be read.
std::optional<std::string> OwnerOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
}

std::optional<std::string> MakeUser(CommandRunner& runner, const std::string& dataFolder, InstallJournal& journal) {
  const std::string user = kServiceUser;
  if (runner.Run({"getent", "passwd", user}).ExitCode == 0) return std::nullopt;
  // useradd --user-group refuses when a group of that name is there already.
  const bool groupExists = runner.Run({"getent", "group", user}).ExitCode == 0;
  std::vector<std::string> useradd = {"useradd", "--system"};
  if (groupExists) useradd.insert(useradd.end(), {"--gid", user});
  else useradd.push_back("--user-group");
  useradd.insert(useradd.end(), {"--home-dir", dataFolder.empty() ? "/nonexistent" : dataFolder,
                                 "--no-create-home", "--shell", "/usr/sbin/nologin", user});
  if (auto failure = RunStep(runner, useradd)) return failure;
  // userdel also removes the group useradd made with the user.
  journal.Done("Benutzer " + user + " angelegt", [&runner, user] { return RunStep(runner, {"userdel", user}); });
  return std::nullopt;
}

std::optional<std::string> GiveFolder(CommandRunner& runner, const std::string& dataFolder, InstallJournal& journal) {
  const std::string owner = std::string(kServiceUser) + ":" + kServiceUser;
  std::error_code error;
  const bool existed = fs::exists(dataFolder, error);
  const std::optional<std::string> previousOwner = existed ? OwnerOf(dataFolder) : std::nullopt;
  fs::create_directories(dataFolder, error);
  if (error) return dataFolder + ": " + error.message();
  if (!existed) {
    journal.Done("Ordner " + dataFolder + " angelegt", [dataFolder]() -> std::optional<std::string> {
      std::error_code removeError;
      fs::remove(dataFolder, removeError);  // empty: nothing was put there
      if (removeError) return removeError.message();
      return std::nullopt;
    });
  }
  if (auto failure = RunStep(runner, {"chown", "-R", "--", owner, dataFolder})) return failure;
  if (previousOwner) {
    // The folder's owner as it was, for the folder and everything below it:
    // an installation finds them under one owner as a rule.
    journal.Done("Besitzer von " + dataFolder + " geändert", [&runner, dataFolder, previousOwner] {
      return RunStep(runner, {"chown", "-R", "--", *previousOwner, dataFolder});
    });
  }
  return std::nullopt;
}

std::optional<std::string> GiveFile(CommandRunner& runner, const ServiceFile& file, InstallJournal& journal) {
  std::error_code error;
  if (!fs::exists(file.Path, error)) return std::nullopt;
  const fs::perms previousMode = fs::status(file.Path, error).permissions();
  const std::optional<std::string> previousOwner = OwnerOf(file.Path);
  // The mode first: the file may hold the key, and chown must not hand it
  // over while others could still read it.
  fs::permissions(file.Path, file.Mode, fs::perm_options::replace, error);
  if (error) return file.Path + ": " + error.message();
  const std::string path = file.Path;
  // The owner back first, then the mode: never the old mode for the new owner.
  journal.Done("Rechte von " + path + " geändert", [&runner, path, previousMode, previousOwner]() {
    if (previousOwner) {
      if (auto failure = RunStep(runner, {"chown", "--", *previousOwner, path})) return failure;
    }
    std::error_code modeError;
    fs::permissions(path, previousMode, fs::perm_options::replace, modeError);
    return modeError ? std::optional<std::string>(modeError.message()) : std::nullopt;
  });
  return RunStep(runner, {"chown", "--", std::string(kServiceUser) + ":" + kServiceUser, path});
}

}  // namespace

std::optional<std::string> ProvideServiceUser(CommandRunner& runner, const std::string& dataFolder,
                                              const std::vector<ServiceFile>& files, InstallJournal& journal) {
  if (auto failure = MakeUser(runner, dataFolder, journal)) return failure;
  if (!dataFolder.empty()) {
    if (auto failure = GiveFolder(runner, dataFolder, journal)) return failure;
  }
  for (const ServiceFile& file : files) {
    if (auto failure = GiveFile(runner, file, journal)) return failure;
  }
  return std::nullopt;
}

}  // namespace kalvex
