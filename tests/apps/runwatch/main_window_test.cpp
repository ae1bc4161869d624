// The main window on both engines: its start, the cycle and its buttons,
// the switch of the command line, the forced logout, a lost connection,
// and closing, also while an evaluation runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/runwatch_state.h"
#include "apps/desktop/desktop_application.h"
#include "common/base/base_ini.h"
#include "common/base/event_log.h"
#include "common/base/global_state.h"
#include "common/base/startvalues.h"
#include "connection/db_connect.h"
#include "common/data/datamodules.h"
#include "platform/db/db_error.h"
#include "tests/apps/runwatch/runwatch_fixture.h"
#include "tests/support/test_rows.h"

namespace kalvex::testing {
namespace {

using namespace runwatch;
using namespace plant;

// Adds to the shared fixture a count of the recalculations and a way to lose the connection on
// either engine. A case writes its ini, logs in, calls Show() and drives the window by its
// buttons, by posted events or by RunEvaluation. The recorded calls, messages and traces then tell
// what the window did. Where a case needs a second window, it first drops window_ and disconnects.
class MainWindowTest : public RunwatchTest {
 protected:
  // Compares whole entries, so a recorded call with something after its name, such as
  // "DeleteErgebnisseBDE all", would not be found by its bare name.
  int CalcCount() const {
    return static_cast<int>(std::count(evaluation_.calls.begin(), evaluation_.calls.end(), "CalcErgebnisBDE"));
  }
  void TerminateBackends() {
    // Only sessions of the application's user on databases with this fixture's prefix are ended.
    // pg_backend_pid() leaves out the session that runs the statement itself.
    AdminExecOn("postgres", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname LIKE '" +
                                Prefix() + "%' AND usename = 'kalvex_regular' AND pid <> pg_backend_pid()");
    CloseOwn();
  }
  // On PostgreSQL the sessions really end, so the window has to build new ones. The embedded
  // engine has no server session to end, and the raised error alone stands for the loss.
  void LoseConnection() {
    if (IsPg()) TerminateBackends();
    // What a statement on the lost connection raises, through the event loop.
    RunInEventHandler(
        [] { throw db::DbError(db::ErrorKind::ConnectionLost, "server closed the connection unexpectedly"); });
  }
};

TEST_P(MainWindowTest, StartPageCycleAndCaption) {
  struct Case {
    const char* ini;
    int page;
    bool expand;  // the box "Anzeige automatisch aufklappen"
  };
  // The two fallbacks differ: the values 0 and 4 lead to the order page, a missing entry leads to
  // the employee page.
  for (const Case& c : {Case{"StartPage=0\n", kProjPage, false}, Case{"StartPage=4\n", kProjPage, false},
                        Case{"StartPage=3\nExpand=1\n", kRessPage, true}, Case{"", kMitPage, false}}) {
    WriteJMIni(std::string("RunShow=1\nCycle=7\n") + c.ini);
    LogIn("chef");
    MainWindow& w = Show();
    EXPECT_EQ(w.Pages().currentIndex(), c.page) << c.ini;
    EXPECT_EQ(w.AutoExpand().isChecked(), c.expand) << c.ini;
    EXPECT_EQ(w.CycleEdit().value(), 7);
    // The ini and the edit count in minutes, the timer in milliseconds: 7 becomes 420000.
    EXPECT_EQ(w.Cycle().IntervalMs(), 7 * 60000);
    EXPECT_TRUE(w.Cycle().Firing());
    EXPECT_EQ(w.windowTitle().toStdString(), "Kalvex Vizuzedora (läuft)");
    w.UpdateStatusBar();
    EXPECT_EQ(w.UserPanel().text().toStdString(), "Benutzer: chef");
    EXPECT_EQ(w.ServerPanel().text().toStdString(), IsPg() ? "Server: " + BaseIni.ConnectStr : "Einzelplatz");
    EXPECT_EQ(w.ClientPanel().text().toStdString(), "Mandant: Standard");
    // The window goes before its connections, and both before the next pass, which logs in afresh
    // with another ini.
    window_.reset();
    DisconnectDatabases();
  }
}

TEST_P(MainWindowTest, ACycleOfZeroNeverFiresAndTheEditSetsMinutes) {
  WriteJMIni("Cycle=0\n");
  LogIn("chef");
  MainWindow& w = Show();
  // On() is the switch, Firing() tells whether the timer really runs. An interval of 0 leaves the
  // switch on and the timer still.
  EXPECT_TRUE(w.Cycle().On());
  EXPECT_FALSE(w.Cycle().Firing());
  // A new value counts at once, without stopping and starting: 12 minutes are 720000 ms.
  w.CycleEdit().setValue(12);
  EXPECT_EQ(w.Cycle().IntervalMs(), 12 * 60000);
  EXPECT_TRUE(w.Cycle().Firing());
}

TEST_P(MainWindowTest, StartAndStopShareOneHandler) {
  WriteJMIni("RunShow=1\n");
  LogIn("chef");
  MainWindow& w = Show();
  // The button of the current state is checked and disabled, the other one is enabled. A click can
  // therefore only lead to the other state, and after each click the two have changed roles.
  EXPECT_FALSE(w.StartButton().isEnabled());
  EXPECT_TRUE(w.StartButton().isChecked());
  EXPECT_TRUE(w.StopButton().isEnabled());
  w.StopButton().click();
  EXPECT_FALSE(w.Cycle().On());
  EXPECT_EQ(w.windowTitle().toStdString(), "Kalvex Vizuzedora (angehalten)");
  EXPECT_TRUE(w.StartButton().isEnabled());
  EXPECT_FALSE(w.StopButton().isEnabled());
  EXPECT_TRUE(w.StopButton().isChecked());
  w.StartButton().click();
  EXPECT_TRUE(w.Cycle().On());
  EXPECT_EQ(CalcCount(), 0);  // starting evaluates without recalculation
}

TEST_P(MainWindowTest, SlaveRecalculatesNothingAndMasterShowsNothing) {
  LogIn("chef");
  MainWindow& slave = Show("/slave");
  EXPECT_EQ(slave.windowTitle().toStdString(), "Kalvex Vizuzedora (läuft) [ohne Neuberechnung]");
  // The button asks for an evaluation by hand. Under this switch it still fills the lists but does
  // not recalculate.
  slave.ActualButton().click();
  EXPECT_EQ(CalcCount(), 0);
  EXPECT_FALSE(slave.Data().Mit.empty());
  window_.reset();
  DisconnectDatabases();

  // The switch is written in capitals here and in small letters above; both spellings have to
  // work.
  MainWindow& master = Show("/MASTER");
  master.ActualButton().click();
  EXPECT_EQ(CalcCount(), 1);
  // The opposite of the slave: one recalculation was made, yet no rows were read for display.
  EXPECT_TRUE(master.Data().Mit.empty());
  EXPECT_TRUE(master.Data().Erg.empty());
}

TEST_P(MainWindowTest, TheCycleRecalculatesAndABusyEvaluationRefusesASecond) {
  WriteJMIni("RunCalc=1\nRunShow=1\n");
  LogIn("chef");
  MainWindow& w = Show();
  bool wasBusy = false;
  // The callback runs inside the window's own evaluation, so its checks see the state in the
  // middle of a run.
  evaluation_.duringCalc = [&] {
    wasBusy = w.Busy();
    EXPECT_FALSE(w.Cycle().Firing());  // off while its own evaluation runs
    EXPECT_FALSE(w.ActualButton().isEnabled());
    EXPECT_EQ(w.WorkIndicator().format(), "Auswertung");
    // If this call were not refused, it would start a second recalculation within the first, and
    // the count of exactly 1 below would fail.
    w.RunEvaluation(kProjPage, true);  // returns at once
  };
  // Set directly in milliseconds, since the edit knows only whole minutes. No button is clicked:
  // the run has to come from the timer.
  w.Cycle().SetIntervalMs(30);
  ASSERT_TRUE(WaitUntil([&] { return CalcCount() >= 1; }, 5000));
  EXPECT_TRUE(wasBusy);
  EXPECT_EQ(CalcCount(), 1);
  // The cycle has been switched on again by now, so the idle state is awaited rather than taken
  // for granted.
  ASSERT_TRUE(WaitUntil([&] { return !w.Busy(); }));
  EXPECT_TRUE(w.Cycle().On());
  EXPECT_EQ(w.WorkIndicator().format(), "Leerlauf");
  EXPECT_TRUE(w.ActualButton().isEnabled());
}

TEST_P(MainWindowTest, ForcedLogoutEndsOnceButNotAnAdministrator) {
  Insert(Own("kalvex_sys"), "tbl_sys_flags", {{"ForceMainAppLogout", true}});
  LogIn("chef");
  MainWindow& admin = Show();
  admin.UpdateStatusBar();
  // The condition can't come true, so this merely runs the event loop for 100 ms. A wrongly posted
  // exit would arrive in that time.
  WaitUntil([] { return false; }, 100);
  EXPECT_FALSE(admin.Terminated());
  window_.reset();
  DisconnectDatabases();

  // The flag is taken back before the ordinary user logs in, so that the window is up and running
  // when the flag is set again.
  Own("kalvex_sys").ExecSQL("UPDATE tbl_sys_flags SET ForceMainAppLogout = FALSE");
  LogIn("leser");
  MainWindow& w = Show();
  EXPECT_FALSE(w.Terminated());
  Own("kalvex_sys").ExecSQL("UPDATE tbl_sys_flags SET ForceMainAppLogout = TRUE");
  // Nothing while the main modules are created.
  MainModulesCreating = true;
  w.UpdateStatusBar();
  WaitUntil([] { return false; }, 100);
  EXPECT_FALSE(w.Terminated());
  MainModulesCreating = false;

  // The same call as before with the same flag; only MainModulesCreating has changed, and now the
  // program ends.
  w.UpdateStatusBar();
  ASSERT_TRUE(WaitUntil([&] { return w.Terminated(); }));
  EXPECT_EQ(w.ExitCode(), 0);
  EXPECT_FALSE(DBConnected);
  // Exactly one message, although the status bar was updated twice with the flag set.
  ASSERT_EQ(std::count(messages_.begin(), messages_.end(), std::string(kForcedLogoutMessage)), 1);
  EXPECT_EQ(timeouts_.back(), 5);
  EXPECT_TRUE(ForcedExitShown);
}

TEST_P(MainWindowTest, TwoForcedExitMessagesEndTheProgramOnce) {
  LogIn("leser");
  MainWindow& w = Show();
  int ends = 0;
  traces_.clear();
  // Both events are queued before the event loop runs again, so the second is waiting when the
  // first is handled.
  QCoreApplication::postEvent(&w, new QEvent(kForcedExitEvent));
  QCoreApplication::postEvent(&w, new QEvent(kForcedExitEvent));
  WaitUntil([] { return false; }, 100);
  EXPECT_TRUE(w.Terminated());
  for (const std::string& line : traces_) ends += line.find("Datenbankverbindungen getrennt") != std::string::npos;
  // The trace line itself is not required, only that it does not come twice. That the connection
  // is gone is checked on its own below.
  EXPECT_LE(ends, 1);
  EXPECT_FALSE(DBConnected);
}

TEST_P(MainWindowTest, ALostConnectionReconnectsAndTheRightsStillFilter) {
  // Page 2 with RunShow gives a filled employee list before the loss, so there is something to
  // compare with afterwards.
  WriteJMIni("RunShow=1\nStartPage=2\n");
  LogIn("leser");
  MainWindow& w = Show();
  ASSERT_FALSE(w.Data().Mit.empty());
  LoseConnection();
  WaitUntil([] { return false; }, 200);
  EXPECT_FALSE(w.Terminated());
  EXPECT_TRUE(DBConnected);
  // A reconnect that succeeds is silent: no message box has been shown.
  EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
  w.RunEvaluation(kMitPage, false);
  std::vector<std::int32_t> ids;
  for (const JMMitRow& r : w.Data().Mit) ids.push_back(r.RecNo);
  // Both checks are needed. An empty list would also lack the hidden employee, so a visible one
  // has to be there too.
  EXPECT_NE(std::find(ids.begin(), ids.end(), Anwesend), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), Versteckt), ids.end());
}

