// Runwatch's cycle through the window with the real evaluation bound (as
// the program binds it), on both engines: two workers with a working week
// and clock bookings, and five orders of their own next to the plant:
//
//   A  booked in the range (and otherwise recalculated);
//   B  changed since its last recalculation, booked only before the range;
//   C  with a provisional result, booked only before the range;
//   D  untouched, its own top order, with a row in the range;
//   E  closed, booked in the range.
//
// W1 came yesterday at 08:00 and went at 16:00; booked B the day before
// yesterday at 15:00 and A yesterday from 10:00 to 12:00. W2 came and went
// at the same times; booked C the day before yesterday at 15:00 and E
// yesterday from 10:00. The attendance, not the booking, starts B's and
// C's time yesterday at 08:00.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "apps/runwatch/engine_binding.h"
#include "apps/runwatch/job_data.h"
#include "apps/runwatch/job_views.h"
#include "apps/runwatch/production_evaluation.h"
#include "apps/runwatch/recalc_job.h"
#include "connection/db_connect.h"
#include "engine/message_queue.h"
#include "platform/db/query.h"
#include "tests/apps/runwatch/runwatch_fixture.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"
#include "tests/support/work_week_rows.h"

namespace kalvex::testing {
namespace {

using plant::AddDays;
using plant::DateOf;

class RealCycleTest : public RunwatchTest {
 protected:
  void SetUp() override {
    RunwatchTest::SetUp();
    if (IsSkipped()) return;
    runwatch::BindEvaluation(&engine_);
    db::Database& data = Own("kalvex_data");
    yesterday_ = AddDays(today_, -1);
    const tObDate before = AddDays(today_, -3);
    a_ = Order("RC-A");
    b_ = Order("RC-B");
    c_ = Order("RC-C");
    d_ = Order("RC-D");
    e_ = Order("RC-E", 8);
    w1_ = Worker(60);
    w2_ = Worker(61);
    Booking(w1_, b_, before, 15, 'A');
    Booking(w1_, a_, yesterday_, 10, 'A');
    Booking(w1_, a_, yesterday_, 12, 'E');
    Booking(w2_, c_, before, 15, 'A');
    Booking(w2_, e_, yesterday_, 10, 'A');
    // C's provisional row lies before the range: it selects C and stays.
    Result(c_, w2_, AddDays(today_, -5).GetDateTime() + 8.0 / 24, true);
    dRow_ = Result(d_, plant::KeineInfo, yesterday_.GetDateTime() + 8.0 / 24, false);
    // Recalculated since their last change: A, C, D and E; B changed after.
    for (const std::int32_t order : {a_, c_, d_, e_}) {
      data.ExecSQL("UPDATE tbl_proj_level SET RecalcedFlag = TRUE WHERE RecNo = " + std::to_string(order));
    }
    db::Query q(data);
    q.SetSQL("UPDATE tbl_proj_level SET RecalcTime = :old WHERE RecNo = :RecNo");
    q.ParamByName("old") = Value::DateTime(AddDays(today_, -30).GetDateTime());
    q.ParamByName("RecNo") = b_;
    q.ExecSQL();
    dBefore_ = Row(dRow_);
  }

