// The attendance module's workers on one small fixture: the stores, the
// absence-day count and the decisions of requests.
//
//   supervisors S1 (deputy D) and S2; employees E1, E2, E4 of S1, E3 of S2;
//   reasons 1 vacation (kind 0), 2 sickness (kind 1), 5 parental leave
//   (kind 5); calendar 1 with a public holiday on Wed 05.06.2024 and an
//   entry of kind 5 on Wed 12.06.2024.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "apps/selfdesk/server/absence_days.h"
#include "apps/selfdesk/server/request_approval.h"
#include "apps/selfdesk/server/request_stores.h"
#include "apps/selfdesk/server/result_codes.h"
#include "common/data/datamodules.h"
#include "model/settings/global_options.h"
#include "model/bookings/request_io.h"
#include "model/bookings/request_lists.h"
#include "model/bookings/pze_writers.h"
#include "platform/log_throttle.h"
#include "platform/db/db_error.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/utf8.h"
#include "tests/apps/selfdesk/server_test_db.h"
#include "tests/apps/selfdesk/trace_capture.h"
#include "tests/support/schema_tables.h"
#include "tests/support/test_values.h"

namespace kalvex::selfdesk {
namespace {

using testing::D;
using testing::DateValue;
using testing::T;

// Takes day, month, year, the order D() and DateValue() are also called with, while EncodeDate
// wants the year first. The time is added as a fraction of a day, so At(3, 6, 2024, 8, 0) is 8:00
// on 3 June 2024, and without hour and minute the result is midnight.
TDateTime At(int day, int month, int year, int hour = 0, int minute = 0) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, 0, 0);
}

// Gives the tests a small staff, three reasons and one calendar. The options, the registered
// evaluation and the thread's main database live outside the fixture, so SetUp and TearDown have
// to put them into a known state or one test would change the next.
class WorkersTest : public testing::ServerDbTest {
 protected:
  static void CreateStartTables(testing::TestDatabases& dbs) {
    CreateServerTables(dbs);
    testing::CreateSchemaTables(dbs.data, {"tbl_zeit_pze", "tbl_zeit_pze_ess", "tbl_abw_ess", "tbl_ausn_ess",
                                           "tbl_ausnahme", "tbl_bkal_entry"});
  }

  void SetUp() override {
    StartWithTables(&CreateStartTables);
    ServerDbTest::SetUp();
    // A skip raised in the base SetUp ends only that function. Without this return the inserts
    // below would still run.
    if (IsSkipped()) return;
    GlobalOptions = tGlobalOptions{};
    // The test's own calls read on the data database, as a worker's do on its request database.
    db::SetThreadMainDatabase(&Data());
    // The order matters: a row stores the RecNo of its supervisor and deputy, so D comes before S1
    // and the supervisors before their employees. 0 stands for nobody.
    d = Mit("D", 0);
    s1 = Mit("S1", 0, d);
    s2 = Mit("S2", 0);
    e1 = Mit("E1", s1);
    e2 = Mit("E2", s1);
    e3 = Mit("E3", s2);
    e4 = Mit("E4", s1);
    // Only the first element names std::pair; the list's element type is deduced from it and the
    // other two convert.
    for (const auto& [nummer, art] : {std::pair{1, 0}, {2, 1}, {5, 5}})
      Insert("tbl_stamm_fehlgr", {{"Nummer", nummer}, {"Art", art}, {"Bez_Kurz", "F" + std::to_string(nummer)}});
    // Both entries end at 23:59 of the day they begin on, so each covers that one day.
    Insert("tbl_bkal_entry", {{"KalID", 1}, {"Art", 0}, {"Von", DateValue(5, 6, 2024)},
                              {"Bis", Value::DateTime(At(5, 6, 2024, 23, 59))}, {"Bezeichnung", "Feiertag"}});
    Insert("tbl_bkal_entry", {{"KalID", 1}, {"Art", 5}, {"Von", DateValue(12, 6, 2024)},
                              {"Bis", Value::DateTime(At(12, 6, 2024, 23, 59))}, {"Bezeichnung", "Sperre"}});
  }
  void TearDown() override {
    // An evaluation may hold references to locals of the test that registered it, so it must be
    // gone before anything else can call it.
    SetEvaluationDayCount({});
    GlobalOptions = tGlobalOptions{};
    // Taken back before the base class tears down, so that the thread does not keep a pointer to a
    // database that is going away.
    db::SetThreadMainDatabase(nullptr);
    ServerDbTest::TearDown();
  }

  // Inserts an employee and returns the RecNo, which later calls pass as boss or deputy.
  // DefCalendar 1 ties the employee to the calendar that holds the two entries from SetUp.
  std::int32_t Mit(const std::string& persNr, std::int32_t boss, std::int32_t deputy = 0) {
    return Insert("tbl_mit", {{"PersNr", persNr}, {"Nachname", persNr}, {"Vorgesetzter", boss},
                              {"Vertreter", deputy}, {"DefCalendar", 1}});
  }
  // Answers the first field of the first row. No row gives an empty Value instead of an error, so
  // a test that must tell a missing row from an empty field needs Count.
  Value Scalar(const std::string& sql) {
    db::Query q(Data());
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? Value() : q.Field(0);
  }
  void Exec(const std::string& sql) { Data().ExecSQL(sql); }

