// The production-order run over one fixture: the worked cases computed by
// hand, the stops, and the restored order selection. The
// employees' attendance comes from a stand-in source (attendance_source.h)
// that gives each employee "99999000" lines as the attendance evaluation
// would.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base/global_state.h"
#include "model/settings/settings_bde.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/message_queue.h"
#include "engine/production/attendance_source.h"
#include "engine/production/auftrag_istwerte.h"
#include "engine/production/ergebnis_bde.h"
#include "engine/production/ergebnis_rows.h"
#include "model/master/mitarbeiter_table.h"
#include "model/tree/proj_node_io.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/trace.h"
#include "tests/engine/production/production_test_db.h"

namespace kalvex::testing {
namespace {

// Attendance of a day: from and to in minutes of the day; an end at or
// before the start lies on the next day.
struct Attendance {
  // Matched against tMitarbeiter::RecNo in AttendanceOf, so one vector can hold the lines of
  // several employees and days.
  std::int32_t mitID;
  tObDate date;
  int from, to;
  // The default makes a plain attendance line; the surcharge test passes "250" to add a value line
  // of another wage type.
  std::string wageType = std::string(kLA_Anwesenheit);
  // A break counted as attendance is given as -1.
  double accountFactor = 0;
};

// Tests fill the attendance vector and the booking tables, call Run, and then check the slices in
// run, the lines in traces or the selection read by ProjSel. Clean lets one test go through
// several cases with the same employees and orders. The source and the trace sink capture this, so
// both must be replaced before the fixture is destroyed.
class RunTest : public ProductionDbTest {
 public:  // the case tables' booking functions reach the fixture
  void SetUp() override {
    ProductionDbTest::SetUp();
    if (IsSkipped()) return;
    // These follow the base SetUp because it clears GlobalSettings_BDE; set earlier, they would be
    // lost.
    GlobalSettings_BDE.MehrMasch = true;
    GlobalSettings_BDE.MultiJobRess = true;
    GlobalSettings_BDE.MMMinimum = kOneSecond;
    // The run asks for attendance through this callback, and the answer is read from the vector at
    // that moment, so a test may fill it at any time before Run.
    previousSource_ = SetAttendanceSource([this](const tMitarbeiter& m, const tObDateRange& range, bool) {
      return AttendanceOf(m, range);
    });
    previousSink_ = SetTraceSink([this](std::string_view line) { traces.emplace_back(line); });
    m1 = Employee("M1");
    m2 = Employee("M2");
    // P1 and P2 carry MehrMasch for the tests in which one worker serves two orders at once; P3 is
    // made without it.
    p1 = Order("P1", {{"MehrMasch", true}});
    p2 = Order("P2", {{"MehrMasch", true}});
    p3 = Order("P3");
    // Status 8 makes P4 the closed order that tests book on but do not select.
    p4 = Order("P4", {{"Status", 8}});
    p5 = Order("P5");
    r1 = Insert("tbl_stamm_ress", {{"Nummer", "R1"}, {"MultiJob", true}, {"Stundensatz_Intern", 50.0}});
  }
  void TearDown() override {
    SetAttendanceSource(previousSource_);
    SetTraceSink(previousSink_);
    // The flag is global, and one test sets it; left on, it would stop the runs of the tests that
    // follow.
    CalcAbortRequested = false;
    ProductionDbTest::TearDown();
  }

  std::int32_t Employee(const std::string& name) {
    const std::int32_t id = Insert("tbl_mit", {{"Nachname", name},
                                               {"PersNr", name},
                                               {"BDEStundensatz_Intern", 30.0},
                                               {"BDEGemeinkosten_Intern", 6.0}});
    Insert("tbl_mit_bzeiten", {{"MitID", id}, {"Eintritt", DateValue(1, 1, 2020)}});
    return id;
  }

