// The log-in window on both engines: its checks in order, its messages, the
// set-up user of an empty installation, and a connection lost under it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "apps/runwatch/login_check.h"
#include "apps/runwatch/login_window.h"
#include "common/base/base_ini.h"
#include "common/base/global_state.h"
#include "connection/db_connect.h"
#include "common/base/startvalues.h"
#include "model/settings/benutzer.h"
#include "model/settings/system_flags.h"
#include "tests/apps/runwatch/runwatch_fixture.h"
#include "tests/support/test_rows.h"

namespace kalvex::testing {
namespace {

using runwatch::LoginWindow;

// Runs the real window against the fixture's databases. A test prepares the tables first, then
// calls Open, Enter and ClickOk, and reads the outcome from the window, CurrentBenutzer and the
// recorded messages_.
class LoginTest : public RunwatchTest {
 protected:
  void SetUp() override {
    RunwatchTest::SetUp();
    if (IsSkipped()) return;
    // Two users who differ in AlleProd: "ohne" has the right password but is turned away for lack
    // of a right, "alle" gets in.
    Insert(Own("kalvex_sys"), "tbl_sys_user", {{"UserID", 3}, {"UserName", "ohne"}, {"Passwort", "x"}});
    Insert(Own("kalvex_sys"), "tbl_sys_user", {{"UserID", 4}, {"UserName", "alle"}, {"Passwort", "x"}, {"AlleProd", true}});
  }

  // Connects before the window is built, so changes to the user table must be made earlier to be
  // seen by the connecting and by the window. EXPECT is used because ASSERT works only in
  // functions returning void.
  LoginWindow& Open() {
    EXPECT_TRUE(ConnectAllDatabases(false, false, false));
    login_ = std::make_unique<LoginWindow>();
    login_->show();
    return *login_;
  }
  void Enter(const std::string& user, const std::string& password) {
    login_->UserNameEdit().setCurrentText(QString::fromStdString(user));
    login_->PasswordEdit().setText(QString::fromStdString(password));
  }
  void ClickOk() {
    login_->OkButton().click();
  }
  // The window goes first, while the databases it works with are still there.
  void TearDown() override {
    login_.reset();
    RunwatchTest::TearDown();
  }

