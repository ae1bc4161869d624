#include "apps/service/help_switch.h"

#include "apps/service/help_text.h"

namespace kalvex {

bool ShowHelpIfAsked(const CommandLine& commandLine, Terminal& terminal,
                     const EnvironmentLookup& environment, const HelpWindow& window) {
  // "--help" is HELP written with "-" as Linux programs write it: the
  // switch's "-" and the name "-help".
  if (!commandLine.HasSwitch("HELP") && !commandLine.HasSwitch("-HELP") && !commandLine.HasSwitch("?")) return false;
  const std::string text = ProgramHelpText();
  terminal.Show(MessageKind::Information, text);
  if (window && HasDisplay(environment)) window(text);
  return true;
}

}  // namespace kalvex