  // Builds a result as the run expects it: Create lays out the days of the range, then each
  // matching entry of attendance becomes a line of its day. An employee without entries gets the
  // days without added lines.
  std::unique_ptr<tErgebnis_PZE> AttendanceOf(const tMitarbeiter& m, const tObDateRange& range) {
    auto result = std::make_unique<tErgebnis_PZE>();
    result->Create(range, m);
    // A stopped result is handed back as it is, without lines.
    if (result->Stopped) return result;
    // Days count from 1, and the same number goes into the line's DayIndex.
    for (std::int32_t i = 1; i <= result->DayCount; ++i) {
      tErgebnis_Tag& day = result->Day(i);
      for (const Attendance& a : attendance) {
        // An overnight line is attached to the day on which it starts, so a range of the following
        // day alone does not find it.
        if (a.mitID != m.RecNo || a.date.Compare(day.Date) != 0) continue;
        tBewertungsEintrag line;
        line.DayIndex = i;
        line.Date = day.Date;
        line.Range.Start.SetMinutes(a.from);
        // The end is kept as a time of day, with EndNextDay telling the date. For 22:00 to 06:00,
        // 1320 to 360, the end is 360 and the flag is set; an end of 1440 becomes 0 with the flag
        // set; 480 to 720 leaves it unset.
        line.Range.End.SetMinutes(a.to % 1440);
        line.EndNextDay = a.to <= a.from || a.to >= 1440;
        line.WageType = a.wageType;
        line.AccountFactor = a.accountFactor;
        // Called once the other fields are filled and before the line enters the day's list.
        line.MakeKey();
        day.Lines.Insert(line);
      }
    }
    return result;
  }

  // The quantity belongs to this one booking, so a test decides whether it reports pieces at the
  // start, at the end or at both.
  void Booking(std::int32_t mitID, std::int32_t projID, const tObDate& datum, int hour, char art, double qty = 0) {
    Insert("tbl_zeit_bde", {{"MitID", mitID},
                            {"Datum", Value::Date(datum.GetDateTime())},
                            {"Zeit", TimeValue(hour, 0)},
                            {"Art", static_cast<std::int32_t>(art)},
                            {"ProjID", projID},
                            {"QtyGood", qty}});
  }
  // Books on R1; tests with another resource insert their rows themselves.
  void RessBooking(std::int32_t projID, const tObDate& datum, int hour, char art) {
    Insert("tbl_zeit_ress", {{"RessID", r1},
                             {"Datum", Value::Date(datum.GetDateTime())},
                             {"Zeit", TimeValue(hour, 0)},
                             {"Art", static_cast<std::int32_t>(art)},
                             {"ProjID", projID}});
  }

  // Selects the orders, employees and resources, loads the lists and runs.
  void Run(const tObDateRange& range, std::initializer_list<std::int32_t> orders,
           std::initializer_list<std::int32_t> employees, std::initializer_list<std::int32_t> resources = {}) {
    // Select appends, and a test may call Run several times, so the previous selection has to go
    // first.
    for (db::MemTable* t : {&ProjSelTable(), &MitSelTable(), &RessSelTable()}) {
      t->Open();
      t->Empty();
    }
    Select("##projsel", orders);
    Select("##mitsel", employees);
    Select("##resssel", resources);
    projListe.LoadFromSelection();
    mitListe.LoadFromSelection();
    ressListe.LoadFromSelection();
    // Runs between loading the lists and the calculation, which lets a test change the database
    // behind lists that are already filled.
    if (beforeRun) beforeRun();
    // Cleared last, so that traces.at(0) is the first line of the calculation itself and lines of
    // an earlier run do not count.
    traces.clear();
    CalcErgebnisBDE(range, &mitListe, &ressListe, &projListe, 0, nullptr, nullptr, run);
  }

  // Minutes per order: DauerMin x Faktor_Zeit of the result slices.
  std::map<std::int32_t, double> Minutes(bool ress = false) const {
    // A slice of 240 minutes shared equally by two orders adds 240 x 0.5 = 120 to each.
    std::map<std::int32_t, double> out;
    for (const tAA_MitRessProjZeit_Eintrag* s : run->ErgListe) {
      // Slices of no time are passed over, since a zero entry would make the map differ from an
      // expected one that does not name the order.
      if (s->IsRess == ress && s->DauerMin * s->Faktor_Zeit != 0) out[s->ProjID] += s->DauerMin * s->Faktor_Zeit;
    }
    return out;
  }
  std::vector<std::int32_t> ProjSel() {
    db::Query q(Data());
    // iSortOrder is the running number given by Select, so the rows come back in the order in
    // which the test listed them.
    q.SetSQL("SELECT RecNo FROM ##projsel ORDER BY iSortOrder");
    q.Open();
    std::vector<std::int32_t> rows;
    for (; !q.Eof(); q.Next()) rows.push_back(q.AsInt("RecNo"));
    return rows;
  }
  // Removes what a case booked but keeps employees, orders and the changes made to them. A case
  // that updates an order must therefore set the column again each time.
  void Clean() {
    for (const char* table : {"tbl_zeit_bde", "tbl_zeit_ress", "tbl_stdnachweis"}) Exec(std::string("DELETE FROM ") + table);
    attendance.clear();
    beforeRun = nullptr;
    run.reset();
  }

