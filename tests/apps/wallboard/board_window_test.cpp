// The board window on a fresh installation, embedded (SQLite) and remote
// (PostgreSQL): its start, its timers, the reader thread that leaves the GUI
// thread free, a lost connection, and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <mutex>

#include "apps/desktop/desktop_application.h"
#include "apps/desktop/gui_styles.h"
#include "common/base/event_log.h"
#include "apps/desktop/message_boxes.h"
#include "apps/wallboard/board_window.h"
#include "common/base/base_ini.h"
#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "connection/db_connect.h"
#include "common/data/datamodules.h"
#include "platform/db/db_error.h"
#include "tests/apps/qt_waits.h"
#include "tests/apps/wallboard/board_fixture.h"
#include "tests/connection/connection_fixture.h"
#include "tests/support/test_rows.h"

namespace kalvex::testing {
namespace {

using namespace board;
using wallboard::BoardReader;
using wallboard::BoardWindow;

// Holds the reader thread until opened.
class Gate {
 public:
  // The gate runs on the reader thread and blocks it there. entered_ is set before the wait, so
  // Entered() turns true while the read is still held. The wait gives up the mutex while it
  // sleeps, otherwise Entered() and Open() could not take it from the GUI thread.
  void Hold() {
    BoardReader::SetGate([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      entered_ = true;
      opened_.wait(lock, [this] { return open_; });
    });
  }
  void Open() {
    {
      // The flag changes under the mutex so that a reader between checking open_ and falling
      // asleep cannot miss the wake-up. Nothing sets it back: once open, a Gate lets later reads
      // pass straight through.
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  bool Entered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entered_;
  }
  // Opening comes first, so a test that leaves early through a failed ASSERT does not strand the
  // reader in the wait. Only then is the callback removed, which points to this object.
  ~Gate() {
    Open();
    BoardReader::SetGate(nullptr);
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  bool entered_ = false;
};

class BoardWindowTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    // A skip in the base class only leaves the base's own SetUp, so it has to be checked again
    // here before any database is used.
    if (IsSkipped()) return;
    Profile = WallboardProfile();
    ShowErrorDialogs = true;
    desktop::InstallConnectMessageBoxes();
    // Message boxes are answered here without appearing. answer_ is read when the box is asked
    // for, so a test can change it between two actions; the texts collect in messages_ in the
    // order of the calls.
    desktop::SetMessageBoxHook([this](const desktop::MessageRequest& r) {
      messages_.push_back(r.text);
      return answer_;
    });
    styles_ = std::make_unique<desktop::GuiEssentials>();
    today_.SetToday();
    FillBoard(Own("kalvex_data"), today_, false);
  }
  // The window goes first, while the styles and the hook it may still use exist. The hook captures
  // this fixture and must be gone before it is. After a skipped SetUp both pointers are null and
  // reset() does nothing.
  void TearDown() override {
    window_.reset();
    styles_.reset();
    desktop::SetMessageBoxHook(nullptr);
    BoardReader::SetGate(nullptr);
    ConnectionTest::TearDown();
  }

  // Shows the window: connect, preparation, first read.
  BoardWindow& Show() {
    window_ = std::make_unique<BoardWindow>();
    window_->show();
    return *window_;
  }
  // Both conditions count: an idle window with an empty model has not read yet or has failed, and
  // rows alone do not show that the read is over.
  bool CardsShown() {
    return WaitUntil([this] { return !window_->Busy() && window_->Model().rowCount() > 0; });
  }
  // Returns a placeholder instead of failing, so a missing card shows up as a readable difference
  // in the caller's EXPECT_EQ.
  std::string TextOf(std::int32_t recNo) {
    for (const auto& card : window_->Model().Cards()) {
      if (card.RecNo == recNo) return card.StatusText;
    }
    return "<keine Karte>";
  }
  // Ends the board's sessions from the server's side. The statement runs in the "postgres"
  // database, so its own session does not match the datname filter, and sessions of other users
  // are spared.
  void TerminateBoardBackends() {
    AdminExecOn("postgres",
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + DbName("kalvex_data") +
                    "' AND usename = 'kalvex_internal'");
  }

