#include "apps/service/unit_file.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

std::string ExecStartLine(const std::string& executable) {
  const std::string text = ServiceUnitText({"Selfdesk", "Kalvex ESS Server", executable, ""});
  const auto begin = text.find("ExecStart=");
  return text.substr(begin, text.find('\n', begin) - begin);
}

// The executable path is ours, not the user's, but it may hold anything a
// file name may: it must stay one word and one line, expanded by nothing.
TEST(UnitFile, TheExecutableStaysOneQuotedWordOnOneLine) {
  struct Case {
    std::string path;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"/usr/bin/selfdesk", R"(ExecStart="/usr/bin/selfdesk" /ServiceName:Selfdesk)"},
      {"/opt/Kalvex Zeit/bin/selfdesk", R"(ExecStart="/opt/Kalvex Zeit/bin/selfdesk" /ServiceName:Selfdesk)"},
      {R"(/opt/a"b\c/selfdesk)", R"(ExecStart="/opt/a\"b\\c/selfdesk" /ServiceName:Selfdesk)"},
      {"/opt/100%/$HOME/selfdesk", R"(ExecStart="/opt/100%%/$$HOME/selfdesk" /ServiceName:Selfdesk)"},
      {"/opt/a\nUser=root/selfdesk", R"(ExecStart="/opt/a\x0aUser=root/selfdesk" /ServiceName:Selfdesk)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExecStartLine(c.path), c.line);
  }
}

// The service user is unprivileged, yet listens on port 80 by default and
// holds one descriptor per connection; a failed start is tried again.
TEST(UnitFile, TheServiceSectionGrantsThePortAndTheFilesAndRestarts) {
  const std::string text = ServiceUnitText({"Selfdesk", "Kalvex ESS Server", "/usr/bin/selfdesk", ""});
  const auto begin = text.find("[Service]\n");
  ASSERT_NE(begin, std::string::npos);
  EXPECT_EQ(text.substr(begin, text.find("\n\n", begin) - begin + 1),
            "[Service]\n"
            "Environment=KALVEX_SERVICE=1\n"
            "ExecStart=\"/usr/bin/selfdesk\" /ServiceName:Selfdesk\n"
            "User=kalvex\n"
            "Group=kalvex\n"
            "AmbientCapabilities=CAP_NET_BIND_SERVICE\n"
            "CapabilityBoundingSet=CAP_NET_BIND_SERVICE\n"
            "LimitNOFILE=65536\n"
            "UMask=0007\n"
            "Restart=on-failure\n"
            "RestartSec=2\n"
            "TimeoutStopSec=15\n");
  EXPECT_GE(kServiceOpenFiles, 10000);
}

// An installation made with KALVEX_HOME prepared that folder (the key, the
// owner): the service must read it, not the folder beside the executable.
// The value stays one assignment on one line; "$" means nothing there.
TEST(UnitFile, TheHomeOfTheInstallationGoesIntoTheServicesEnvironment) {
  struct Case {
    std::string home;
    std::string line;  // empty: no such line
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"/srv/kalvex", R"(Environment="KALVEX_HOME=/srv/kalvex")"},
      {"/srv/Kalvex Daten", R"(Environment="KALVEX_HOME=/srv/Kalvex Daten")"},
      {R"(/srv/100%/$x"y\z)", R"(Environment="KALVEX_HOME=/srv/100%%/$x\"y\\z")"},
      {"/srv/a\nUser=root", R"(Environment="KALVEX_HOME=/srv/a\x0aUser=root")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home);
    const std::string text = ServiceUnitText({"Selfdesk", "Kalvex ESS Server", "/usr/bin/selfdesk", c.home});
    const auto begin = text.find("Environment=KALVEX_SERVICE=1\n");
    ASSERT_NE(begin, std::string::npos);
    const auto next = begin + std::string("Environment=KALVEX_SERVICE=1\n").size();
    const std::string following = text.substr(next, text.find('\n', next) - next);
    if (c.line.empty()) {
      EXPECT_EQ(following.rfind("ExecStart=", 0), 0u) << following;
    } else {
      EXPECT_EQ(following, c.line);
    }
  }
}

TEST(UnitFile, TheUnitIsNamedAfterTheService) { EXPECT_EQ(UnitFileName("Selfdesk"), "Selfdesk.service"); }

}  // namespace
}  // namespace kalvex
