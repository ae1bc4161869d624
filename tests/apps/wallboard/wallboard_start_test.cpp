// The program entry in-process: the INI test and a start without databases,
// with the messages in the order the program shows them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "apps/desktop/message_boxes.h"
#include "apps/wallboard/wallboard_start.h"
#include "common/base/global_state.h"
#include "common/base/startvalues.h"
#include "connection/db_connect.h"
#include "common/data/datamodules.h"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

class WallboardStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedStartValues_ = StartValues;
    static std::atomic<int> counter{0};
    home_ = fs::temp_directory_path() / ("kalvex_wbstart_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(++counter));
    fs::create_directories(home_);
    // Settings from the test's folder; the single-instance lock there too.
    ::setenv("KALVEX_HOME", home_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);
    ShowErrorDialogs = true;
    desktop::SetMessageBoxHook([this](const desktop::MessageRequest& r) {
      messages_.push_back(r.text);
      return desktop::MessageAnswer::Ok;
    });
  }
  void TearDown() override {
    desktop::SetMessageBoxHook(nullptr);
    SetConnectMessageHandler(nullptr);
    DisconnectDatabases();
    DestroyDataModules();
    ::unsetenv("KALVEX_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    fs::remove_all(home_, ec);
    // The start pointed the process's folders (the event log's among them)
    // into home_, which is gone now: the next suites get theirs back.
    StartValues = savedStartValues_;
  }
  void WriteIni(const std::string& text) { std::ofstream(home_ / "KALVEXBASE.INI") << text; }

  fs::path home_;
  ProcessFolders savedStartValues_;
  std::vector<std::string> messages_;
};

TEST_F(WallboardStartTest, ImplausibleSettingsShowTheMessageAndEnd) {
  WriteIni("[Database]\nLocal=1\nEmbedded=1\n");
  wallboard::WallboardStart start = wallboard::StartWallboard(false);
  EXPECT_FALSE(start.run);
  EXPECT_NE(start.exitCode, 0);
  EXPECT_EQ(start.window, nullptr);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            "Die Einstellungen in der INI-Datei KALVEXBASE.INI sind unplausibel!\r\n"
            "Bitte korrigieren und danach neu starten.");
}

TEST_F(WallboardStartTest, NoDatabaseShowsTheConnectErrorThenServerNotFoundAndEnds) {
  WriteIni("[Database]\nEmbedded=1\n");  // no database files below LocalData
  wallboard::WallboardStart start = wallboard::StartWallboard(false);
  EXPECT_FALSE(start.run);
  EXPECT_EQ(start.exitCode, 1);
  ASSERT_NE(start.window, nullptr);
  EXPECT_TRUE(start.window->Terminated());
  EXPECT_FALSE(start.window->isVisible());
  ASSERT_EQ(messages_.size(), 3u) << ::testing::PrintToString(messages_);
  EXPECT_EQ(messages_[0].rfind("Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:", 0), 0u);
  EXPECT_EQ(messages_[1].rfind("Verbindung zur Datenbank konnte nicht hergestellt werden!", 0), 0u);
  EXPECT_NE(messages_[1].find("Alias verweist auf unbekannte Datenbank."), std::string::npos);
  EXPECT_EQ(messages_[2], "Datenbankserver nicht gefunden!");
}

}  // namespace
}  // namespace kalvex::testing
