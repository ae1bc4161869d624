/*
 * Checks how the base settings are read from the INI file, when they count as plausible, and what
 * the global tables and program profiles hold. The INI tests write a file into a temporary folder,
 * let ReadBaseIni() fill the global BaseIni from it and compare the fields. Because BaseIni,
 * Profile and the trace sink are shared by the whole process, the fixture redirects them before a
 * test and resets BaseIni and the sink afterwards.
 */
#include "common/base/base_ini.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "platform/trace.h"

namespace kalvex {
namespace {

class BaseIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("kalvex_baseini_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // ReadBaseIni() takes no path; this global leads it to the test's folder.
    StartValues.IniDir = dir_.string();
    Profile = RunwatchProfile();
    oldSink_ = SetTraceSink([this](std::string_view l) { trace_.emplace_back(l); });
  }
  void TearDown() override {
    // The sink writes into trace_ of this fixture, so the old one returns before the fixture is
    // destroyed.
    SetTraceSink(oldSink_);
    std::filesystem::remove_all(dir_);
    BaseIni = {};
  }
  // Each call replaces the previous file, and the stream closes with the statement, so a read
  // right after it sees the full text.
  void Write(const std::string& text) { std::ofstream(dir_ / BaseIniFileName) << text; }

  std::filesystem::path dir_;
  std::vector<std::string> trace_;
  TraceSink oldSink_;
};

TEST_F(BaseIniTest, Plausibility) {
  struct Case {
    const char* ini;
    bool plausible;
  };
  // The accepted cases name exactly one kind of connection; naming none or all three fails, and
  // "ja" does not switch Embedded on.
  const Case cases[] = {
      {"", false},
      {"[Database]\nConnectStr=db1\n", true},
      {"[Database]\nLocal=1\n", true},
      {"[Database]\nEmbedded=1\n", true},
      {"[Database]\nLocal=1\nEmbedded=1\nConnectStr=db1\n", false},
      {"[Database]\nLocal=0\nEmbedded=0\n", false},
      {"[Database]\nEmbedded=ja\n", false},
  };
  for (const Case& c : cases) {
    Write(c.ini);
    // Every read must start from the defaults. The case with Local=0 and Embedded=0 does not
    // mention ConnectStr, so a "db1" left from the case before would make it plausible.
    ReadBaseIni();
    EXPECT_EQ(IsBaseIniPlausible(), c.plausible) << c.ini;
  }
}

TEST_F(BaseIniTest, DefaultsAndValues) {
  ReadBaseIni();  // no file at all
  EXPECT_EQ(BaseIni.ServerPort, 16000);
  EXPECT_EQ(BaseIni.SecurePort, 17000);
  EXPECT_EQ(BaseIni.CustomTimeout, 30000);
  EXPECT_FALSE(BaseIni.Embedded);
  EXPECT_EQ(BaseIni.ConnectStr, "");

  // The lower-case section and key show that names match regardless of case. ConnectStr is cut
  // from 300 to 255 characters, and 70000 - 65536 gives the port 4464.
  Write("[database]\nconnectstr=" + std::string(300, 'h') +
        "\nServerPort=70000\nSecurePort=abc\nCustomTimeout=45\nUseAliasPrefix=1\nAliasPrefix=test_\n"
        "SkipVersionCheck=2\n[Settings]\nGlobalTestmode=1\n");
  // Set on purpose, so that the check below proves that reading clears it.
  SchemaUpdateRequested = true;
  ReadBaseIni();
  EXPECT_EQ(BaseIni.ConnectStr.size(), 255u);
  EXPECT_EQ(BaseIni.ServerPort, 4464) << "the low 16 bits";
  EXPECT_EQ(BaseIni.SecurePort, 17000) << "not an integer gives the default";
  EXPECT_EQ(BaseIni.CustomTimeout, 45) << "converted only at connect time";
  EXPECT_TRUE(BaseIni.UseAliasPrefix);
  EXPECT_EQ(BaseIni.AliasPrefix, "test_");
  EXPECT_TRUE(BaseIni.SkipVersionCheck);
  EXPECT_TRUE(BaseIni.GlobalTestmode);
  EXPECT_FALSE(SchemaUpdateRequested);
  EXPECT_EQ(trace_.back(), "Kalvex Vizuzedora liest Voreinstellungen aus " + (dir_ / BaseIniFileName).string());
}

TEST_F(BaseIniTest, ImplausibleMessage) {
  EXPECT_EQ(ImplausibleIniMessage(),
            "Die Einstellungen in der INI-Datei KALVEXBASE.INI sind unplausibel!\r\n"
            "Bitte korrigieren und danach neu starten.");
}

TEST_F(BaseIniTest, VersionGate) {
  EXPECT_TRUE(CheckDBVersion(kMinServerVersion));
  EXPECT_TRUE(trace_.empty());
  // One below the minimum is refused with one trace line; the accepted version before it wrote
  // none.
  EXPECT_FALSE(CheckDBVersion(kMinServerVersion - 1));
  ASSERT_EQ(trace_.size(), 1u);
  EXPECT_EQ(trace_[0], "Database Version mismatch! Actual = 149999, Needed = 150000");
  BaseIni.SkipVersionCheck = true;
  EXPECT_TRUE(CheckDBVersion(0));
}

TEST(GlobalState, LeaveReasonIndexAndPlaceholders) {
  // 29 is the last valid index; anything above falls back to 0 and so stays inside the table of
  // names.
  EXPECT_EQ(GetGehtgrundIndex(29), 29);
  EXPECT_EQ(GetGehtgrundIndex(30), 0);
  EXPECT_EQ(GetGehtgrundIndex(255), 0);
  ResetGehtgrundNamen();
  EXPECT_EQ(GehtgrundNamen[0], "00: unbelegt");
  EXPECT_EQ(GehtgrundNamen[29], "29: unbelegt");
}

// Pins the values in which the programs differ, so that a change to one profile does not slip into
// another.
TEST(ProgramProfile, TheThreePrograms) {
  EXPECT_EQ(RunwatchProfile().ApplicationID, 10);
  EXPECT_EQ(RunwatchProfile().IniBaseName, "Runwatch_V4");
  EXPECT_TRUE(RunwatchProfile().ConnectSysDB);
  EXPECT_TRUE(RunwatchProfile().KeepUserTable);
  EXPECT_EQ(SelfdeskProfile().ApplicationID, 5);
  EXPECT_EQ(SelfdeskProfile().ApplicationTitle, "Kalvex ESS Server");
  EXPECT_TRUE(SelfdeskProfile().UseInternalLogin);
  EXPECT_TRUE(SelfdeskProfile().KeepSysConnection);
  EXPECT_EQ(WallboardProfile().ApplicationID, 2);
  EXPECT_EQ(WallboardProfile().IniBaseName, "Wallboard_V4");
  EXPECT_FALSE(WallboardProfile().ConnectSysDB);
  EXPECT_EQ(RegularLoginName, "kalvex_regular");
  EXPECT_EQ(InternalLoginName, "kalvex_internal");
}

}  // namespace
}  // namespace kalvex