TEST_P(MainWindowTest, AFailingReconnectSaysSoAndEnds) {
  LogIn("chef");
  MainWindow& w = Show();
  // Spoiled only after Show(), so that the first connection succeeds and just the reconnect fails:
  // by a port where no server is expected, or by the missing data directory.
  if (IsPg()) {
    BaseIni.ServerPort = 1;
    BaseIni.SecurePort = 1;
  } else {
    std::filesystem::remove_all(StartValues.LocalDataDir);
  }
  LoseConnection();
  ASSERT_TRUE(WaitUntil([&] { return w.Terminated(); }));
  // A failure ends with 1, while closing and the forced logout end with 0.
  EXPECT_EQ(w.ExitCode(), 1);
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(), kLostConnectionMessage);
  EXPECT_EQ(timeouts_.back(), 10);
}

TEST_P(MainWindowTest, AFailedStartConnectOrPreparationEnds) {
  // The database can still be connected to; it is the preparation after it that fails on the
  // missing table.
  Own("kalvex_data").ExecSQL("DROP TABLE tbl_mandant");
  CloseOwn();
  LogIn("chef");
  MainWindow& w = Show();
  EXPECT_TRUE(w.Terminated());
  EXPECT_EQ(w.ExitCode(), 1);
  ASSERT_EQ(messages_.size(), 1u) << ::testing::PrintToString(messages_);
  // rfind with position 0 tests for a prefix, since the text after it depends on the engine's
  // error.
  EXPECT_EQ(messages_[0].rfind(kPreparationFailed, 0), 0u) << messages_[0];
  window_.reset();
  // Whether the failed start has already disconnected is left open here.
  if (DBConnected) DisconnectDatabases();

  messages_.clear();
  // The second half makes the connecting itself fail, a step earlier than the preparation.
  if (IsPg()) {
    BaseIni.ServerPort = 1;
    BaseIni.SecurePort = 1;
  } else {
    std::filesystem::remove_all(StartValues.LocalDataDir);
  }
  MainWindow& w2 = Show();
  EXPECT_TRUE(w2.Terminated());
  EXPECT_EQ(w2.ExitCode(), 1);
  // The connection's own message of the failure (engine and server say it differently).
  ASSERT_FALSE(messages_.empty());
  EXPECT_NE(messages_[0].find("Verbindung"), std::string::npos) << messages_[0];
}

