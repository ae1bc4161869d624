/*
 * Takes a program through its start-up steps in a fixed order and stops at the first that fails,
 * with an outcome that StartupExitCode turns into a process exit code. The steps fill globals,
 * which EventLogFolder and DescribeStartup read later, so both belong after a start-up that ended
 * in Continue.
 */
#include "common/base/program_start.h"

#include "common/base/base_ini.h"
#include "common/base/startvalues.h"
#include "platform/ini_file.h"

namespace kalvex {

StartupResult RunProgramStartup(const ProgramProfile& profile, const std::string& applicationName,
                                bool singleInstance) {
  InitProcessStartValues();
  Profile = profile;
  ApplicationName = applicationName;
  // Needs the name assigned just above. A second instance leaves here, before the INI file is
  // read.
  if (singleInstance && IsInstanceRunning()) return {StartupOutcome::SecondInstance, {}};
  try {
    ReadBaseIni();
  } catch (const IniFileError& e) {
    // Only IniFileError becomes an outcome; other exceptions pass on to the caller.
    return {StartupOutcome::UnreadableIni, e.what()};
  }
  if (!IsBaseIniPlausible()) return {StartupOutcome::ImplausibleIni, ImplausibleIniMessage()};
  return {};
}

int StartupExitCode(StartupOutcome outcome) {
  switch (outcome) {
    case StartupOutcome::Continue: return 0;
    case StartupOutcome::SecondInstance: return 0;
    case StartupOutcome::ImplausibleIni: return 2;
    case StartupOutcome::UnreadableIni: return 2;
  }
  // Reached only by a value outside the enumeration.
  return 1;
}

std::string EventLogFolder() {
  if (!BaseIni.Embedded) return StartValues.LogDir;
  // An empty prefix counts as none, which avoids a doubled slash: prefix "a" gives LocalDataDir +
  // "/a/Temp", otherwise "/Temp" follows directly.
  const bool prefixed = BaseIni.UseAliasPrefix && !BaseIni.AliasPrefix.empty();
  return StartValues.LocalDataDir + (prefixed ? "/" + BaseIni.AliasPrefix : std::string()) + "/Temp";
}

std::string DescribeStartup() {
  // Embedded wins when Local is set as well.
  const char* mode = BaseIni.Embedded ? "eingebettet" : BaseIni.Local ? "lokaler Server" : "entfernter Server";
  std::string text;
  text += Profile.ApplicationTitle + " " + ExeVersion + "\n";
  text += "  Programm:       " + StartValues.ExeFileName + "\n";
  text += "  INI-Datei:      " + BaseIniPath() + "\n";
  text += "  Datenordner:    " + StartValues.LocalDataDir + "\n";
  text += "  Protokoll:      " + EventLogFolder() + "\n";
  text += std::string("  Verbindung:     ") + mode;
  if (!BaseIni.Embedded && !BaseIni.Local) text += " " + BaseIni.ConnectStr + ":" + std::to_string(BaseIni.ServerPort);
  text += "\n";
  return text;
}

}  // namespace kalvex
