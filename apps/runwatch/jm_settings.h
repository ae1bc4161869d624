// Runwatch's own settings: the file "Runwatch_V4.INI" in the settings
// folder, section "Settings". The file is only read, never written; the
// cycle time changed on screen lasts until the program ends.
//
// The defaults of a missing key (calculation on, display off) differ from
// the values after Clear (everything off), which the object holds until the
// main window reads the file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace kalvex::runwatch {

struct tJMSettings {
  bool RunCalc = false;
  bool RunShow = false;
  std::int32_t Cycle = 0;      // minutes
  bool Expand = false;
  std::int32_t StartPage = 0;  // 1 orders, 2 employees, 3 resources
  std::int32_t CalcRange = 0;  // days
  std::int32_t ShowRange = 0;  // days
  // Read and kept; nothing depends on them.
  bool DebugMode = false;
  TDateTime DebugStart = 0;

  tJMSettings() { Clear(); }
  void Clear();
  void AssignTo(tJMSettings& dest) const { dest = *this; }

  // Reads the section of the file in the settings folder into this object;
  // writes the trace line naming the file and, also when reading fails, the
  // line "JM-Berechnung ist aktiv" / "ist inaktiv".
  void ReadFromIni(const std::string& section);
};

// "Runwatch_V4.INI"
std::string JMSettingsFileName();
// The settings folder + JMSettingsFileName().
std::string JMSettingsPath();

// The one settings object of the program.
extern tJMSettings JMSettings;

// The first command-line parameter, compared without regard to case:
// "/SLAVE" shows only (no recalculation), "/MASTER" recalculates only.
void ApplyCommandLineSwitch(tJMSettings& settings, const std::string& firstParameter);

}  // namespace kalvex::runwatch