TEST_P(MainWindowTest, ClosingAsksAndNoSwitchesTheCycleOnAgain) {
  LogIn("chef");
  MainWindow& w = Show();
  // The cycle is off before the question comes, so the check below proves that "No" switches it on
  // and does not merely keep it.
  w.StopButton().click();
  answer_ = desktop::MessageAnswer::No;
  EXPECT_FALSE(w.close());
  EXPECT_EQ(messages_.back(), "Wollen Sie Kalvex Vizuzedora wirklich beenden?");
  EXPECT_FALSE(w.Terminated());
  EXPECT_TRUE(w.Cycle().On());  // also after "Stop"

  answer_ = desktop::MessageAnswer::Yes;
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(w.Terminated());
  EXPECT_EQ(w.ExitCode(), 0);
  EXPECT_FALSE(DBConnected);
  EXPECT_FALSE(w.Cycle().On());
}

// SIGTERM ends the program as closing with Ja does, without the question:
// the cycle off, the tables closed, the databases disconnected with the
// event log's line, exit code 0 (not the default action's 143).
TEST_P(MainWindowTest, SigtermEndsAsClosingWithJaWithoutTheQuestion) {
  BaseIni.UseLogging = true;
  LogIn("chef");
  MainWindow& w = Show();
  const std::string log = EventLogPath();
  messages_.clear();
  // The zero timer fires only once the event loop runs, that is, inside the call below. Sent
  // directly from here, the signal would meet its default action and end the test program.
  QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
  const int exitCode = desktop::RunEventLoopEndingOnSigterm([&w] { w.EndOnSignal(); });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(w.Terminated());
  EXPECT_EQ(w.ExitCode(), 0);
  EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
  EXPECT_FALSE(DBConnected);
  EXPECT_FALSE(w.Cycle().On());
  std::ifstream in(log);
  const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("] disconnected\n"), std::string::npos) << log << ":\n" << lines;
  SetEventLog("", false);
}