  static TDateTime At(const tObDate& d, int hour, int minute = 0, int second = 0) {
    return d.GetDateTime() + EncodeTime(hour, minute, second, 0);
  }

  // The three days follow each other as d0, d, d1: 3, 4 and 5 March 2024.
  const tObDate d = D(4, 3, 2024);
  const tObDate d1 = D(5, 3, 2024);
  const tObDate d0 = D(3, 3, 2024);
  std::int32_t m1 = 0, m2 = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, r1 = 0;
  std::vector<Attendance> attendance;
  std::vector<std::string> traces;
  std::function<void()> beforeRun;
  tAA_Proj_Liste projListe{100, 50};
  tAA_Mit_Liste mitListe{100, 50};
  tAA_Ress_Liste ressListe{10, 10};
  std::unique_ptr<tErgebnis_BDE> run;

 private:
  tAttendanceSource previousSource_;
  TraceSink previousSink_;
};

using Mins = std::map<std::int32_t, double>;

TEST_P(RunTest, OneWorkerOnTwoMachines) {
  // The quantities are the weights for mode 1 and the planned hours soll1 and soll2 those for mode
  // 2; the last two fields are the expected minutes.
  struct Case {
    const char* what;
    std::int32_t mode;
    double qty1, qty2, soll1, soll2;
    double p1, p2;
  };
  // P1 runs 08:00 to 14:00 and P2 10:00 to 16:00, so each has 120 minutes alone and both share
  // 240. Mode 0 halves them: 120 + 120 = 240 each. Quantities of 30 and 10, or planned hours of 6
  // and 2, split them 3 to 1: 120 + 180 = 300 and 120 + 60 = 180.
  for (const Case c : {Case{"mode 0", 0, 0, 0, 0, 0, 240, 240}, Case{"mode 1", 1, 30, 10, 0, 0, 300, 180},
                       Case{"mode 2", 2, 0, 0, 6, 2, 300, 180}}) {
    SCOPED_TRACE(c.what);
    Clean();
    GlobalSettings_BDE.MMMode = c.mode;
    // Written in each case, zeros included, because Clean does not reset the orders.
    Exec("UPDATE tbl_proj_level SET h_Soll_Mit = " + std::to_string(c.soll1) + " WHERE RecNo = " + std::to_string(p1));
    Exec("UPDATE tbl_proj_level SET h_Soll_Mit = " + std::to_string(c.soll2) + " WHERE RecNo = " + std::to_string(p2));
    attendance = {{m1, d, 8 * 60, 16 * 60}};
    Booking(m1, p1, d, 8, 'A');
    Booking(m1, p2, d, 10, 'A');
    Booking(m1, p1, d, 14, 'E', c.qty1);
    Booking(m1, p2, d, 16, 'E', c.qty2);
    Run(Range(d, d), {p1, p2}, {m1});
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->Stop);
    EXPECT_EQ(Minutes(), (Mins{{p1, c.p1}, {p2, c.p2}}));
  }
}

TEST_P(RunTest, WorkedCasesOfOneOrder) {
  struct Case {
    const char* what;
    std::vector<Attendance> attendance;
    // A plain function pointer is enough, as the lambdas capture nothing and get the fixture as
    // their argument.
    void (*book)(RunTest&);
    tObDateRange range;
    Mins expected;
  };
  const Case cases[] = {
      {"two workers, one order",
       {{m1, d, 480, 720}, {m2, d, 480, 720}, {m1, d1, 480, 720}},
       [](RunTest& t) {
         // Each worker brings 240 minutes, which makes 480 for the order.
         for (const std::int32_t m : {t.m1, t.m2}) {
           t.Booking(m, t.p3, t.d, 8, 'A');
           t.Booking(m, t.p3, t.d, 12, 'E');
         }
       },
       // M1's attendance of D+1 sorts before M2's of D: it must not end
       // the walk for M2's order slice.
       Range(d, d1),
       {{p3, 480}}},
      {"across midnight",
       {{m1, d, 22 * 60, 6 * 60}},
       [](RunTest& t) {
         // The shift of 22:00 to 06:00 counts in full, 480 minutes, for the day it began, although
         // its end booking lies outside the range.
         t.Booking(t.m1, t.p3, t.d, 22, 'A');
         t.Booking(t.m1, t.p3, t.d1, 6, 'E');
       },
       Range(d, d),
       {{p3, 480}}},
      {"across midnight, the next day alone",
       {{m1, d, 22 * 60, 6 * 60}},
       [](RunTest& t) {
         // The same bookings asked for the day after give nothing: the attendance belongs to the
         // day before and is not split at midnight.
         t.Booking(t.m1, t.p3, t.d, 22, 'A');
         t.Booking(t.m1, t.p3, t.d1, 6, 'E');
       },
       Range(d1, d1),
       {}},
      {"closed order",
       {{m1, d, 7 * 60, 10 * 60}},
       [](RunTest& t) {
         // The start on P4 at 08:00 also ends P3, which has no end booking. That leaves 60 minutes
         // for P3 and 120 for P4, which appears although only P3 is selected.
         t.Booking(t.m1, t.p3, t.d, 7, 'A');
         t.Booking(t.m1, t.p4, t.d, 8, 'A');
         t.Booking(t.m1, t.p4, t.d, 10, 'E');
       },
       Range(d, d),
       {{p3, 60}, {p4, 120}}},
      {"open end",
       {{m1, d, 480, 960}, {m1, d1, 480, 960}},
       [](RunTest& t) { t.Booking(t.m1, t.p3, t.d, 8, 'A'); },
       Range(d, d1),
       {{p3, 480}}},
      {"range D to D+1",
       {{m1, d0, 480, 720}, {m1, d1, 480, 720}},
       [](RunTest& t) {
         // The pair on d0 lies before the range and must not count, so 240 minutes remain and not
         // 480.
         for (const tObDate& day : {t.d0, t.d1}) {
           t.Booking(t.m1, t.p3, day, 8, 'A');
           t.Booking(t.m1, t.p3, day, 12, 'E');
         }
       },
       Range(d, d1),
       {{p3, 240}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    attendance = c.attendance;
    c.book(*this);
    // Both employees are selected in each case, also where M2 has neither attendance nor bookings.
    Run(c.range, {p3}, {m1, m2});
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->Stop);
    EXPECT_EQ(Minutes(), c.expected);
    for (const auto* s : run->ErgListe) {
      // P4 may be added for the calculation, but the caller's list must not report it as selected
      // afterwards.
      if (s->ProjID == p3) { EXPECT_FALSE(projListe.IsProjSelected(p4)); }
      // Every piece lies in the day it was worked on.
      EXPECT_GE(ToSeconds(s->Bis), ToSeconds(s->Von));
    }
  }
}

TEST_P(RunTest, TwoWorkersGetOneSliceEachEndingASecondEarly) {
  // M1's attendance on d1 is there on purpose: with a range of d alone it must not lead to a third
  // slice.
  attendance = {{m1, d, 480, 720}, {m2, d, 480, 720}, {m1, d1, 480, 720}};
  for (const std::int32_t m : {m1, m2}) {
    Booking(m, p3, d, 8, 'A');
    Booking(m, p3, d, 12, 'E');
  }
  Run(Range(d, d), {p3}, {m1, m2});
  ASSERT_EQ(run->ErgListe.Count(), 2);
  for (const auto* s : run->ErgListe) {
    EXPECT_EQ(ToSeconds(s->Von), ToSeconds(At(d, 8)));
    // The slice stops a second before the end booking at 12:00, while DauerMin below still has the
    // full 240 minutes.
    EXPECT_EQ(ToSeconds(s->Bis), ToSeconds(At(d, 11, 59, 59)));
    EXPECT_EQ(s->DauerMin, 240);
    // This is the BDEStundensatz_Intern given by Employee; the overhead of 6 is not part of it.
    EXPECT_EQ(s->Satz_Mit, 30.0);
    EXPECT_EQ(s->Faktor_Wert, 100.0);
    EXPECT_EQ(s->BisArt, 'E');
    // Set although the end booking reports a quantity of 0.
    EXPECT_TRUE(s->HasQty);
  }
}

// The worked cases stored and rolled up: what the slices say is what the
// rows and the order tree say.
TEST_P(RunTest, TheWorkedCasesStoredAndRolledUp) {
  attendance = {{m1, d, 8 * 60, 16 * 60}};
  Booking(m1, p1, d, 8, 'A');
  Booking(m1, p2, d, 10, 'A');
  Booking(m1, p1, d, 14, 'E');
  Booking(m1, p2, d, 16, 'E');
  // An hour record on a third order, so that storing is checked for time without start and end
  // bookings too.
  Insert("tbl_stdnachweis", {{"MitID", m1}, {"Datum", Value::Date(d.GetDateTime())}, {"Stunden", 7.5}, {"ProjID", p3}});
  Run(Range(d, d), {p1, p2, p3}, {m1});
  ASSERT_TRUE(run);
  ASSERT_FALSE(run->Stop);
  // Taken before the run is stored, to be compared with the rows read back below.
  const Mins minutes = Minutes();
  // Earlier rows are deleted before the new ones are saved, and the actual values are computed
  // last because they are expected to reflect the stored rows.
  ASSERT_TRUE(DeleteErgebnisseBDE(*run, true));
  ASSERT_TRUE(SaveErgebnisseBDE(*run));
  ASSERT_TRUE(CalcAuftragIstwerte(0, false, nullptr, nullptr));

  db::Query q(Data());
  q.SetSQL("SELECT ProjID, Dauer, Faktor_Zeit, Von, Bis FROM tbl_erg_bde ORDER BY Von");
  q.Open();
  std::map<std::int32_t, double> hours;
  for (; !q.Eof(); q.Next()) {
    const double f = q.AsDouble("Faktor_Zeit");
    // Dauer is in hours and does not contain the share, so it is multiplied by Faktor_Zeit just as
    // Minutes does with DauerMin.
    hours[q.AsInt("ProjID")] += q.AsDouble("Dauer") * f;
    if (q.AsInt("ProjID") == p3) {
      EXPECT_DOUBLE_EQ(q.AsDouble("Dauer"), 7.5);
      // The tolerance is in days: 1e-8 is a little under a millisecond.
      EXPECT_NEAR(q.AsDateTime("Von"), At(d, 23, 59, 59), 1e-8);
    }
  }
  for (const auto& [projID, m] : minutes) {
    if (projID != p3) { EXPECT_NEAR(hours[projID], m / 60.0, 1e-9) << projID; }
  }
  // P1 has two hours alone and half of the four shared ones, 2 + 2 = 4.
  EXPECT_NEAR(hours[p1], 4.0, 1e-9);

  tProject_BDE node;
  ASSERT_TRUE(ReadProject(node, p1));
  EXPECT_NEAR(node.Ist.StdMit, 4.0, 1e-9);
  // The cost includes the overhead: 4 hours x (30 + 6) = 144, with 36 as the resulting rate.
  EXPECT_NEAR(node.Ist.KostMit, 144, 1e-9);
  EXPECT_NEAR(node.Ist.SatzMit, 36, 1e-9);
}

TEST_P(RunTest, AnOrderDeletedAfterTheListsWereLoaded) {
  attendance = {{m1, d, 480, 720}};
  Booking(m1, p3, d, 8, 'A');
  Booking(m1, p5, d, 10, 'A');
  Booking(m1, p3, d, 12, 'E');
  // P5 is still in the loaded list and its booking of 10:00 still exists, but its row in the tree
  // is gone when the calculation starts.
  beforeRun = [this] { Exec("DELETE FROM tbl_proj_level WHERE RecNo = " + std::to_string(p5)); };
  Run(Range(d, d), {p3, p5}, {m1});
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->Stop);
  // The orphaned booking does not cut P3, which keeps 08:00 to 12:00, 240 minutes, and not the 120
  // up to 10:00.
  EXPECT_EQ(Minutes(), (Mins{{p3, 240}}));
}

TEST_P(RunTest, TwoJobsOnOneResource) {
  RessBooking(p1, d, 8, 'M');
  RessBooking(p2, d, 9, 'M');
  RessBooking(p1, d, 11, 'E');
  RessBooking(p2, d, 12, 'E');
  Booking(m1, p1, d, 8, 'A');  // an employee, so that the run starts
  Run(Range(d, d), {p1, p2}, {m1}, {r1});
  ASSERT_FALSE(run->Stop);
  // P1 runs 08:00 to 11:00 and P2 09:00 to 12:00. Each has 60 minutes alone and half of the shared
  // 120, so 60 + 60 = 120.
  EXPECT_EQ(Minutes(true), (Mins{{p1, 120}, {p2, 120}}));
  for (const auto* s : run->ErgListe) {
    if (s->IsRess) { EXPECT_EQ(s->Satz_Mit, 50.0); }
  }
}

// A resource with a plausibility limit of 2 hours, without MultiJob: its
// work is cut to the limit whether the next booking ends it or it runs on
// provisionally until now.
TEST_P(RunTest, AResourcesPlausibilityLimitCutsItsSlices) {
  const std::int32_t r2 = Insert("tbl_stamm_ress", {{"Nummer", "R2"},
                                                    {"MultiJob", false},
                                                    {"CheckPlausible", true},
                                                    {"PlausibleLimit", 2}});
  const auto book = [&](const tObDate& datum, int hour, char art) {
    Insert("tbl_zeit_ress", {{"RessID", r2},
                             {"Datum", Value::Date(datum.GetDateTime())},
                             {"Zeit", TimeValue(hour, 0)},
                             {"Art", static_cast<std::int32_t>(art)},
                             {"ProjID", p3}});
  };
  for (const bool provisional : {false, true}) {
    SCOPED_TRACE(provisional ? "provisional" : "ended by the next booking");
    Clean();
    book(d, 8, 'A');
    // Without this booking the work has no end and would run until the time of the calculation;
    // the limit must cut both forms to the same slice.
    if (!provisional) book(d, 12, 'E');
    Booking(m1, p3, d, 8, 'A');  // an employee, so that the run starts
    Run(Range(d, d), {p3}, {m1}, {r2});
    ASSERT_FALSE(run->Stop);
    const tAA_MitRessProjZeit_Eintrag* slice = nullptr;
    for (const auto* s : run->ErgListe) {
      // Only a slice with time is of interest here; one of no time is passed over.
      if (s->IsRess && s->DauerSek > 0) slice = s;
    }
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(ToSeconds(slice->Von), ToSeconds(At(d, 8)));
    // 08:00 plus the limit of 2 hours is 10:00 exactly, without the second taken off before an end
    // booking, and 7200 seconds match it.
    EXPECT_EQ(ToSeconds(slice->Bis), ToSeconds(At(d, 10)));
    EXPECT_EQ(slice->DauerSek, 7200);
    EXPECT_EQ(slice->Provisory, provisional);
  }
}

TEST_P(RunTest, AnHourRecordIsASliceAtTheDaysLastSecond) {
  Insert("tbl_stdnachweis", {{"MitID", m1}, {"Datum", Value::Date(d.GetDateTime())}, {"Stunden", 7.5}, {"ProjID", p3}});
  // Lies a day after the range and must not produce a second slice.
  Insert("tbl_stdnachweis", {{"MitID", m1}, {"Datum", Value::Date(d1.GetDateTime())}, {"Stunden", 2.0}, {"ProjID", p3}});
  Run(Range(d, d), {p3}, {m1});
  ASSERT_EQ(run->ErgListe.Count(), 1);
  const auto* s = run->ErgListe.At(0);
  EXPECT_EQ(ToSeconds(s->Von), ToSeconds(At(d, 23, 59, 59)));
  // Start and end are equal, so the duration comes from the record and not from the times: 7.5
  // hours are 450 minutes or 27000 seconds.
  EXPECT_EQ(ToSeconds(s->Bis), ToSeconds(s->Von));
  EXPECT_EQ(s->DauerMin, 450);
  EXPECT_EQ(s->DauerSek, 27000);
  EXPECT_EQ(s->Faktor_Wert, 100.0);
  EXPECT_FALSE(run->ErgListe.Duplicates());
}

TEST_P(RunTest, TracesTheSelectionAndEveryPhase) {
  attendance = {{m1, d, 480, 720}};
  Booking(m1, p3, d, 8, 'A');
  Booking(m1, p4, d, 9, 'A');  // a closed order the re-selection adds
  Run(Range(d, d), {p1, p2, p3, p5}, {m1});
  EXPECT_EQ(traces.at(0), "---> Kernberechnung beginnt, Zeitraum 04.03.2024 bis 04.03.2024");
  EXPECT_EQ(traces.at(1), "Selektierte Mitarbeiter: 1");
  EXPECT_EQ(traces.at(2), "Selektierte Ressourcen : 0");
  // Four orders were selected; the fifth is P4, added because the employee booked on it.
  EXPECT_EQ(traces.at(3), "Selektierte Aufträge   : 5");
  EXPECT_EQ(std::vector<std::string>(traces.begin() + 4, traces.end()),
            (std::vector<std::string>{"---> MA-PZE Berechnung fertig", "---> MA-BDE Zeiten suchen fertig",
                                      "---> RE-BDE Zeiten suchen fertig", "---> Auftragszeiten berechnen fertig",
                                      "---> MA-Mehrmaschinenverteilung fertig",
                                      "---> RE-Mehrfachbelegungsverteilung fertig",
                                      "---> MA-Stundennachweise fertig"}));
  // The added order shares time but is not selected; the selection is back.
  EXPECT_FALSE(projListe.IsProjSelected(p4));
  // P3 runs from 08:00 until P4 starts at 09:00, 60 minutes; P4 has no end booking and is bounded
  // by the end of attendance at 12:00, 180 minutes.
  EXPECT_EQ(Minutes(), (Mins{{p3, 60}, {p4, 180}}));
  EXPECT_EQ(ProjSel(), (std::vector<std::int32_t>{p1, p2, p3, p5}));
}

TEST_P(RunTest, StopsBeforeAnyPhase) {
  int hooks = 0;
  // Counts calls of the message queue hook; a run that stops this early must make none.
  const MessageQueueHook previous = SetMessageQueueHook([&hooks] { ++hooks; });
  Run(Range(d, d), {p3}, {});  // no employees, a resource selected
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->Stop);
  EXPECT_EQ(run->Status, kBDEStatusKeineMitarbeiter);

