/*
 * Checks how the service's command line is read: which arguments count as switches, how a value is
 * cut from one, and that the program name is left out. The first two tests run tables of cases
 * through a fresh CommandLine each, the last one goes through FromMain.
 */
#include "apps/service/command_line.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(CommandLine, SwitchesStartWithSlashOrDashInAnyCase) {
  struct Case {
    std::vector<std::string> arguments;
    std::string name;
    bool found;
  };
  const std::vector<Case> cases = {
      {{"/INSTALL"}, "INSTALL", true},
      {{"-install"}, "INSTALL", true},
      {{"/InStAlL"}, "INSTALL", true},
      {{"-NoIcon"}, "NoIcon", true},
      {{"/?"}, "?", true},
      {{"-?"}, "?", true},
      {{"INSTALL"}, "INSTALL", false},      // no prefix
      {{"//INSTALL"}, "INSTALL", false},
      {{"/INSTALLX"}, "INSTALL", false},    // the whole argument is the switch
      {{"/INSTALL:1"}, "INSTALL", false},
      {{"/"}, "INSTALL", false},
      {{"x", "/START", "y"}, "START", true},
      {{}, "HELP", false},
  };
  for (const auto& c : cases) {
    // The row without arguments has no front element, so it gets a label of its own.
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
    EXPECT_EQ(CommandLine(c.arguments).HasSwitch(c.name), c.found);
  }
}

// An empty value counts as not given, so the search goes on: "/SERVICENAME:" followed by
// "/SERVICENAME:b" yields "b". A single blank is a value.
TEST(CommandLine, AValuedSwitchNeedsAColonAndAValueAndTheFirstOneWins) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {{"/SERVICENAME:Selfdesk2"}, "Selfdesk2"},
      {{"-servicename:Zwei"}, "Zwei"},
      {{"/SERVICENAME:"}, std::nullopt},            // empty: as if not given
      {{"/SERVICENAME"}, std::nullopt},
      {{"/SERVICENAMEX:a"}, std::nullopt},
      {{"SERVICENAME:a"}, std::nullopt},
      {{"/SERVICENAME:a:b"}, "a:b"},                // everything after the first colon
      {{"/SERVICENAME:", "/SERVICENAME:b"}, "b"},  // the empty one does not count
      {{"/SERVICENAME:a", "-SERVICENAME:b"}, "a"},
      {{"/SERVICENAME: "}, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    EXPECT_EQ(CommandLine(c.arguments).SwitchValue("SERVICENAME"), c.value);
  }
}

TEST(CommandLine, FromMainLeavesOutTheProgramName) {
  // A switch stands where the program name belongs, so the test would notice if the first entry
  // were read too.
  const char* argv[] = {"/INSTALL", "/START"};
  const CommandLine line = CommandLine::FromMain(2, argv);
  EXPECT_FALSE(line.HasSwitch("INSTALL"));
  EXPECT_TRUE(line.HasSwitch("START"));
}

}  // namespace
}  // namespace kalvex