  tObDate today_;
  std::unique_ptr<desktop::GuiEssentials> styles_;
  std::unique_ptr<BoardWindow> window_;
  std::vector<std::string> messages_;
  desktop::MessageAnswer answer_ = desktop::MessageAnswer::Ok;
};

TEST_P(BoardWindowTest, ShowConnectsPreparesReadsAndStartsTheCycle) {
  BoardWindow& w = Show();
  EXPECT_TRUE(DBConnected);
  EXPECT_FALSE(Get_dm_Sys().sysDatabase.Connected());  // the board closes it after the preparation
  ASSERT_TRUE(CardsShown());
  EXPECT_EQ(TextOf(Anwesend), "Anwesend");
  EXPECT_EQ(TextOf(Urlaub), "Urlaub bis " + AddDays(today_, 5).GetDateStr(10));
  EXPECT_EQ(w.Model().Resets(), 1);
  EXPECT_EQ(w.CycleSeconds(), 10);
  EXPECT_EQ(w.CycleEdit().value(), 10);
  EXPECT_EQ(w.CycleTimer().interval(), 10000);
  // The two timers run one after the other: the start timer's single second passes first, and only
  // then does the cycle timer become active. The wait of 3 s below leaves room for that second.
  EXPECT_TRUE(w.StartTimer().isActive());
  EXPECT_EQ(w.StartTimer().interval(), 1000);
  EXPECT_FALSE(w.CycleTimer().isActive());
  ASSERT_TRUE(WaitUntil([&] { return w.CycleTimer().isActive(); }, 3000));
  EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
}

TEST_P(BoardWindowTest, ATwoSecondCycleShowsANewBookingWithinOneCycle) {
  BoardWindow& w = Show();
  ASSERT_TRUE(CardsShown());
  // The new value applies to the timer at once, in milliseconds: 2 becomes 2000.
  w.CycleEdit().setValue(2);
  EXPECT_EQ(w.CycleTimer().interval(), 2000);
  ASSERT_EQ(TextOf(KeineInfo), "keine Informationen");
  // No refresh is called after this insert, so the changed text can only come from the cycle.
  Insert(Own("kalvex_data"), "tbl_zeit_pze", {{"MitID", KeineInfo}, {"Datum", DateOf(today_)}, {"Art", 'K'}});
  QElapsedTimer clock;
  clock.start();
  // Start timer (1 s) and one cycle (2 s), with room for the read.
  ASSERT_TRUE(WaitUntil([&] { return TextOf(KeineInfo) == "Anwesend"; }, 4500));
  // The lower bound shows that the text came with a timed read and not with the insert itself. It
  // lies below the 2 s cycle to allow for timer tolerance.
  EXPECT_GE(clock.elapsed(), 1500);
}

TEST_P(BoardWindowTest, TheGuiThreadRunsWhileTheReaderIsHeld) {
  BoardWindow& w = Show();
  ASSERT_TRUE(CardsShown());
  // Created after the first read, which therefore passes freely. As a local it is destroyed before
  // TearDown destroys the window.
  Gate gate;
  gate.Hold();
  // The counter is static and goes on across tests, so only the difference to this value means
  // something.
  const int readsBefore = BoardReader::ReadCount();
  w.RefreshDororaz();
  // Without this wait the checks below could run before the reader has reached the gate.
  ASSERT_TRUE(WaitUntil([&] { return gate.Entered(); }));
  EXPECT_TRUE(w.Busy());
  EXPECT_FALSE(w.RefreshButton().isEnabled());

  // A 0-ms timer of the GUI thread fires at once.
  QElapsedTimer clock;
  clock.start();
  bool fired = false;
  // The callback needs a running event loop on this thread. If the held read blocked the GUI
  // thread, fired would stay false.
  QTimer::singleShot(0, [&] { fired = true; });
  ASSERT_TRUE(WaitUntil([&] { return fired; }, 1000));
  EXPECT_LT(clock.elapsed(), 100);

  // No second read while one runs: neither the button nor the cycle starts one.
  w.RefreshDororaz();
  w.RefreshButton().click();
  // With 10 ms instead of 10 s the cycle comes due many times during the 200 ms below.
  w.CycleTimer().setInterval(10);
  w.CycleTimer().start();
  // The condition never holds, so this simply processes events for 200 ms.
  WaitUntil([] { return false; }, 200);
  // The one additional read is the held one.
  EXPECT_EQ(BoardReader::ReadCount(), readsBefore + 1);

  gate.Open();
  ASSERT_TRUE(WaitUntil([&] { return !w.Busy(); }));
  EXPECT_TRUE(w.RefreshButton().isEnabled());
  EXPECT_GT(w.Model().rowCount(), 0);
}

TEST_P(BoardWindowTest, ALostConnectionReconnectsAndTheNextRefreshShowsCards) {
  BoardWindow& w = Show();
  ASSERT_TRUE(CardsShown());
  if (IsPg()) {
    TerminateBoardBackends();
  } else {
    // The embedded engine cannot lose its server: the reader says it did.
    BoardReader::SetGate([] {
      // The gate removes itself before it throws, so just this one read fails and the refresh
      // after the reconnect runs normally.
      BoardReader::SetGate(nullptr);
      throw db::DbError(db::ErrorKind::ConnectionLost, "server closed the connection unexpectedly");
    });
  }
  w.RefreshDororaz();
  // The reconnect has to be finished when the window reports idle, because the connection is
  // checked right after this wait.
  ASSERT_TRUE(WaitUntil([&] { return !w.Busy(); }));
  EXPECT_EQ(w.Model().rowCount(), 0);  // the read failed before its first card
  EXPECT_FALSE(w.Terminated());
  EXPECT_TRUE(DBConnected);
  EXPECT_TRUE(Get_dm_Common().mainDatabase.Connected());
  EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);