  // Open requests of E1, answering their RecNo.
  std::int32_t ZeitRequest(std::int32_t mitID, int day, int hour, int minute, int art, int essKind = 0) {
    // The day is always one of June 2024. essKind 0 makes a request for a new booking, decided by
    // ApproveZeitRequest, and 1 a change request, decided by ApproveGehtRequest. Auth_State is
    // left to the column's default, which the tests read back as 0.
    return Insert("tbl_zeit_pze_ess", {{"MitID", mitID}, {"Datum", DateValue(day, 6, 2024)},
                                       {"Zeit", testing::TimeValue(hour, minute)}, {"Art", art},
                                       {"ESSKind", essKind}, {"Herkunft", 14}});
  }
  // Unlike the reason numbers, reasonRecNo is the RecNo of the reason row; use ReasonRecNo() to
  // get it. The span is not checked, so a test can store one that ends before it begins. The
  // comment "bitte" turns up again in the approved absence.
  std::int32_t AbwRequest(std::int32_t mitID, int from, int to, std::int32_t reasonRecNo) {
    return Insert("tbl_abw_ess", {{"MitID", mitID}, {"Von", DateValue(from, 6, 2024)},
                                  {"Bis", DateValue(to, 6, 2024)}, {"Art", reasonRecNo}, {"Emp_Comment", "bitte"}});
  }
  std::int32_t ReasonRecNo(int nummer) {
    return VarAsInt(Scalar("SELECT RecNo FROM tbl_stamm_fehlgr WHERE Nummer = " + std::to_string(nummer)));
  }
  // Reads the state of a request: 0 is open, 1 approved, 2 rejected.
  std::int32_t AuthState(const std::string& table, std::int32_t recNo) {
    return VarAsInt(Scalar("SELECT Auth_State FROM " + table + " WHERE RecNo = " + std::to_string(recNo)));
  }

  // The RecNos of the employees, filled in SetUp. The workers are called with the PersNr, such as
  // "E1", while the rows they write are checked against these numbers.
  std::int32_t d = 0, s1 = 0, s2 = 0, e1 = 0, e2 = 0, e3 = 0, e4 = 0;
};

// ---- stores ----

TEST_P(WorkersTest, StoresRefuseBadInputsAndWriteNothing) {
  // Serves the overlap case: its request runs from 3 to 5 June and so meets this absence on its
  // first day.
  Insert("tbl_abwesenheit", {{"MitID", e1}, {"Von", DateValue(5, 6, 2024)}, {"Bis", DateValue(9, 6, 2024)},
                             {"Art", ReasonRecNo(1)}});
  // Serves the repeated case, which asks for the same employee, time and kind again.
  ZeitRequest(e1, 20, 8, 0, 'K');
  // Taken after the two inserts above, so that a later difference can only come from a store.
  const std::int64_t before = Written();
  struct Case {
    const char* what;
    std::function<int()> store;
    int code;
  };
  // A valid time, so that a case fails on the one input it names and not on its date.
  const TDateTime ok = At(3, 6, 2024, 8, 0);
  // Kinds are character codes: 'K' is 75 and 'G' is 71. 65 is a letter too ('A') and is still
  // refused, like 30 and -1.
  const Case cases[] = {
      {"unknown PNr", [&] { tZeitbuchung_PZE b; return StoreSWTBuchung("nobody", 'K', b); }, kResUnknownEmployee},
      {"empty PNr", [&] { tZeitbuchung_PZE_ESS r; return StoreZeitRequest("", 'K', "", r, ok); },
       kResUnknownEmployee},
      {"areqstore unknown PNr",
       [&] { tAbwesenheit_ESS r; return StoreAbwRequest("x", 1, "", r, 1, ok, ok); }, kResUnknownEmployee},
      {"pareqstore unknown PNr", [&] { tAusnahme_ESS r; return StoreAusnRequest("x", "", r, ok, 1); },
       kResUnknownEmployee},
      {"kind 30", [&] { tZeitbuchung_PZE b; return StoreSWTBuchung("E1", 30, b); }, kResStoreFailed},
      {"kind 65", [&] { tZeitbuchung_PZE_ESS r; return StoreZeitRequest("E1", 65, "", r, ok); }, kResStoreFailed},
      {"kind -1", [&] { tZeitbuchung_PZE_ESS r; return StoreGehtRequest("E1", -1, "", r, ok); }, kResStoreFailed},
      {"DT 1899-12-30", [&] { tZeitbuchung_PZE_ESS r; return StoreZeitRequest("E1", 'K', "", r, 0.0); },
       kResInvalid},
      {"DT 2500", [&] { tZeitbuchung_PZE_ESS r; return StoreGehtRequest("E1", 'G', "", r, At(1, 1, 2500)); },
       kResInvalid},
      {"DTV 2500", [&] { tAbwesenheit_ESS r; return StoreAbwRequest("E1", 1, "", r, 1, ok, At(1, 1, 2500)); },
       kResInvalid},
      {"pareqstore DT 0", [&] { tAusnahme_ESS r; return StoreAusnRequest("E1", "", r, 0.0, 1); }, kResInvalid},
      {"overlap", [&] { tAbwesenheit_ESS r; return StoreAbwRequest("E1", 1, "", r, 3, At(5, 6, 2024), ok); },
       kResOverlap},
      {"repeated request",
       [&] { tZeitbuchung_PZE_ESS r; return StoreZeitRequest("E1", 'K', "", r, At(20, 6, 2024, 8, 0)); },
       kResStoreFailed},
  };
  // The write count is compared inside the loop, so a store that wrote something is reported under
  // its own case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.store(), c.code);
    EXPECT_EQ(Written(), before);
  }
}

