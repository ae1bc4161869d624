// The program entry's help: HELP or "?" prints the command-line help and,
// when a display is there and answers, shows it in the help window as well.
#pragma once

#include <functional>
#include <string>

#include "apps/service/command_line.h"
#include "apps/service/service_mode.h"
#include "apps/service/terminal.h"

namespace kalvex {

// Shows the help text in the window "Kommandozeilen-Optionen" and returns
// when it is closed; the desktop library provides it.
using HelpWindow = std::function<void(const std::string& helpText)>;

// True when HELP (also as "--help") or "?" is given: ProgramHelpText went to the terminal and,
// with a display that answers and a window given, to the window; the program then ends.
bool ShowHelpIfAsked(const CommandLine& commandLine, Terminal& terminal,
                     const EnvironmentLookup& environment, const HelpWindow& window);

}  // namespace kalvex