  w.RefreshDororaz();
  ASSERT_TRUE(WaitUntil([&] { return !w.Busy(); }));
  EXPECT_EQ(TextOf(Anwesend), "Anwesend");
}

TEST_P(BoardWindowTest, AFailingReconnectSaysSoAndEnds) {
  BoardWindow& w = Show();
  ASSERT_TRUE(CardsShown());
  if (IsPg()) {
    // Changed after the first connect and before the sessions end, so that only the reconnect
    // meets the dead port.
    BaseIni.ServerPort = 1;  // nothing listens there
    TerminateBoardBackends();
  } else {
    // The embedded counterpart of the dead port: the reconnect finds no databases to open.
    std::filesystem::remove_all(StartValues.LocalDataDir);
    BoardReader::SetGate([] {
      BoardReader::SetGate(nullptr);
      throw db::DbError(db::ErrorKind::ConnectionLost, "server closed the connection unexpectedly");
    });
  }
  w.RefreshDororaz();
  ASSERT_TRUE(WaitUntil([&] { return w.Terminated(); }));
  EXPECT_EQ(w.ExitCode(), 1);
  ASSERT_FALSE(messages_.empty());
  // Only the last message is compared, as the failed connect may have shown its own before it.
  EXPECT_EQ(messages_.back(), "Verbindung zum Datenbankserver verloren, bitte neu starten!");
}

TEST_P(BoardWindowTest, AnExceptionOfAnEventHandlerReachesTheWindow) {
  BoardWindow& w = Show();
  ASSERT_TRUE(CardsShown());
  if (IsPg()) TerminateBoardBackends();
  // Any other error is dropped without a word; a lost connection reconnects.
  QTimer::singleShot(0, &w, [] { throw std::runtime_error("irgendein Fehler"); });
  QTimer::singleShot(0, &w, [] { throw db::DbError(db::ErrorKind::ConnectionLost, "verloren"); });
  // Gives both queued callbacks time to run. The first exception must not stop the event
  // processing, or the second would not be handled.
  WaitUntil([] { return false; }, 100);
  EXPECT_FALSE(w.Terminated());
  EXPECT_TRUE(DBConnected);
  EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
  w.RefreshDororaz();
  ASSERT_TRUE(WaitUntil([&] { return !w.Busy(); }));
  EXPECT_EQ(TextOf(Anwesend), "Anwesend");
}

TEST_P(BoardWindowTest, AUserWithoutTheRightToReadTheEmployeesGetsTheRightsMessage) {
  if (!IsPg()) GTEST_SKIP() << "rights are a server's matter";
  // The employees' table belongs to another role, and the board's log-in
  // lost its right to read it.
  AdminExecOn(DbName("kalvex_data"), "ALTER TABLE tbl_mit OWNER TO postgres");
  // A grant to PUBLIC holds for every role in PostgreSQL, so revoking from the log-in alone could
  // leave the table readable.
  AdminExecOn(DbName("kalvex_data"), "REVOKE ALL ON tbl_mit FROM kalvex_internal, PUBLIC");
  BoardWindow& w = Show();
  ASSERT_TRUE(WaitUntil([&] { return w.Terminated(); }));
  EXPECT_EQ(w.ExitCode(), 1);
  ASSERT_EQ(messages_.size(), 1u) << ::testing::PrintToString(messages_);
  EXPECT_EQ(messages_[0], "Der aktuelle Benutzer hat keine Admin-Rechte!\rBitte korrigieren und neu starten.");
}

TEST_P(BoardWindowTest, AFailedPreparationSaysWhyAndEnds) {
  // Without the clients' table the preparation cannot find client 1.
  Own("kalvex_data").ExecSQL("DROP TABLE tbl_mandant");
  CloseOwn();
  BoardWindow& w = Show();
  // There is no wait here, unlike after a failed read: the preparation runs inside show(), so its
  // failure is known when Show() returns.
  EXPECT_TRUE(w.Terminated());
  EXPECT_EQ(w.ExitCode(), 1);
  ASSERT_EQ(messages_.size(), 1u) << ::testing::PrintToString(messages_);
  // rfind with position 0 tests for a prefix; the reason after the colon is left open.
  EXPECT_EQ(messages_[0].rfind("Die Vorbereitung der Datenbank ist fehlgeschlagen: ", 0), 0u) << messages_[0];
}

TEST_P(BoardWindowTest, ClosingAsksAndEndsOnlyWithJa) {
  BoardWindow& w = Show();
  ASSERT_TRUE(CardsShown());
  // The refusal must leave everything as it was: close() returns false, the window stays visible
  // and the databases stay connected.
  answer_ = desktop::MessageAnswer::No;
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.Terminated());
  EXPECT_TRUE(DBConnected);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Wollen Sie Kalvex Razarozovidodedevur wirklich beenden?");