  Booking(m1, p3, d, 8, 'A');
  // The range is reversed, from d1 back to d, while employee and resource are selected, so the
  // range alone is the reason for the stop.
  Run(Range(d1, d), {p3}, {m1}, {r1});
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->Stop);
  EXPECT_EQ(run->Status, kBDEStatusZeitraum);
  // Phases report with "fertig", so a line containing it would show that one had run. The traces
  // are those of the second run.
  for (const std::string& line : traces) EXPECT_EQ(line.find("fertig"), std::string::npos) << line;
  EXPECT_EQ(hooks, 0);
  EXPECT_EQ(ProjSel(), (std::vector<std::int32_t>{p3}));
  // The hook refers to the local counter and must be put back before the test returns.
  SetMessageQueueHook(previous);
}

TEST_P(RunTest, AnAbortRequestStopsAfterTheFirstPhase) {
  attendance = {{m1, d, 480, 720}};
  Booking(m1, p3, d, 8, 'A');
  Booking(m1, p4, d, 9, 'A');
  // Requested before the run begins; the first phase still completes, and the request takes effect
  // after it.
  CalcAbortRequested = true;
  Run(Range(d, d), {p3}, {m1});
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->Stop);
  EXPECT_EQ(traces.back(), "---> MA-PZE Berechnung fertig");
  EXPECT_EQ(run->ErgListe.Count(), 0);
  // P4 was booked too, but a stopped run must also leave the selection as the caller made it.
  EXPECT_EQ(ProjSel(), (std::vector<std::int32_t>{p3}));
}

