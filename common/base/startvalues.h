// Process start values: where the running program lies and from which
// folders it takes its settings, its event log and its local data.
//
// Rules:
//  - Installed (the executable lies below /usr or /opt): settings, log and
//    data live in "Kalvex" below the common application-data folder, that is
//    /var/lib/Kalvex, created at start when missing.
//  - Otherwise (portable): settings and log beside the executable; data in the
//    install folder, which is the executable's folder cut before its first
//    path component "bin" (".../kalvex/bin/" gives ".../kalvex").
//  - KALVEX_HOME, when set, replaces both: settings, log and data all live there.
// Path case is kept: paths on this system are case-sensitive.
#pragma once

#include <optional>
#include <string>

namespace kalvex {

struct ProcessFolders {
  std::string ExeFileName;
  std::string ProgramDir;        // with trailing '/'
  std::string InstallDir;
  std::string ProgramFilesDir;
  std::string CommonAppDataDir;
  std::string CommonDataDir;     // no trailing '/'
  std::string IniDir;
  std::string LogDir;
  std::string DataDir;
  std::string LocalDataDir;      // DataDir + "/LocalData"
  bool Installed = false;        // below /usr or /opt
};

// Pure derivation, for the start-up and for tests.
ProcessFolders DeriveFolders(const std::string& exeFileName, const std::optional<std::string>& kalvexHome);

// Joins a folder and a name with exactly one '/'.
std::string JoinPath(const std::string& dir, const std::string& name);

// The start values of this process; valid after InitProcessStartValues.
extern ProcessFolders StartValues;
extern std::string ExeVersion;  // "4.5.0.1", compiled in

// Fills StartValues from the running executable and KALVEX_HOME and creates
// the common data folder when it is the one in use. Runs once, first thing
// in main; calling it again re-reads the environment.
void InitProcessStartValues();

}  // namespace kalvex