  std::int32_t Order(const std::string& nummer, int status = 0) {
    return Insert(Own("kalvex_data"), "tbl_proj_level", {{"Nummer", nummer},
                                                         {"Bezeichnung", "Auftrag " + nummer},
                                                         {"EbeneID", plant_.level[1]},
                                                         {"OwnerID", plant_.root},
                                                         {"Status", status}});
  }
  std::int32_t Worker(std::int32_t recNo) {
    db::Database& data = Own("kalvex_data");
    Insert(data, "tbl_mit", {{"RecNo", recNo},
                             {"PersNr", std::to_string(recNo)},
                             {"Nachname", "Werker " + std::to_string(recNo)},
                             {"Abteilung", 1},
                             {"BDEPermitGlobal", true}});
    Insert(data, "tbl_mit_bzeiten", {{"MitID", recNo}, {"Eintritt", DateOf(AddDays(today_, -400))}});
    WorkWeek week;
    week.everyDay = true;  // yesterday may be a Sunday
    InsertWorkWeek(data, recNo, AddDays(today_, -400), week);
    InsertClockBooking(data, recNo, yesterday_, 8, 0, 'K');
    InsertClockBooking(data, recNo, yesterday_, 16, 0, 'G');
    return recNo;
  }
  void Booking(std::int32_t mitID, std::int32_t projID, const tObDate& day, int hour, char art) {
    Insert(Own("kalvex_data"), "tbl_zeit_bde", {{"MitID", mitID},
                                                {"Datum", DateOf(day)},
                                                {"Zeit", TimeValue(hour, 0)},
                                                {"Art", static_cast<std::int32_t>(art)},
                                                {"ProjID", projID}});
  }
  std::int32_t Result(std::int32_t projID, std::int32_t mitID, TDateTime von, bool provisory) {
    return Insert(Own("kalvex_data"), "tbl_erg_bde", {{"ProjID", projID},
                                                      {"MitID", mitID},
                                                      {"Von", Value::DateTime(von)},
                                                      {"Bis", Value::DateTime(von + 1.0 / 24)},
                                                      {"Dauer", 1.0},
                                                      {"Provisory", provisory},
                                                      {"CalcTime", Value::DateTime(von + 2.0 / 24)}});
  }

  // "MitID HH:MM-HH:MM:SS" of an order's rows in the range, by start.
  std::vector<std::string> RowsInRange(std::int32_t projID) {
    db::Query q(Own("kalvex_data"));
    q.SetSQL("SELECT MitID, Von, Bis FROM tbl_erg_bde WHERE ProjID = :ProjID AND Von >= :From ORDER BY Von, RecNo");
    q.ParamByName("ProjID") = projID;
    q.ParamByName("From") = Value::DateTime(yesterday_.GetDateTime());
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) rows.push_back(std::to_string(q.AsInt("MitID")) + " " + Clock(q.AsDateTime("Von")) +
                                              "-" + Clock(q.AsDateTime("Bis")));
    return rows;
  }
  static std::string Clock(TDateTime t) {
    const std::int64_t seconds = std::llround((t - std::floor(t)) * 86400);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
  }
  // RecNo, Von and CalcTime of one row, or "" when it is gone.
  std::string Row(std::int32_t recNo) {
    db::Query q(Own("kalvex_data"));
    q.SetSQL("SELECT RecNo, Von, CalcTime FROM tbl_erg_bde WHERE RecNo = :RecNo");
    q.ParamByName("RecNo") = recNo;
    q.Open();
    if (q.Eof()) return "";
    return std::to_string(q.AsInt("RecNo")) + " " + std::to_string(q.AsDateTime("Von")) + " " +
           std::to_string(q.AsDateTime("CalcTime"));
  }