// Also when no employee has any attendance in the range: the booked pieces
// are kept, not lost with the time.
TEST_P(RunTest, QuantitiesWithoutAttendanceSurviveAsASliceOfNoTime) {
  // Both bookings report 5 pieces and the slice is expected to hold 5, not their sum of 10.
  Booking(m1, p3, d, 8, 'A', 5);
  Booking(m1, p3, d, 10, 'E', 5);
  Run(Range(d, d), {p3}, {m1});
  ASSERT_EQ(run->ErgListe.Count(), 1);
  const auto* s = run->ErgListe.At(0);
  EXPECT_EQ(ToSeconds(s->Von), ToSeconds(At(d, 8)));
  EXPECT_EQ(ToSeconds(s->Bis), ToSeconds(s->Von));
  EXPECT_EQ(s->DauerSek, 0);
  EXPECT_EQ(s->DauerMin, 0);
  EXPECT_EQ(s->Qty_Good, 5.0);
}

TEST_P(RunTest, AResourceSliceWithoutEndIsProvisionalUntilNow) {
  const std::int32_t r2 = Insert("tbl_stamm_ress", {{"Nummer", "R2"}});
  Insert("tbl_zeit_ress", {{"RessID", r2},
                           {"Datum", Value::Date(d.GetDateTime())},
                           {"Zeit", TimeValue(8, 0)},
                           {"Art", static_cast<std::int32_t>('M')},
                           {"ProjID", p3}});
  Booking(m1, p3, d, 8, 'A');
  Run(Range(d, d), {p3}, {m1}, {r2});
  const tAA_MitRessProjZeit_Eintrag* slice = nullptr;
  for (const auto* s : run->ErgListe) {
    if (s->IsRess) slice = s;
  }
  ASSERT_NE(slice, nullptr);
  EXPECT_TRUE(slice->Provisory);
  // Compared with the time the run noted for itself, as the clock has moved on since then.
  EXPECT_EQ(ToSeconds(slice->Bis), ToSeconds(run->CalcTime));
  EXPECT_EQ(slice->Faktor_Wert, 100.0);
}

