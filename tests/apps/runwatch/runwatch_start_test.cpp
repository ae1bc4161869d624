// The program entry in-process: the log-in's own connect failing in each
// mode, with the messages in the order the program shows them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "apps/desktop/message_boxes.h"
#include "apps/runwatch/login_window.h"
#include "apps/runwatch/runwatch_start.h"
#include "common/base/global_state.h"
#include "common/base/startvalues.h"
#include "connection/db_connect.h"
#include "common/data/datamodules.h"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

class RunwatchStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedStartValues_ = StartValues;
    static std::atomic<int> counter{0};
    home_ = fs::temp_directory_path() / ("kalvex_rwstart_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(++counter));
    fs::create_directories(home_);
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
  runwatch::RunwatchStart Start(const std::string& ini) {
    std::ofstream(home_ / "KALVEXBASE.INI") << ini;
    loginShown_ = false;
    return runwatch::StartRunwatch("", [this](runwatch::LoginWindow&) { loginShown_ = true; }, false);
  }

  fs::path home_;
  ProcessFolders savedStartValues_;
  std::vector<std::string> messages_;
  bool loginShown_ = false;
};

TEST_F(RunwatchStartTest, AFailedLogInConnectNamesTheServerOfItsMode) {
  struct Case {
    const char* ini;
    const char* last;  // the program's own message after the connection's
  };
  const Case cases[] = {
      {"[Database]\nEmbedded=1\n", nullptr},
      {"[Database]\nLocal=1\nConnectStr=/gibt/es/nicht\n", "Lokalen Datenbankserver nicht gefunden!"},
      {"[Database]\nConnectStr=127.0.0.1\nServerPort=1\nSecurePort=1\n",
       "Datenbankserver (127.0.0.1) nicht gefunden!"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    messages_.clear();
    // Each start as a program of its own: a single-instance lock of its own.
    const fs::path runtime = home_ / ("run" + std::to_string(++round));
    fs::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    runwatch::RunwatchStart start = Start(c.ini);
    EXPECT_FALSE(start.run);
    EXPECT_EQ(start.exitCode, 1);
    EXPECT_EQ(start.window, nullptr);
    EXPECT_FALSE(loginShown_);
    ASSERT_FALSE(messages_.empty());
    EXPECT_NE(messages_[0].find("Verbindung"), std::string::npos) << messages_[0];
    if (c.last != nullptr) {
      EXPECT_EQ(messages_.back(), c.last);
    } else {
      for (const std::string& m : messages_) EXPECT_EQ(m.find("nicht gefunden!"), std::string::npos) << m;
    }
    DisconnectDatabases();
    DestroyDataModules();
  }
}

TEST_F(RunwatchStartTest, ImplausibleSettingsShowTheMessageAndEnd) {
  runwatch::RunwatchStart start = Start("[Database]\nLocal=1\nEmbedded=1\n");
  EXPECT_FALSE(start.run);
  EXPECT_NE(start.exitCode, 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("Die Einstellungen in der INI-Datei KALVEXBASE.INI sind unplausibel!", 0), 0u);
}

}  // namespace
}  // namespace kalvex::testing
