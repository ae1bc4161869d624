#include "apps/service/help_switch.h"

#include "apps/service/help_text.h"

namespace kalvex {

bool ShowHelpIfAsked(const CommandLine& commandLine, Terminal& terminal,
                     const EnvironmentLookup& environment, const HelpWindow& window) {
  if (!commandLine.HasSwitch("HELP") && !commandLine.HasSwitch("?")) return false;
  const std::string text = ProgramHelpText();
  terminal.Show(MessageKind::Information, text);
  if (window && HasDisplay(environment)) window(text);
  return true;
}

}  // namespace kalvex
