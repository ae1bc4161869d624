// The identity of the running program, set once by its start-up code before
// it reads the INI file or connects. A value a program does not set keeps its
// start value (0, false or empty).
#pragma once

#include <string>

namespace kalvex {

struct ProgramProfile {
  int ApplicationID = 0;          // Runwatch 10, Selfdesk 5, Wallboard 2
  std::string ApplicationTitle;   // first word group of trace lines
  std::string IniBaseName;        // base name of the program's own INI file
  bool ConnectMainDB = false;     // connect opens the main and add-on databases
  bool ConnectSysDB = false;      // connect opens the system database
  bool UseInternalLogin = false;  // remote sessions log in as the internal user
  bool CacheWanted = false;
  bool KeepUserTable = false;
  bool KeepSysConnection = false;
  bool AllowSchemaUpdate = false;
  bool ShowRebuildProgress = false;
};

extern ProgramProfile Profile;
// The application name the program sets at start; names the single-instance lock.
extern std::string ApplicationName;

// The three programs' profiles.
ProgramProfile RunwatchProfile();
ProgramProfile SelfdeskProfile();
ProgramProfile WallboardProfile();

// Log-in names of the database sessions, formed from the product word.
extern const std::string ProductWord;        // "kalvex"
extern const std::string RegularLoginName;   // "kalvex_regular"
extern const std::string InternalLoginName;  // "kalvex_internal"

// True when another instance with the same application name runs; otherwise
// this process becomes the running instance until it ends.
bool IsInstanceRunning();

}  // namespace kalvex