// An order with AutoContinue goes on over the next attendance until the
// next booking; that booking's own slice is not doubled, also when the
// result lists allow duplicates (MehrMasch).
TEST_P(RunTest, AutoContinueCarriesAnOrderOverTheNextAttendance) {
  // A setting for this test alone; the base TearDown clears it again.
  GlobalSettings_BDE.ChkAutoContinue = true;
  db::Query update(Data());
  update.SetSQL("UPDATE tbl_proj_level SET AutoContinue = :on WHERE RecNo = :p");
  update.SetParam("on", true).SetParam("p", p5);
  update.ExecSQL();
  attendance = {{m1, d, 480, 960}};
  // P5 has no end booking, so it is taken up again when M1's attendance of d starts at 08:00.
  Booking(m1, p5, d0, 10, 'A');  // the day before: still running
  Booking(m1, p3, d, 12, 'A');
  Booking(m1, p3, d, 14, 'E');
  Run(Range(d, d), {p3, p5}, {m1});
  ASSERT_TRUE(run->RohListe.Duplicates());
  // P5 runs from 08:00 to P3's start at 12:00, 240 minutes, and P3 to 14:00, 120. P5 does not
  // resume for the attendance left until 16:00.
  EXPECT_EQ(Minutes(), (Mins{{p3, 120}, {p5, 240}}));
  EXPECT_NE(std::find(traces.begin(), traces.end(), "---> Auftragszeiten fortschreiben fertig"), traces.end());
}