TEST_P(MainWindowTest, ClosingDuringAnEvaluationStopsItAndEndsAfterIt) {
  WriteJMIni("RunCalc=1\nRunShow=1\n");
  LogIn("chef");
  MainWindow& w = Show();
  bool connectedAfterClose = false;
  evaluation_.duringCalc = [&] {
    w.close();
    connectedAfterClose = DBConnected && !w.Terminated();
    evaluation_.runsToEnd = !CalcAbortRequested;
  };
  w.ActualButton().click();
  EXPECT_TRUE(connectedAfterClose);  // nothing cut off under the run
  EXPECT_FALSE(evaluation_.runsToEnd);
  // The run broke off before it came to this call.
  EXPECT_EQ(std::count(evaluation_.calls.begin(), evaluation_.calls.end(), "DeleteErgebnisseBDE all"), 0);
  EXPECT_TRUE(w.Terminated());
  EXPECT_FALSE(DBConnected);
  // The request is taken back after the run; left standing, it would stop the next one as well.
  EXPECT_FALSE(CalcAbortRequested);
}

TEST_P(MainWindowTest, AForcedExitOrALostConnectionDuringAnEvaluationWaitsForIt) {
  WriteJMIni("RunCalc=1\nRunShow=1\n");
  LogIn("chef");
  MainWindow& w = Show();
  // A lost connection under the run: the reconnect follows the run's return.
  bool connectedDuring = false;
  evaluation_.duringCalc = [&] {
    LoseConnection();
    connectedDuring = !w.Terminated();
    evaluation_.runsToEnd = !CalcAbortRequested;
  };
  w.ActualButton().click();
  EXPECT_TRUE(connectedDuring);
  EXPECT_FALSE(evaluation_.runsToEnd);
  EXPECT_FALSE(w.Terminated());
  EXPECT_TRUE(DBConnected);
  EXPECT_FALSE(CalcAbortRequested);

  // The run's own next statement finds the connection lost as well: still
  // one reconnect, and the fresh connection stays.
  const auto reconnects = [&] {
    return std::count_if(traces_.begin(), traces_.end(), [](const std::string& line) {
      return line.find("Verbindung verloren, neuer Verbindungsaufbau") != std::string::npos;
    });
  };
  // The traces already hold the reconnect of the first part, so only the difference counts.
  const auto before = reconnects();
  // The callback above has set this to false, so each part starts by setting it back.
  evaluation_.runsToEnd = true;
  // One loss is reported twice: through the event loop during the run, and by the run itself as it
  // returns with an exception.
  evaluation_.duringCalc = [&] {
    LoseConnection();
    throw db::DbError(db::ErrorKind::ConnectionLost, "server closed the connection unexpectedly");
  };
  w.ActualButton().click();
  EXPECT_EQ(reconnects() - before, 1);
  EXPECT_FALSE(w.Terminated());
  EXPECT_TRUE(DBConnected);

  // The forced exit under the run: the end follows the run's return.
  evaluation_.runsToEnd = true;
  evaluation_.duringCalc = [&] {
    QCoreApplication::postEvent(&w, new QEvent(kForcedExitEvent));
    // Lets the posted event reach the window while the run is still under way.
    WaitUntil([] { return false; }, 50);
    connectedDuring = DBConnected && !w.Terminated();
    evaluation_.runsToEnd = !CalcAbortRequested;
  };
  w.ActualButton().click();
  EXPECT_TRUE(connectedDuring);
  EXPECT_FALSE(evaluation_.runsToEnd);
  EXPECT_TRUE(w.Terminated());
  EXPECT_FALSE(DBConnected);
}

// Each case runs once per engine; IsPg() inside the cases tells the two apart.
INSTANTIATE_TEST_SUITE_P(Modes, MainWindowTest, ::testing::Values(Mode::Embedded, Mode::Remote), ModeName);

}  // namespace
}  // namespace kalvex::testing
