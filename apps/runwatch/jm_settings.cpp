/*
 * Holds the program's one settings object and fills it in up to two steps. Reading the INI section
 * sets every field, and a command-line switch then overrides the two run flags. The switch has to
 * be applied after the read, which would otherwise overwrite both flags again.
 */
#include "apps/runwatch/jm_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "platform/ini_file.h"
#include "platform/trace.h"

namespace kalvex::runwatch {

tJMSettings JMSettings;

namespace {

// "dd.mm.yyyy" with an optional "hh:nn" or "hh:nn:ss" after a blank.
bool ParseGermanDateTime(const std::string& text, TDateTime& value) {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  const int n = std::sscanf(text.c_str(), "%d.%d.%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second);
  // A result of 3 is a date alone, 5 adds hours and minutes, 6 the seconds; 4 would be an hour
  // without minutes and is refused. Fields not read stay 0, so a bare date means midnight.
  if (n < 3 || n == 4 || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0) return false;
  const auto date = TryEncodeDate(year, month, day);
  if (!date) return false;
  // The time is added as a fraction of a day: 06:30 gives 23400 / 86400, about 0.27.
  value = *date + (hour * 3600 + minute * 60 + second) / 86400.0;
  return true;
}

}  // namespace

void tJMSettings::Clear() {
  RunCalc = false;
  RunShow = false;
  Cycle = 0;
  Expand = false;
  StartPage = 0;
  CalcRange = 0;
  ShowRange = 0;
  DebugMode = false;
  DebugStart = EncodeDate(2000, 1, 1) + 0.5;  // 01.01.2000 12:00:00
}

std::string JMSettingsFileName() { return RunwatchProfile().IniBaseName + ".INI"; }

std::string JMSettingsPath() { return JoinPath(StartValues.IniDir, JMSettingsFileName()); }

void tJMSettings::ReadFromIni(const std::string& section) {
  const std::string path = JMSettingsPath();
  Trace(Profile.ApplicationTitle + " liest Vizuzedora-Voreinstellungen aus " + path + ", Abschnitt " + section);
  try {
    // Fields are assigned one by one, so an exception part way keeps those already read and leaves
    // the rest as they were before the call.
    const IniFile ini(path);
    RunCalc = ini.ReadBool(section, "RunCalc", true);
    RunShow = ini.ReadBool(section, "RunShow", false);
    Cycle = ini.ReadInteger(section, "Cycle", 3);
    Expand = ini.ReadBool(section, "Expand", false);
    StartPage = ini.ReadInteger(section, "StartPage", 2);
    CalcRange = ini.ReadInteger(section, "CalcRange", 2);
    ShowRange = ini.ReadInteger(section, "ShowRange", 3);
    DebugMode = ini.ReadBool(section, "DebugMode", false);
    const std::string start = ini.ReadString(section, "DebugStart", "");
    TDateTime parsed = 0;
    // A missing, empty or unparsable text gives the current time instead.
    DebugStart = (!start.empty() && ParseGermanDateTime(start, parsed)) ? parsed : Now();
  } catch (const std::exception& e) {
    // An unreadable file leaves the defaults; the state line below follows all the same.
    Trace(Profile.ApplicationTitle + ": " + e.what());
  }
  Trace(RunCalc ? "JM-Berechnung ist aktiv" : "JM-Berechnung ist inaktiv");
}

void ApplyCommandLineSwitch(tJMSettings& settings, const std::string& firstParameter) {
  std::string upper = firstParameter;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  // Any other parameter, an empty one included, leaves both flags as they are.
  if (upper == "/SLAVE") {
    settings.RunCalc = false;
    settings.RunShow = true;
  } else if (upper == "/MASTER") {
    settings.RunCalc = true;
    settings.RunShow = false;
  }
}

}  // namespace kalvex::runwatch