// A value line of the day (a surcharge) raises the factor of the attendance
// it covers; a break counted as attendance keeps its factor -1.
TEST_P(RunTest, SurchargesAndBreaksCountedAsAttendanceReachTheOrderSlices) {
  Insert("tbl_lohnart", {{"Nummer", "250"}, {"Bezeichnung", "Nachtzuschlag"}, {"Wert", 25.0}});
  // M1 is present from 20:00 to 23:00 and the surcharge line starts at 22:00, so it covers the
  // last hour only. M2's single hour carries the account factor -1.
  attendance = {{m1, d, 20 * 60, 23 * 60}, {m1, d, 22 * 60, 6 * 60, "250"}, {m2, d, 8 * 60, 9 * 60, "99999000", -1}};
  Booking(m1, p3, d, 20, 'A');
  Booking(m1, p3, d, 23, 'E');
  Booking(m2, p3, d, 8, 'A');
  Booking(m2, p3, d, 9, 'E');
  Run(Range(d, d), {p3}, {m1, m2});
  std::map<std::pair<std::int32_t, int>, double> factors;  // (employee, start hour) -> Faktor_Wert
  for (const auto* s : run->ErgListe) factors[{s->ID, DecodeTime(s->Von).hour}] = s->Faktor_Wert;
  // M1's time is cut at 22:00: factor 100 before it, and 100 + 25 = 125 after it. M2 keeps -1, not
  // a percentage.
  EXPECT_EQ(factors, (std::map<std::pair<std::int32_t, int>, double>{{{m1, 20}, 100}, {{m1, 22}, 125}, {{m2, 8}, -1}}));
}

