// The start-up every program runs before it connects: start values, its
// profile, the single-instance test, the shared INI file and its
// plausibility test.
#pragma once

#include <string>

#include "common/base/program_profile.h"

namespace kalvex {

enum class StartupOutcome {
  Continue,         // go on and connect
  SecondInstance,   // another instance runs: end quietly
  ImplausibleIni,   // the message was given: end
  UnreadableIni,    // the INI file exists but cannot be read: end
};

struct StartupResult {
  StartupOutcome Outcome = StartupOutcome::Continue;
  std::string Message;  // the text to show for ImplausibleIni and UnreadableIni
};

// applicationName names the single-instance lock; singleInstance is set for
// the programs that refuse to run twice.
StartupResult RunProgramStartup(const ProgramProfile& profile, const std::string& applicationName,
                                bool singleInstance);

// The exit code a program ends with for an outcome other than Continue.
int StartupExitCode(StartupOutcome outcome);

// A few lines saying where the program takes its settings and data from,
// and where its event log goes.
std::string DescribeStartup();

// The folder of the database event log: LogDir, in the embedded mode the
// "Temp" folder below the data folder of the alias prefix.
std::string EventLogFolder();

}  // namespace kalvex
