/*
 * Works out from the executable's path and KALVEX_HOME where settings, log and data lie.
 * DeriveFolders decides this without creating anything; InitProcessStartValues feeds it the real
 * process values, stores the result in StartValues and then prepares the common folder if that is
 * the one in use.
 */
#include "common/base/startvalues.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/base/basefunc.h"
#include "platform/private_files.h"
#include "platform/trace.h"

namespace kalvex {

ProcessFolders StartValues;
std::string ExeVersion = KALVEX_FILE_VERSION;

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

namespace {

std::string InstallDirOf(const std::string& programDir) {
  std::string dir = CutShortStr(programDir);
  // Cut before the first whole component "bin": "/a/bin/" and "/a/bin" both give "/a".
  for (std::size_t pos = dir.find("/bin"); pos != std::string::npos; pos = dir.find("/bin", pos + 1)) {
    // The character after "/bin" tells a whole component from a longer name: in "/opt/binary/bin/"
    // the first hit is followed by 'a' and skipped, the second gives "/opt/binary".
    const std::size_t after = pos + 4;
    if (after == dir.size() || dir[after] == '/') return dir.substr(0, pos);
  }
  return dir;
}

bool StartsWithDir(const std::string& path, const std::string& dir) {
  // The length test comes first so that the index is valid. The slash keeps "/usrlocal/" from
  // counting as below "/usr"; dir must therefore come without a trailing slash.
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

}  // namespace

ProcessFolders DeriveFolders(const std::string& exeFileName, const std::optional<std::string>& kalvexHome) {
  ProcessFolders f;
  f.ExeFileName = exeFileName;
  const auto slash = exeFileName.rfind('/');
  // A name without a slash, also an empty one, gives the current folder.
  f.ProgramDir = slash == std::string::npos ? std::string("./") : exeFileName.substr(0, slash + 1);
  f.InstallDir = InstallDirOf(f.ProgramDir);
  f.ProgramFilesDir = GetSpecialFolder(CSIDL_PROGRAM_FILES);
  f.CommonAppDataDir = GetSpecialFolder(CSIDL_COMMON_APPDATA);
  f.CommonDataDir = JoinPath(f.CommonAppDataDir, "Kalvex");
  f.Installed = StartsWithDir(f.ProgramDir, "/usr") || StartsWithDir(f.ProgramDir, f.ProgramFilesDir);
  // An empty KALVEX_HOME counts as not set. Installed keeps its value even when the variable wins,
  // so callers must test both.
  if (kalvexHome && !kalvexHome->empty()) {
    f.IniDir = f.LogDir = f.DataDir = *kalvexHome;
  } else if (f.Installed) {
    f.IniDir = f.LogDir = f.DataDir = f.CommonDataDir;
  } else {
    f.IniDir = f.LogDir = f.ProgramDir;
    f.DataDir = f.InstallDir;
  }
  f.LocalDataDir = JoinPath(f.DataDir, "LocalData");
  return f;
}

void InitProcessStartValues() {
  std::error_code ec;
  // With the error code, a failed read gives an empty path instead of an exception.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  const char* home = std::getenv("KALVEX_HOME");
  StartValues = DeriveFolders(exe, home ? std::optional<std::string>(home) : std::nullopt);
  if (home && *home && !std::filesystem::is_directory(home, ec)) {
    // The settings then read as implausible, which alone would send the
    // reader looking in the wrong file.
    Trace(std::string("Der Einstellungsordner ") + home + " (KALVEX_HOME) existiert nicht");
  }
  // Repeats DeriveFolders' choice: the common folder is in use only when installed and without a
  // KALVEX_HOME.
  if (StartValues.Installed && !(home && *home) && !DirectoryAccessible(StartValues.CommonDataDir, true)) {
    // A folder that cannot be created shows up later, where files in it are opened.
    CreatePrivateFolders(StartValues.CommonDataDir, ec);
  }
}

}  // namespace kalvex
