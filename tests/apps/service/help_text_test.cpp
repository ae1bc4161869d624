#include "apps/service/help_text.h"

#include <gtest/gtest.h>

#include "apps/service/help_switch.h"
#include "tests/apps/service/service_host_fakes.h"

namespace kalvex {
namespace {

TEST(HelpText, TheLinesJoinedByCrLfWithoutABreakAtTheEnd) {
  const std::string help = GetCommandLineHelp();
  EXPECT_TRUE(help.starts_with("/HELP, /?\r\n  Zeigt diese Hilfe an\r\n/INSTALL\r\n  Installiert den Dienst\r\n"));
  EXPECT_NE(help.find("\r\n/STOP\r\n  Hält den Dienst an\r\n"), std::string::npos);
  EXPECT_NE(help.find("\r\n/USERNAME:domain\\user\r\n  Benutzerkonto in Domäne\\Konto-Schreibweise für den Dienst\r\n"),
            std::string::npos);
  EXPECT_TRUE(help.ends_with(
      "\r\n/DEBUG\r\n  Start in eine Warteschleife von 15 Sekunden, um einen Debugger verbinden zu können"));
  EXPECT_EQ(help.find("INTERACTIVE"), std::string::npos);
  std::size_t breaks = 0, crlfs = 0;
  for (std::size_t at = 0; at < help.size(); ++at) {
    breaks += help[at] == '\n';
    crlfs += help.compare(at, 2, "\r\n") == 0;
  }
  EXPECT_EQ(breaks, 25u);  // 26 lines
  EXPECT_EQ(crlfs, 25u);   // each break a CR LF

  EXPECT_EQ(ProgramHelpText(), help + "\r\n/NOICON\r\n  Kein Icon oder Benutzeroberfläche");
}

TEST(HelpText, HelpAndQuestionMarkPrintTheTextAndShowTheWindowOnlyWithADisplay) {
  // "--help" too: the Linux way of writing the switch HELP with "-".
  for (const char* argument : {"/HELP", "-help", "/Help", "/?", "-?", "--help", "--HELP"}) {
    SCOPED_TRACE(argument);
    for (bool display : {false, true}) {
      testing::ScriptedTerminal terminal;
      std::vector<std::string> shown;
      const EnvironmentLookup environment = [display](const std::string& name) -> std::optional<std::string> {
        if (display && name == "DISPLAY") return ":0";
        return std::nullopt;
      };
      EXPECT_TRUE(ShowHelpIfAsked(CommandLine({"/INSTALL", argument}), terminal, environment,
                                  [&](const std::string& text) { shown.push_back(text); }));
      EXPECT_EQ(terminal.Messages, std::vector<std::string>{"I: " + ProgramHelpText()});
      EXPECT_EQ(shown, display ? std::vector<std::string>{ProgramHelpText()} : std::vector<std::string>{});
    }
  }
  testing::ScriptedTerminal terminal;
  EXPECT_FALSE(ShowHelpIfAsked(CommandLine({"/INSTALL", "HELP", "/HELPME", "--helpme", "---help"}), terminal, ProcessEnvironment(), {}));
  EXPECT_TRUE(terminal.Messages.empty());
}

TEST(HelpText, ADisplayIsX11OrWayland) {
  const auto with = [](std::string name, std::string value) -> EnvironmentLookup {
    return [=](const std::string& asked) -> std::optional<std::string> {
      if (asked == name) return value;
      return std::nullopt;
    };
  };
  EXPECT_TRUE(HasDisplay(with("DISPLAY", ":1")));
  EXPECT_TRUE(HasDisplay(with("WAYLAND_DISPLAY", "wayland-0")));
  EXPECT_FALSE(HasDisplay(with("DISPLAY", "")));
  EXPECT_FALSE(HasDisplay(with("KALVEX_SERVICE", "x")));
}

}  // namespace
}  // namespace kalvex
