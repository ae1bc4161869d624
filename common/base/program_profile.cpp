/*
 * Describes how the three programs differ as plain values and keeps the profile and name of the
 * one that runs.
 */
#include "common/base/program_profile.h"

#include "platform/instance_lock.h"

namespace kalvex {

ProgramProfile Profile;
std::string ApplicationName;

// Must stay above the two log-in names: objects in one source file are initialized from top to
// bottom, and both names are built from this one.
const std::string ProductWord = "kalvex";
const std::string RegularLoginName = ProductWord + "_regular";
const std::string InternalLoginName = ProductWord + "_internal";

namespace {
// The generation number in the INI base names of the desktop programs.
constexpr int kIniGeneration = 4;
}  // namespace

// Fills a fresh value and leaves the global Profile alone; RunProgramStartup puts the chosen one
// there.
ProgramProfile RunwatchProfile() {
  ProgramProfile p;
  p.ApplicationID = 10;
  p.ApplicationTitle = "Kalvex Vizuzedora";
  p.IniBaseName = "Runwatch_V" + std::to_string(kIniGeneration);
  p.ConnectMainDB = true;
  p.ConnectSysDB = true;
  p.KeepUserTable = true;
  return p;
}

ProgramProfile SelfdeskProfile() {
  ProgramProfile p;
  p.ApplicationID = 5;
  p.ApplicationTitle = "Kalvex ESS Server";
  p.IniBaseName = "Selfdesk";
  p.ConnectMainDB = true;
  p.UseInternalLogin = true;
  p.KeepSysConnection = true;
  return p;
}

ProgramProfile WallboardProfile() {
  ProgramProfile p;
  p.ApplicationID = 2;
  p.ApplicationTitle = "Kalvex Razarozovidodedevur";
  p.IniBaseName = "Wallboard_V" + std::to_string(kIniGeneration);
  p.ConnectMainDB = true;
  p.UseInternalLogin = true;
  return p;
}

// ApplicationName must be set before this call, since it names the lock.
bool IsInstanceRunning() { return AcquireInstanceLockFailed(ApplicationName); }

}  // namespace kalvex