  answer_ = desktop::MessageAnswer::Yes;
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(w.Terminated());
  EXPECT_EQ(w.ExitCode(), 0);
  EXPECT_FALSE(DBConnected);
  EXPECT_FALSE(w.CycleTimer().isActive());
  EXPECT_FALSE(w.StartTimer().isActive());
}

// SIGTERM ends the board as closing with Ja does, without the question:
// timers off, reader closed, the databases disconnected with the event
// log's line, exit code 0 (not the default action's 143).
TEST_P(BoardWindowTest, SigtermEndsAsClosingWithJaWithoutTheQuestion) {
  // Set before Show() so that it is in force when the window connects.
  BaseIni.UseLogging = true;
  BoardWindow& w = Show();
  ASSERT_TRUE(CardsShown());
  const std::string log = EventLogPath();
  messages_.clear();
  // Sent from inside the event loop, when the loop function has taken over the signal. Sent
  // earlier, the default action would end the whole test process.
  QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
  const int exitCode = desktop::RunEventLoopEndingOnSigterm([&w] { w.EndOnSignal(); });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(w.Terminated());
  EXPECT_EQ(w.ExitCode(), 0);
  EXPECT_TRUE(messages_.empty()) << ::testing::PrintToString(messages_);
  EXPECT_FALSE(DBConnected);
  EXPECT_FALSE(w.CycleTimer().isActive());
  EXPECT_FALSE(w.StartTimer().isActive());
  std::ifstream in(log);
  const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("] disconnected\n"), std::string::npos) << log << ":\n" << lines;
  // The log setting outlives this test, so it is reset before the next one runs.
  SetEventLog("", false);
}

// Runs each test once per engine; where the two need different steps, the tests branch on IsPg().
INSTANTIATE_TEST_SUITE_P(Engines, BoardWindowTest, ::testing::Values(Mode::Embedded, Mode::Remote), ModeName);

}  // namespace
}  // namespace kalvex::testing