  runwatch::EngineEvaluation engine_;
  tObDate yesterday_;
  std::int32_t a_ = 0, b_ = 0, c_ = 0, d_ = 0, e_ = 0, w1_ = 0, w2_ = 0, dRow_ = 0;
  std::string dBefore_;
};

TEST_P(RealCycleTest, TheCycleBooksTheAttendanceOfTheSelectedOrdersOnly) {
  WriteJMIni("RunCalc=1\nRunShow=1\nCalcRange=1\n");
  LogIn("chef");
  runwatch::MainWindow& w = Show();
  w.ActualButton().click();
  ASSERT_TRUE(WaitUntil([&] { return !w.Busy(); }));

  const std::string w1 = std::to_string(w1_), w2 = std::to_string(w2_);
  EXPECT_EQ(RowsInRange(a_), (std::vector<std::string>{w1 + " 10:00:00-11:59:59"}));
  EXPECT_EQ(RowsInRange(b_), (std::vector<std::string>{w1 + " 08:00:00-09:59:59"}));
  EXPECT_EQ(RowsInRange(c_), (std::vector<std::string>{w2 + " 08:00:00-09:59:59"}));
  EXPECT_EQ(Row(dRow_), dBefore_);
  EXPECT_TRUE(RowsInRange(e_).empty());
}

// The page after the log-in is read without recalculating: an employee
// present and working on an order since this morning shows as working once
// a recalculation has stored the row of that booking, and only then; a
// Runwatch started after that shows it at once.
TEST_P(RealCycleTest, TheFirstPageShowsWhatTheLastRecalculationStored) {
  const std::int32_t w3 = Worker(62);
  InsertClockBooking(Own("kalvex_data"), w3, today_, 0, 0, 'K');
  Booking(w3, a_, today_, 0, 'A');
  const auto status = [&w3](runwatch::MainWindow& w) {
    for (const runwatch::JMMitRow& r : w.Data().Mit) {
      if (r.RecNo == w3) return r.Status;
    }
    return -1;
  };
  WriteJMIni("RunCalc=1\nRunShow=1\nStartPage=2\nCalcRange=1\n");
  LogIn("chef");
  runwatch::MainWindow& first = Show();
  EXPECT_EQ(status(first), 1);  // no row of the booking yet
  first.ActualButton().click();
  ASSERT_TRUE(WaitUntil([&] { return !first.Busy(); }));
  EXPECT_EQ(status(first), runwatch::kStatusAnwesendAuftrag);
  window_.reset();
  DisconnectDatabases();

  runwatch::MainWindow& later = Show();
  EXPECT_EQ(status(later), runwatch::kStatusAnwesendAuftrag);
}

// The engine lets the event loop run inside the recalculation: an
// evaluation asked for from there finds the window busy and returns.
TEST_P(RealCycleTest, AnEvaluationAskedForDuringTheRunReturnsAtOnce) {
  WriteJMIni("RunCalc=1\nRunShow=1\nCalcRange=1\n");
  LogIn("chef");
  runwatch::MainWindow& w = Show();
  int asked = 0;
  bool busy = false;
  QTimer::singleShot(0, [&] {
    ++asked;
    busy = w.Busy();
    w.RunEvaluation(runwatch::kProjPage, true);
  });
  w.ActualButton().click();
  ASSERT_TRUE(WaitUntil([&] { return !w.Busy(); }));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(busy);
  EXPECT_EQ(RowsInRange(a_), (std::vector<std::string>{std::to_string(w1_) + " 10:00:00-11:59:59"}));
}

TEST_P(RealCycleTest, SlaveAndMaster) {
  LogIn("chef");
  runwatch::MainWindow& slave = Show("/SLAVE");
  slave.ActualButton().click();
  ASSERT_TRUE(WaitUntil([&] { return !slave.Busy(); }));
  EXPECT_TRUE(RowsInRange(a_).empty());
  window_.reset();
  DisconnectDatabases();

  runwatch::MainWindow& master = Show("/MASTER");
  master.ActualButton().click();
  ASSERT_TRUE(WaitUntil([&] { return !master.Busy(); }));
  EXPECT_EQ(RowsInRange(a_).size(), 1u);
  EXPECT_TRUE(master.Data().Mit.empty());
  EXPECT_TRUE(master.Data().Erg.empty());
}

// The window hands Qt's event processing to the engine: events posted
// before a recalculation run while the evaluation works, without the job's
// own processing.
TEST_P(RealCycleTest, TheEngineLetsQtsEventsRunDuringARecalculation) {
  WriteJMIni("RunCalc=1\n");
  LogIn("chef");
  Show();
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  const tObDateRange range{yesterday_, today_};
  ASSERT_TRUE(runwatch::RunRecalcJob(range, &engine_, nullptr));
  EXPECT_TRUE(ran);
}

INSTANTIATE_TEST_SUITE_P(Modes, RealCycleTest, ::testing::Values(Mode::Embedded, Mode::Remote), ModeName);

}  // namespace
}  // namespace kalvex::testing
