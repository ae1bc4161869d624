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
  // A display named but not answering (a closed X session, a stale DISPLAY
  // over ssh) would stop the program in the toolkit's start after the text
  // was printed: the terminal's text is then the only one.
  if (window && HasDisplay(environment) && DisplayReachable(environment)) window(text);
  return true;
}

}  // namespace kalvex
