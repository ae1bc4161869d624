#include "apps/service/unit_file.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

std::string ExecStartLine(const std::string& executable) {
  const std::string text = ServiceUnitText({"Selfdesk", "Kalvex ESS Server", executable});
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

TEST(UnitFile, TheUnitIsNamedAfterTheService) { EXPECT_EQ(UnitFileName("Selfdesk"), "Selfdesk.service"); }

}  // namespace
}  // namespace kalvex