// With finish bookings a finished order's 'F' is a slice of no time that
// keeps its quantities and is final.
TEST_P(RunTest, AFinishBookingIsAFinalSliceOfNoTime) {
  GlobalSettings_BDE.Fertigbuchung = true;
  attendance = {{m1, d, 480, 720}};
  Booking(m1, p3, d, 8, 'A');
  // The finish booking takes the place of an 'E' and carries the quantity.
  Booking(m1, p3, d, 10, 'F', 12);
  Run(Range(d, d), {p3}, {m1});
  const tAA_MitRessProjZeit_Eintrag* finish = nullptr;
  for (const auto* s : run->ErgListe) {
    if (s->VonArt == 'F') finish = s;
  }
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ(finish->Modus, kModusFertig);
  EXPECT_EQ(ToSeconds(finish->Bis), ToSeconds(finish->Von));
  EXPECT_EQ(finish->Qty_Good, 12.0);
  EXPECT_TRUE(finish->HasQty);
  EXPECT_FALSE(finish->Provisory);
  // The order's time ends with the finish at 10:00, 120 minutes, although attendance goes on until
  // 12:00.
  EXPECT_EQ(Minutes(), (Mins{{p3, 120}}));
}

KALVEX_INSTANTIATE_DB_TEST(RunTest);

}  // namespace
}  // namespace kalvex::testing