TEST_P(WorkersTest, StoresWriteWhatTheyAreGiven) {
  tZeitbuchung_PZE b;
  // No time is passed in: the store sets the date and time itself and hands them back in b, along
  // with the kind and the origin 14.
  ASSERT_EQ(StoreSWTBuchung("E1", 'K', b), kResOk);
  EXPECT_EQ(b.Art, 'K');
  EXPECT_EQ(b.Herkunft, 14);
  EXPECT_EQ(b.Org_Zeit, b.Zeit);
  EXPECT_FALSE(b.Datum.IsNull());
  // A second press in the same second meets the unique key: 0, one row.
  tZeitbuchung_PZE again = b;
  // Cleared so that the time compared below is the one the second call filled in, not the copied
  // one.
  again.Clear();
  const int second = StoreSWTBuchung("E1", 'K', again);
  EXPECT_EQ(second, kResOk);
  // The clock may tick between the two calls. Both at 8:00:00 leave one row; 8:00:00 and 8:00:01
  // are two different bookings and leave two.
  EXPECT_EQ(Count("tbl_zeit_pze"), again.Zeit == b.Zeit ? 1 : 2);

  tZeitbuchung_PZE_ESS r;
  // The comment of 120 characters is cut to 80, and the request is stored all the same.
  ASSERT_EQ(StoreZeitRequest("E1", 'G', std::string(120, 'c'), r, At(3, 6, 2024, 16, 5)), kResOk);
  EXPECT_EQ(Scalar("SELECT Emp_Comment FROM tbl_zeit_pze_ess").AsString(), std::string(80, 'c'));
  EXPECT_EQ(VarAsInt(Scalar("SELECT Herkunft FROM tbl_zeit_pze_ess")), 14);

  tAbwesenheit_ESS a;  // after before from, and a reason that does not exist: stored as given
  // The last argument is the first day and the one before it the last day, so this request runs
  // from 3 June back to 1 June. The unknown reason 99 ends up as Art 0.
  ASSERT_EQ(StoreAbwRequest("E1", 99, "", a, 2, At(1, 6, 2024), At(3, 6, 2024)), kResOk);
  EXPECT_EQ(Scalar("SELECT Von FROM tbl_abw_ess").AsDateTime(), EncodeDate(2024, 6, 3));
  EXPECT_EQ(VarAsInt(Scalar("SELECT Art FROM tbl_abw_ess")), 0);

  tAusnahme_ESS e;
  ASSERT_EQ(StoreAusnRequest("E1", "Pause", e, At(4, 6, 2024), 0.75), kResOk);
  // The record holds the break in minutes, the column in hours: 0.75 hours are 45 minutes.
  EXPECT_EQ(e.alt_Pause, 45);
  EXPECT_DOUBLE_EQ(Scalar("SELECT alt_Pause FROM tbl_ausn_ess").AsDouble(), 0.75);
  EXPECT_EQ(VarAsInt(Scalar("SELECT Art FROM tbl_ausn_ess")), 1);
}

// A clock booking the database refuses answers 6, and the trace says why:
// the function and the engine's error, whatever the cause.
TEST_P(WorkersTest, ABookingTheDatabaseRefusesLeavesItsLine) {
  const std::int32_t mitID = e1;
  int second = 0;
  // Books one second later on each call, starting at 8:00:00; the 2000th would be 8:33:19. No time
  // is used twice, also across the cases, so a false answer means that the database refused the
  // row and not that it was a duplicate.
  auto book = [&] {
    tZeitbuchung_PZE b;
    b.Datum.SetDateTime(At(3, 6, 2024));
    b.Zeit.SetTime(8 + second / 3600, second / 60 % 60, second % 60);
    ++second;
    b.Art = 'K';
    bool duplicate = false;
    return InsertZeitbuchungPZE(b, mitID, kPzeModeInsert, &Data(), duplicate);
  };
  // A session of its own, because a lock held on the booking's own connection would not stand in
  // its way.
  db::Session other(Data().GetSession().ParamsFor(Data().AliasName()));
  db::Database& holder = other.OpenDatabase(Data().AliasName());
  struct Case {
    const char* cause;
    bool sqlite, pg;
    std::function<void()> arrange, undo;
    const char* says;  // the error's words in the line
  };
  // arrange brings the failure about and undo takes it away on the same connection. For the full
  // disk the page limit is set to the number of pages in use, so rows still fit into free space
  // but the file cannot grow.
  const std::vector<Case> cases = {
      {"a lock another session holds", true, true,
       [&] {
         if (IsPg()) {
           // Turns the wait for the lock into an error after 300 ms; without it the insert would
           // wait for as long as the session's own setting allows.
           Data().ExecRaw("SET lock_timeout = 300");
           holder.StartTransaction();
           // This mode conflicts with every other lock on the table, including the one an insert
           // takes, and lasts until the transaction ends.
           holder.ExecRaw("LOCK TABLE tbl_zeit_pze IN ACCESS EXCLUSIVE MODE");
         } else {
           Data().ExecRaw("PRAGMA busy_timeout = 300");
           // IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would take it only with
           // the first write.
           holder.ExecRaw("BEGIN IMMEDIATE");
         }
       },
       [&] {
         if (IsPg()) {
           holder.Rollback();
           Data().ExecRaw("SET lock_timeout = " + std::to_string(Data().GetSession().Timeout()));
         } else {
           holder.ExecRaw("ROLLBACK");
         }
       },
       ""},
      {"a database that may not be written", true, true,
       [&] { Data().ExecRaw(IsPg() ? "SET default_transaction_read_only = on" : "PRAGMA query_only = ON"); },
       [&] { Data().ExecRaw(IsPg() ? "SET default_transaction_read_only = off" : "PRAGMA query_only = OFF"); },
       "read"},
      {"a full disk", true, false,
       [&] { Data().ExecRaw("PRAGMA max_page_count = " + Scalar("PRAGMA page_count").AsString()); },
       [&] { Data().ExecRaw("PRAGMA max_page_count = 1073741823"); }, "full"},
  };
  for (const Case& c : cases) {
    if (!(IsPg() ? c.pg : c.sqlite)) continue;
    SCOPED_TRACE(c.cause);
    // The cases fail in the same function, so a line written for an earlier case must not hold
    // back the line of this one.
    FailureByResultThrottle().Reset();
    testing::TraceCapture trace;
    c.arrange();
    // A full disk comes with the first row that needs a new page.
    bool stored = true;
    // A held lock or a read-only database refuses the first row. The full disk may need many rows,
    // and the limit ends the loop if the failure does not come at all.
    for (int i = 0; i < 2000 && stored; ++i) stored = book();
    // Undone before the checks, because a failing ASSERT leaves the test at once and would leave
    // the lock or setting in place.
    c.undo();
    EXPECT_FALSE(stored);
    const std::vector<std::string> lines = trace.Lines("InsertZeitbuchungPZE failed: ");
    // The rows stored before the failure leave no such line, and the one refused row leaves
    // exactly one.
    ASSERT_EQ(lines.size(), 1u);
    // The lock case looks for no particular words: an empty string is found in any line.
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
  }
}