  std::unique_ptr<LoginWindow> login_;
};

// Each row fails at one check and passes those before it. A wrong password is reported as such,
// "GEHEIM" for "geheim" included; a block ends the program for "leser" but not for "chef"; the
// missing right comes last.
TEST_P(LoginTest, TheChecksInTheirOrder) {
  enum Result { In, Stays, Ends };
  struct Case {
    const char* user;
    const char* password;
    bool blocked;
    Result result;
    const char* message;
  };
  const Case cases[] = {
      {"niemand", "x", false, Stays, runwatch::kLoginWrongMessage},
      {"leser", "GEHEIM", false, Stays, runwatch::kLoginWrongMessage},
      {"leser", "geheim", true, Ends, runwatch::kLoginBlockedMessage},
      {"chef", "chef", true, In, nullptr},
      {"ohne", "x", false, Ends, runwatch::kLoginNoRightMessage},
      {"alle", "x", false, In, nullptr},
      {"leser", "geheim", false, In, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password + (c.blocked ? " gesperrt" : ""));
    // Takes away the block a preceding row may have set, since the rows share one database.
    Own("kalvex_sys").ExecSQL("DELETE FROM tbl_sys_flags");
    SystemFlags.Clear();  // as a fresh program has them
    if (c.blocked) Insert(Own("kalvex_sys"), "tbl_sys_flags", {{"BlockMainAppLogin", true}});
    messages_.clear();
    traces_.clear();
    LoginWindow& w = Open();
    Enter(c.user, c.password);
    ClickOk();
    // Stays is the case where both are false: the window remains open for another try.
    EXPECT_EQ(w.LoggedIn(), c.result == In);
    EXPECT_EQ(w.EndsProgram(), c.result == Ends);
    if (c.message == nullptr) {
      EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
      EXPECT_EQ(CurrentBenutzer.UserName, c.user);
    } else {
      ASSERT_EQ(messages_.size(), 1u) << ::testing::PrintToString(messages_);
      EXPECT_EQ(messages_[0], c.message);
      EXPECT_EQ(timeouts_[0], 10);
    }
    EXPECT_EQ(DBConnected, c.result != Ends);  // blocked and without right: disconnected
    const bool traced = std::find(traces_.begin(), traces_.end(),
                                  "Kalvex Vizuzedora wird beendet aufgrund aktiver Anmeldesperre") != traces_.end();
    // Compares addresses, not text, which works because the row holds the same constant.
    EXPECT_EQ(traced, c.message == runwatch::kLoginBlockedMessage);
    login_.reset();
    // Rows that end the program have already disconnected; the others must do so here before the
    // next Open connects again.
    if (DBConnected) DisconnectDatabases();
  }
}

// The name set beforehand makes the check count: it can only be empty afterwards if the failed
// log-in cleared it.
TEST_P(LoginTest, AnUnknownUserClearsTheCurrentUser) {
  LoginWindow& w = Open();
  CurrentBenutzer.UserName = "vorher";
  Enter("niemand", "");
  ClickOk();
  EXPECT_FALSE(w.LoggedIn());
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(CurrentBenutzer.UserName, "");
}

TEST_P(LoginTest, AnEmptyUserTableGetsTheSetUpUserWhoLogsInWithAnEmptyPassword) {
  // Emptied before Open, because the set-up user is made while connecting or building the window.
  Own("kalvex_sys").ExecSQL("DELETE FROM tbl_sys_user");
  LoginWindow& w = Open();
  ASSERT_EQ(w.UserNameEdit().count(), 1);  // the list was read again
  EXPECT_EQ(w.UserNameEdit().itemText(0), "default");
  // rfind from position 0 gives 0 only if the text starts with "Version ".
  EXPECT_EQ(w.VersionLabel().text().toStdString().rfind("Version ", 0), 0u);
  Enter("default", "");
  ClickOk();
  EXPECT_TRUE(w.LoggedIn());
  EXPECT_TRUE(CurrentBenutzer.IsAdmin);
  EXPECT_TRUE(CurrentBenutzer.AlleProd);
  EXPECT_EQ(CurrentBenutzer.FullName, "Einrichtungsbenutzer (BALDMÖGLICHST LÖSCHEN)");
  EXPECT_EQ(CurrentBenutzer.DefStyle, 4);
}

// After the update nobody is administrator, so the one counted must come from Open alone; no
// log-in is needed.
TEST_P(LoginTest, WithoutAdministratorOneIsMade) {
  Own("kalvex_sys").ExecSQL("UPDATE tbl_sys_user SET IsAdmin = FALSE");
  Open();
  EXPECT_GE(GetAdminCount(), 1);
}

// The first click meets the dead connection and neither logs in nor shows a message; the second,
// with the fields left as they are, succeeds over the new one.
TEST_P(LoginTest, AnEndedBackendReconnectsTheSystemDatabase) {
  if (!IsPg()) GTEST_SKIP() << "the embedded engine has no server to lose";
  LoginWindow& w = Open();
  // Ends only the sessions of kalvex_regular on this test's system database, and spares the one
  // running the statement.
  AdminExecOn("postgres", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                              DbName("kalvex_sys") + "' AND usename = 'kalvex_regular' AND pid <> pg_backend_pid()");
  CloseOwn();
  Enter("leser", "geheim");
  ClickOk();  // the lost connection reaches the window's handler
  EXPECT_FALSE(w.LoggedIn());
  EXPECT_FALSE(w.EndsProgram());
  EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
  ClickOk();
  EXPECT_TRUE(w.LoggedIn());
}

TEST_P(LoginTest, AFailingReconnectSaysTheServerIsMissingAndEnds) {
  LoginWindow& w = Open();
  if (IsPg()) {
    // Both ports are set, so whichever one the reconnect uses leads nowhere. The embedded engine
    // loses its data folder instead.
    BaseIni.SecurePort = 1;
    BaseIni.ServerPort = 1;
    BaseIni.ConnectStr = "127.0.0.1";
  } else {
    std::filesystem::remove_all(StartValues.LocalDataDir);
  }
  w.ReconnectLogin();
  EXPECT_TRUE(w.EndsProgram());
  ASSERT_FALSE(messages_.empty());
  // Looks at the last message, as others may come before it.
  EXPECT_EQ(messages_.back(),
            "Datenbankserver nicht gefunden!\rBitte Server zuerst starten bzw. Einstellungen ändern und neu starten!");
}

INSTANTIATE_TEST_SUITE_P(Modes, LoginTest, ::testing::Values(Mode::Embedded, Mode::Remote), ModeName);

}  // namespace
}  // namespace kalvex::testing