// The connection is lost while a terminal's booking waits (here behind a
// held lock, then its server process ended): the booking was not stored,
// and the call does not answer 6 as a refused booking but ends as a lost
// connection (the server then answers 500 and reconnects).
TEST_P(WorkersTest, ABookingWhoseConnectionIsLostEndsAsALostConnection) {
  if (!IsPg()) GTEST_SKIP() << "a connection to lose is PostgreSQL's";
  db::Session other(Data().GetSession().ParamsFor(Data().AliasName()));
  db::Database& holder = other.OpenDatabase(Data().AliasName());
  // The lock has to be held before the thread starts, or the booking could be stored before anyone
  // waits.
  holder.StartTransaction();
  holder.ExecRaw("LOCK TABLE tbl_zeit_pze IN ACCESS EXCLUSIVE MODE");
  std::optional<db::DbError> met;
  int code = -1;
  // The thread writes met and code without a lock; that is sound because the test reads them only
  // after join().
  std::thread terminal([&] {
    db::SetThreadMainDatabase(&Data());  // the server's time, as the test thread reads it
    try {
      tZeitbuchung_PZE b;
      code = StoreSWTBuchung("E1", 'K', b);
    } catch (const db::DbError& e) {
      // An exception that leaves a thread's function ends the whole process, so the error is
      // copied out and checked later.
      met = e;
    }
  });
  // A third connection is needed: the first one waits for the lock and the second one holds it.
  db::Session killer(Data().GetSession().ParamsFor(Data().AliasName()));
  db::Database& k = killer.OpenDatabase(Data().AliasName());
  // The booking may not have reached the lock yet, so the query is repeated until it has ended a
  // process, at most 100 times with pauses of 50 ms, about 5 seconds. It picks the processes of
  // this database that wait for a lock, which spares both the holder and the connection asking.
  for (int i = 0; i < 100; ++i) {
    db::Query q(k);
    q.SetSQL("SELECT COUNT(pg_terminate_backend(pid)) AS n FROM pg_stat_activity"
             " WHERE datname = current_database() AND wait_event_type = 'Lock'");
    q.Open();
    if (q.AsInt64("n") > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The lock is released only after the thread has ended, so the booking cannot slip through after
  // all.
  terminal.join();
  holder.Rollback();
  ASSERT_TRUE(met.has_value()) << "answered " << code;
  EXPECT_EQ(met->Kind(), db::ErrorKind::ConnectionLost) << met->what();
  EXPECT_EQ(Count("tbl_zeit_pze"), 0);
}

// ---- absence-day count ----

TEST_P(WorkersTest, WorkDayCountsOfTheWeek) {
  struct Case {
    const char* what;
    int reason;
    int from, to;  // days of June 2024; the 3rd is a Monday
    std::function<void()> setup;
    double days;
  };
  // A registered evaluation that counts 2.5 days, whatever it is given.
  auto byEvaluation = [] { SetEvaluationDayCount([](const tAbwesenheit&, db::Database&) { return 2.5; }); };
  // 10 to 16 June has five weekdays, and Opt_09 adds the Saturday. In 3 to 9 June the holiday on
  // the 5th takes one away, 5 - 1 = 4, while the kind 5 entry on the 12th takes none. Sickness
  // with Opt_10 counts all seven days, holiday included. The evaluation's 2.5 matches no other
  // row, so the result shows who counted.
  const Case cases[] = {
      {"vacation Monday to Sunday", 1, 10, 16, [] {}, 5},
      {"Saturday counts with Opt_09", 1, 10, 16, [] { GlobalOptions.Opt_09 = true; }, 6},
      {"public holiday on Wednesday", 1, 3, 9, [] {}, 4},
      {"kind 5 entry on Wednesday", 1, 10, 16, [] {}, 5},
      {"sickness in calendar days", 2, 3, 9, [] { GlobalOptions.Opt_10 = true; }, 7},
      {"own work days Monday to Thursday", 1, 10, 16,
       [&] { Exec("UPDATE tbl_mit SET ATab_Valid = true, ATab_Mo = true, ATab_Di = true, ATab_Mi = true, ATab_Do = true"); }, 4},
      {"sickness by the evaluation with Opt_33", 2, 3, 9,
       [&] {
         // Opt_33 hands the count for sickness to the registered evaluation.
         GlobalOptions.Opt_33 = true;
         byEvaluation();
       },
       2.5},
      {"own work days not by the evaluation with Opt_89", 1, 10, 16,
       [&] {
         // Opt_32 would hand this vacation to the evaluation. With Opt_89 an employee with work
         // days of their own is counted by those instead: Monday to Thursday, 4 and not 2.5.
         GlobalOptions.Opt_32 = GlobalOptions.Opt_89 = true;
         byEvaluation();
         Exec("UPDATE tbl_mit SET ATab_Valid = true, ATab_Mo = true, ATab_Di = true, ATab_Mi = true, ATab_Do = true");
       },
       4},
      {"from after to", 1, 16, 10, [] {}, 0},
      {"unknown reason", 7, 10, 16, [] {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A row starts with default options, no evaluation and ATab_Valid off, and only then runs its
    // setup. The single ATab day flags set by an earlier row stay in the table.
    GlobalOptions = tGlobalOptions{};
    SetEvaluationDayCount({});
    Exec("UPDATE tbl_mit SET ATab_Valid = false");
    c.setup();
    tAbwesenheit a;
    a.MitID = e1;
    a.Art = c.reason;
    a.Zeitraum.From = D(c.from, 6, 2024);
    a.Zeitraum.To = D(c.to, 6, 2024);
    EXPECT_DOUBLE_EQ(CalcAbwesenheitTage(a, false, &Data()), c.days);
  }
}

TEST_P(WorkersTest, SimulatedAbsenceIsSeenByItsEvaluationOnlyAndAlwaysRolledBack) {
  // Sends the vacation count to the registered evaluation; without it the lambdas below would not
  // be called.
  GlobalOptions.Opt_32 = true;
  // A second connection sees only what has been committed, which makes it the witness that the
  // simulated row never was.
  std::unique_ptr<db::Session> other = NewSession();
  db::Database& elsewhere = other->OpenDatabase(Alias("kalvex_data"));
  // Counts the simulated rows the given connection can see, recognised by their comment.
  auto simulated = [](db::Database& db) {
    db::Query q(db);
    q.SetSQL("SELECT COUNT(*) AS n FROM tbl_abwesenheit WHERE Kommentar = '<Simulation>'");
    q.Open();
    return q.AsInt("n");
  };
  // -1 tells an evaluation that never ran from one that ran and saw no row, which would give 0.
  int seenHere = -1, seenElsewhere = -1;
  SetEvaluationDayCount([&](const tAbwesenheit&, db::Database& db) {
    seenHere = simulated(db);
    if (!IsPg()) return 3.0;  // SQLite: another connection would wait for the writer
    seenElsewhere = simulated(elsewhere);
    return 3.0;
  });
  tAbwesenheit a;
  a.MitID = e1;
  a.Art = 1;
  a.Zeitraum.From = D(10, 6, 2024);
  a.Zeitraum.To = D(16, 6, 2024);
  EXPECT_DOUBLE_EQ(CalcAbwesenheitTage(a, true, &Data()), 3);
  // The evaluation is handed the connection that wrote the row, so it sees the row although it is
  // not committed.
  EXPECT_EQ(seenHere, 1);
  if (IsPg()) { EXPECT_EQ(seenElsewhere, 0); }
  EXPECT_EQ(Count("tbl_abwesenheit"), 0);

  // The return type must be written out: a lambda that only throws would be deduced as void and
  // would not fit a function that returns double.
  SetEvaluationDayCount([](const tAbwesenheit&, db::Database&) -> double { throw std::runtime_error("stop"); });
  EXPECT_THROW(CalcAbwesenheitTage(a, true, &Data()), std::runtime_error);
  EXPECT_EQ(Count("tbl_abwesenheit"), 0);
  // The exception has to reach the caller, but not with the transaction still open, or later work
  // on this connection would end up inside it.
  EXPECT_FALSE(Data().InTransaction());

  // A negative result is not passed on as a number of days but becomes 0.
  SetEvaluationDayCount([](const tAbwesenheit&, db::Database&) { return -1.0; });  // a stopped run
  EXPECT_DOUBLE_EQ(CalcAbwesenheitTage(a, false, &Data()), 0);

  // Opt_32 is still on, but now nothing is registered that could count. The request answers that
  // with a code of its own and does not fall back to the plain day count.
  SetEvaluationDayCount({});
  tAbwesenheit request;
  EXPECT_EQ(CalcRequestDays("E1", 1, request, At(10, 6, 2024), At(16, 6, 2024)), kResNotPrepared);
}

TEST_P(WorkersTest, RequestDayCountCodes) {
  tAbwesenheit a;
  // Here the first day comes before the last day, the other way round than in StoreAbwRequest. The
  // result comes back in a, together with the employee's RecNo.
  ASSERT_EQ(CalcRequestDays("E1", 1, a, At(10, 6, 2024), At(16, 6, 2024)), kResOk);
  EXPECT_DOUBLE_EQ(a.Tage, 5);
  EXPECT_EQ(a.MitID, e1);
  EXPECT_EQ(CalcRequestDays("nobody", 1, a, At(10, 6, 2024), At(16, 6, 2024)), kResUnknownEmployee);
  // 401 days answer 7 before a database is taken (an inactive pool would answer 4).
  Get_dm_Common().mainSessionPool.SetActive(false);
  // From 1 January 2024 to 1 January 2025 are 366 days, as 2024 is a leap year, and 35 more lead
  // to 5 February: 401.
  EXPECT_EQ(CalcRequestDays("E1", 1, a, At(1, 1, 2024), At(5, 2, 2025)), kResInvalid);
}

// ---- decisions ----

TEST_P(WorkersTest, BatchRunsEveryRowAndTheFirstFailureWins) {
  const std::int32_t r1 = ZeitRequest(e1, 3, 8, 0, 'K');
  // The first row is good, the second has a kind that does not exist, the third a request that
  // does not exist. The batch goes on after a failure and answers with the code of the second row,
  // while the booking of the first one stays.
  const std::vector<Decision> batch = {{kDecideBooking, r1, 1, "ok", 0, 0}, {5, r1, 1, "", 0, 0},
                                       {kDecideBooking, 9999, 1, "", 0, 0}};
  EXPECT_EQ(DecideRequests("S1", &batch), kResInvalid);
  // Herkunft 22 marks a booking made by an approval; bookings at the terminal and the requests
  // themselves carry 14.
  EXPECT_EQ(Count("tbl_zeit_pze", "Herkunft = 22"), 1);
  EXPECT_EQ(AuthState("tbl_zeit_pze_ess", r1), 1);
  EXPECT_EQ(DecideRequests("S1", nullptr), kResInvalid);
  // The same missing request on its own gives a different code, which proves that the answer above
  // came from the row before it.
  const std::vector<Decision> missing = {{kDecideBooking, 9999, 1, "", 0, 0}};
  EXPECT_EQ(DecideRequests("S1", &missing), kResStoreFailed);
  EXPECT_EQ(DecodeDecisions(http::Json::parse(R"([{"Kind":2,"RecNo":7,"Auth_State":1,"Days":2.5}])"))[0].days, 2.5);
}

// The caller is looked up once per batch: its RecNo stamps every row of
// that batch, and no later batch inherits it.
TEST_P(WorkersTest, TheCallerOfABatchHoldsForItsRowsOnly) {
  const std::int32_t r1 = ZeitRequest(e1, 3, 8, 0, 'K');
  const std::int32_t r2 = ZeitRequest(e2, 3, 8, 0, 'K');
  const std::int32_t r3 = ZeitRequest(e4, 3, 8, 0, 'K');
  const std::vector<Decision> unknown = {{kDecideBooking, r1, 1, "", 0, 0}, {kDecideBooking, r2, 1, "", 0, 0}};
  EXPECT_EQ(DecideRequests("S7", &unknown), kResUnknownEmployee);
  // An unknown caller stops the batch before any row is stamped, so the same two requests can be
  // decided by the next call.
  EXPECT_EQ(Count("tbl_zeit_pze_ess", "Auth_ID > 0"), 0);

  EXPECT_EQ(DecideRequests("S1", &unknown), kResOk);
  // The stamp is the caller's RecNo, not the PersNr, which is why it outlasts the renumbering
  // below.
  EXPECT_EQ(Count("tbl_zeit_pze_ess", "Auth_ID = " + std::to_string(s1)), 2);

  // S1 is renumbered between two batches: the next batch under the old
  // PersNr finds no caller, under the new one it decides as before.
  Exec("UPDATE tbl_mit SET PersNr = 'S9' WHERE RecNo = " + std::to_string(s1));
  const std::vector<Decision> next = {{kDecideBooking, r3, 1, "", 0, 0}};
  EXPECT_EQ(DecideRequests("S1", &next), kResUnknownEmployee);
  EXPECT_EQ(AuthState("tbl_zeit_pze_ess", r3), 0);
  EXPECT_EQ(DecideRequests("S9", &next), kResOk);
  // The two stamps from before the renumbering and the new one carry the same RecNo, so they add
  // up to 3.
  EXPECT_EQ(Count("tbl_zeit_pze_ess", "Auth_ID = " + std::to_string(s1)), 3);
}

TEST_P(WorkersTest, DecisionNumbersSentAsFloats) {
  const std::int32_t r1 = ZeitRequest(e1, 3, 8, 0, 'K');
  const std::int32_t r2 = ZeitRequest(e2, 3, 8, 0, 'K');
  // Builds numbers such as 1.0 for all three fields. They are floats in JSON but whole in value,
  // and that is enough for them to be accepted.
  const std::string floats = R"([{"Kind":1.0,"RecNo":)" + std::to_string(r1) + R"(.0,"Auth_State":1.0}])";
  const std::vector<Decision> approve = DecodeDecisions(http::Json::parse(floats));
  EXPECT_EQ(DecideRequests("S1", &approve), kResOk);
  EXPECT_EQ(Count("tbl_zeit_pze", "MitID = " + std::to_string(e1) + " AND Herkunft = 22"), 1);
  EXPECT_EQ(AuthState("tbl_zeit_pze_ess", r1), 1);

  // No whole number where one belongs: 7, nothing written, nothing stamped.
  for (const char* authState : {"1.5", "\"1\"", "true", "1e12"}) {
    SCOPED_TRACE(authState);
    // The values fail in different ways: 1.5 has a fraction, "1" is a string, true is no number,
    // and 1e12 is whole but far beyond 32 bits. Decoding does not throw on them; the refusal comes
    // when the batch is decided.
    const std::string row = R"([{"Kind":1,"RecNo":)" + std::to_string(r2) + R"(,"Auth_State":)" + authState + "}]";
    const std::vector<Decision> odd = DecodeDecisions(http::Json::parse(row));
    EXPECT_EQ(DecideRequests("S1", &odd), kResInvalid);
  }
  const std::vector<Decision> oddKind =
      DecodeDecisions(http::Json::parse(R"([{"Kind":1.5,"RecNo":)" + std::to_string(r2) + R"(,"Auth_State":1}])"));
  EXPECT_EQ(DecideRequests("S1", &oddKind), kResInvalid);
  EXPECT_EQ(Count("tbl_zeit_pze", "MitID = " + std::to_string(e2)), 0);
  EXPECT_EQ(Count("tbl_zeit_pze_ess", "RecNo = " + std::to_string(r2) + " AND Auth_ID > 0"), 0);
}

TEST_P(WorkersTest, DecisionsAndTheirEffects) {
  // Auth_State 2: no booking, stamped, in the history.
  const std::int32_t rejected = ZeitRequest(e1, 3, 8, 0, 'K');
  EXPECT_EQ(ApproveZeitRequest("S1", rejected, 2, "nein"), kResOk);
  EXPECT_EQ(Count("tbl_zeit_pze"), 0);
  db::Query a(Data()), b(Data()), c(Data());
  ASSERT_EQ(LoadApprovalHistory("S1", a, b, c), 0);
  // The decided booking request shows up in the first of the three result sets.
  EXPECT_EQ(a.RecordCount(), 1u);

  // Absence: given days, counted days.
  const std::int32_t given = AbwRequest(e1, 10, 11, ReasonRecNo(1));
  // A number of days above 0 is taken as given, even if it does not match the span: the 10th to
  // the 11th is stored with 2.5.
  EXPECT_EQ(ApproveAbwRequest("S1", given, 1, "", 2.5), kResOk);
  EXPECT_DOUBLE_EQ(Scalar("SELECT Tage FROM tbl_abwesenheit").AsDouble(), 2.5);
  EXPECT_EQ(Scalar("SELECT Kommentar FROM tbl_abwesenheit").AsString(), "bitte");
  const std::int32_t counted = AbwRequest(e2, 10, 16, ReasonRecNo(1));
  // 0 days asks for a count: 10 to 16 June gives the five weekdays.
  EXPECT_EQ(ApproveAbwRequest("S1", counted, 1, "", 0), kResOk);
  EXPECT_DOUBLE_EQ(Scalar("SELECT Tage FROM tbl_abwesenheit WHERE MitID = " + std::to_string(e2)).AsDouble(), 5);

  // Touching an existing absence: 11, the request stays open.
  const std::int32_t touching = AbwRequest(e1, 11, 12, ReasonRecNo(1));
  // By now E1 is absent from the 10th to the 11th, so the 11th is shared. One common day is enough
  // for a refusal.
  EXPECT_EQ(ApproveAbwRequest("S1", touching, 1, "", 1), kResOverlap);
  EXPECT_EQ(AuthState("tbl_abw_ess", touching), 0);

  // Booking changes: 'K' on the first come, 'G' on the last go.
  for (const auto& [h, m, art] : {std::tuple{7, 58, 'K'}, {12, 30, 'K'}, {12, 0, 'G'}, {16, 5, 'G'}})
    Insert("tbl_zeit_pze", {{"MitID", e4}, {"Datum", DateValue(4, 6, 2024)}, {"Zeit", testing::TimeValue(h, m)},
                            {"Art", static_cast<int>(art)}});
  // E4's day holds 7:58 'K', 12:00 'G', 12:30 'K' and 16:05 'G'. The request for 7:45 applies to
  // the 7:58 booking and the one for 16:30 to the 16:05 booking, so the two around noon stay as
  // they are.
  const std::int32_t changeK = ZeitRequest(e4, 4, 7, 45, 'K', 1);
  const std::int32_t changeG = ZeitRequest(e4, 4, 16, 30, 'G', 1);
  EXPECT_EQ(ApproveGehtRequest("S1", changeK, 1, ""), kResOk);
  EXPECT_EQ(ApproveGehtRequest("S1", changeG, 1, ""), kResOk);
  // Gen_Zeit finds the two changed rows. Their Zeit still holds the old time, so that column must
  // not be read as the approved one.
  db::Query q(Data());
  q.SetSQL("SELECT Zeit, Art FROM tbl_zeit_pze WHERE Gen_Zeit = :t ORDER BY Art");
  q.ParamByName("t") = true;
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2u);
  EXPECT_EQ(q.AsDateTime("Zeit"), EncodeTime(16, 5, 0, 0));  // 'G' sorts first
  q.Next();
  EXPECT_EQ(q.AsDateTime("Zeit"), EncodeTime(7, 58, 0, 0));

  // Exception day: kind 1 with the break, and the request keeps PMenge.
  const std::int32_t ausn = Insert("tbl_ausn_ess", {{"MitID", e1}, {"Von", DateValue(6, 6, 2024)},
                                                    {"Bis", DateValue(6, 6, 2024)}, {"Art", 1}});
  // The break given with the decision goes into the exception day and also back into the request.
  EXPECT_EQ(ApproveAusnRequest("S1", ausn, 1, "", 0.5), kResOk);
  EXPECT_DOUBLE_EQ(Scalar("SELECT alt_Pause FROM tbl_ausnahme").AsDouble(), 0.5);
  EXPECT_DOUBLE_EQ(Scalar("SELECT alt_Pause FROM tbl_ausn_ess").AsDouble(), 0.5);
}

TEST_P(WorkersTest, DecisionsTheSystemRefuses) {
  const std::int32_t booking = ZeitRequest(e1, 3, 8, 0, 'K');
  const std::int32_t other = ZeitRequest(e3, 3, 8, 0, 'K');
  const std::int32_t change = ZeitRequest(e1, 3, 9, 0, 'K', 1);
  const std::int32_t absence = AbwRequest(e1, 20, 21, ReasonRecNo(1));
  // No reason has the RecNo 4711, as if the reason had been deleted after the request was made.
  const std::int32_t dead = AbwRequest(e2, 20, 21, 4711);
  const std::int32_t reversed = AbwRequest(e4, 16, 10, ReasonRecNo(1));
  struct Case {
    const char* what;
    std::function<int()> decide;
  };
  // Several cases use the same request. That works because a refusal leaves it open; if one of
  // them went through, later cases would fail for another reason than the one they name.
  const Case cases[] = {
      {"Auth_State 256", [&] { return ApproveZeitRequest("S1", booking, 256, ""); }},
      {"Auth_State -1", [&] { return ApproveZeitRequest("S1", booking, -1, ""); }},
      {"kind 3 on a booking request", [&] { return ApproveGehtRequest("S1", booking, 1, ""); }},
      {"kind 1 on a change request", [&] { return ApproveZeitRequest("S1", change, 1, ""); }},
      {"outside the team", [&] { return ApproveZeitRequest("S1", other, 1, ""); }},
      {"own request", [&] { return ApproveZeitRequest("E1", booking, 1, ""); }},
      {"negative days", [&] { return ApproveAbwRequest("S1", absence, 1, "", -1); }},
      {"negative PMenge", [&] { return ApproveAusnRequest("S1", 1, 1, "", -1); }},
      {"reason gone", [&] { return ApproveAbwRequest("S1", dead, 1, "", 1); }},
      // Stored as given (16th to 10th); approving it would write a backwards absence.
      {"first day after the last", [&] { return ApproveAbwRequest("S1", reversed, 1, "", 1); }},
      {"first day after the last, counted", [&] { return ApproveAbwRequest("S1", reversed, 1, "", 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.decide(), kResInvalid);
  }
  // Counts cannot be negative, so a sum of 0 means that all three tables are empty.
  EXPECT_EQ(Count("tbl_zeit_pze") + Count("tbl_abwesenheit") + Count("tbl_ausnahme"), 0);
  EXPECT_EQ(Count("tbl_zeit_pze_ess", "Auth_ID > 0") + Count("tbl_abw_ess", "Auth_ID > 0"), 0);

  // Decided once, final: deciding again answers 7 and changes nothing.
  EXPECT_EQ(ApproveZeitRequest("S1", booking, 2, "nein"), kResOk);
  // A rejection cannot be turned into an approval: the state stays 2 and no booking appears.
  EXPECT_EQ(ApproveZeitRequest("S1", booking, 1, "doch"), kResInvalid);
  EXPECT_EQ(AuthState("tbl_zeit_pze_ess", booking), 2);
  EXPECT_EQ(Count("tbl_zeit_pze"), 0);
  // The deputy decides only while the supervisor is absent.
  EXPECT_EQ(ApproveZeitRequest("D", change, 2, ""), kResInvalid);
}

TEST_P(WorkersTest, FailingStampLeavesNoLiveRowAndTheRequestOpen) {
  // The trigger makes the stamp fail, which is an update of the request, and leaves the insert of
  // the booking alone. It reacts to one comment only, so the same request can be approved
  // afterwards. PostgreSQL needs a function for this; SQLite puts the condition into the trigger.
  if (IsPg()) {
    Data().ExecRaw(
        "CREATE FUNCTION kx_test_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.Auth_Comment = 'kaputt' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$");
    Data().ExecRaw(
        "CREATE TRIGGER kx_test_refuse BEFORE UPDATE ON tbl_zeit_pze_ess FOR EACH ROW EXECUTE FUNCTION "
        "kx_test_refuse()");
  } else {
    Data().ExecRaw(
        "CREATE TRIGGER kx_test_refuse BEFORE UPDATE ON tbl_zeit_pze_ess WHEN NEW.Auth_Comment = 'kaputt' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  const std::int32_t r = ZeitRequest(e1, 3, 8, 0, 'K');
  EXPECT_EQ(ApproveZeitRequest("S1", r, 1, "kaputt"), kResStoreFailed);
  // The booking and the stamp stand or fall together: a booking left behind here would count twice
  // once the request is approved again.
  EXPECT_EQ(Count("tbl_zeit_pze"), 0);
  EXPECT_EQ(AuthState("tbl_zeit_pze_ess", r), 0);
  EXPECT_EQ(ApproveZeitRequest("S1", r, 1, "gut"), kResOk);
  EXPECT_EQ(Count("tbl_zeit_pze"), 1);
}

TEST_P(WorkersTest, TwoDecidersAtOnceOneWins) {
  const std::int32_t r = ZeitRequest(e1, 3, 8, 0, 'K');
  // Atomic because both threads count at the same time.
  std::atomic<int> ok{0}, refused{0}, other{0};
  std::vector<std::thread> deciders;
  for (int i = 0; i < 2; ++i) {
    deciders.emplace_back([&] {
      // The conditional yields the counter itself, not a copy, so ++ acts on the right one. A code
      // that is neither success nor refusal, such as a failed store, lands in other.
      const int code = ApproveZeitRequest("S1", r, 1, "");
      (code == kResOk ? ok : code == kResInvalid ? refused : other)++;
    });
  }
  for (std::thread& t : deciders) t.join();
  // Which thread wins is open, but the loser must meet a request that is already decided and get
  // the ordinary refusal, not a database error.
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(Count("tbl_zeit_pze"), 1);
}

// A refusal's code lets a batch go on, but an exception from the count ends it. The first row is
// already stored and stays, the absence is undone and still open, and the last row is never
// reached. The 0 days of the absence are what triggers the count.
TEST_P(WorkersTest, CountErrorEndsTheBatchAfterTheEarlierRows) {
  GlobalOptions.Opt_32 = true;
  SetEvaluationDayCount([](const tAbwesenheit&, db::Database&) -> double { throw std::runtime_error("stop"); });
  const std::int32_t first = ZeitRequest(e1, 3, 8, 0, 'K');
  const std::int32_t counted = AbwRequest(e2, 10, 16, ReasonRecNo(1));
  const std::int32_t last = ZeitRequest(e2, 3, 8, 0, 'K');
  const std::vector<Decision> batch = {{kDecideBooking, first, 1, "", 0, 0},
                                       {kDecideAbsence, counted, 1, "", 0, 0},
                                       {kDecideBooking, last, 1, "", 0, 0}};
  EXPECT_THROW(DecideRequests("S1", &batch), std::runtime_error);
  EXPECT_EQ(AuthState("tbl_zeit_pze_ess", first), 1);
  EXPECT_EQ(AuthState("tbl_abw_ess", counted), 0);
  EXPECT_EQ(Count("tbl_abwesenheit"), 0);
  EXPECT_EQ(AuthState("tbl_zeit_pze_ess", last), 0);
}

// TEST_P only describes the tests; they run once the suite is instantiated with its parameters.
// IsPg() tells a test which engine it is running on.
KALVEX_INSTANTIATE_DB_TEST(WorkersTest);

}  // namespace
}  // namespace kalvex::selfdesk
