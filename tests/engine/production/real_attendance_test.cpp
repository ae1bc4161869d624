// The production-order run with the employees' attendance from the
// attendance evaluation itself (no stand-in source): clock bookings and a
// working week in the database decide how much of the booked order time
// counts, on both engines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/settings/settings_bde.h"
#include "engine/production/attendance_source.h"
#include "engine/production/ergebnis_bde.h"
#include "model/tree/selection.h"
#include "platform/db/mem_table.h"
#include "tests/engine/production/production_test_db.h"
#include "tests/support/work_week_rows.h"

namespace kalvex::testing {
namespace {

// Each case writes an employee, a working week, clock bookings and order bookings, then Run
// computes from the database and Pieces turns the result into text that can be compared. The
// attendance source is process state, so the fixture swaps it in SetUp and puts it back in
// TearDown.
class RealAttendanceTest : public ProductionDbTest {
 protected:
  void SetUp() override {
    ProductionDbTest::SetUp();
    // A skipped base SetUp has not set the main database, so no order may be inserted here.
    if (IsSkipped()) return;
    // No stand-in: the run evaluates the attendance.
    previousSource_ = SetAttendanceSource({});
    // Made once per test and kept by all cases, whose clean-up leaves tbl_proj_level alone.
    p3 = Order("P3");
  }
  void TearDown() override {
    SetAttendanceSource(previousSource_);
    ProductionDbTest::TearDown();
  }

  std::int32_t Employee(const std::string& name, const WorkWeek& week = {}) {
    // The employment starts on the same day as the working week, 1 January 2020, well before the
    // evaluated day.
    const std::int32_t id = Insert("tbl_mit", {{"Nachname", name},
                                               {"PersNr", name},
                                               {"DefCalendar", 1},
                                               {"BDEStundensatz_Intern", 30.0},
                                               {"BDEGemeinkosten_Intern", 6.0}});
    Insert("tbl_mit_bzeiten", {{"MitID", id}, {"Eintritt", DateValue(1, 1, 2020)}});
    InsertWorkWeek(Data(), id, D(1, 1, 2020), week);
    return id;
  }
  void Clock(std::int32_t mitID, int hour, int minute, char kind) {
    InsertClockBooking(Data(), mitID, d, hour, minute, kind);
  }
  void Booking(std::int32_t mitID, int hour, char art) {
    // Art holds the character code, so 'A' is stored as 65.
    Insert("tbl_zeit_bde", {{"MitID", mitID},
                            {"Datum", Value::Date(d.GetDateTime())},
                            {"Zeit", TimeValue(hour, 0)},
                            {"Art", static_cast<std::int32_t>(art)},
                            {"ProjID", p3}});
  }

  void Run(std::int32_t mitID) {
    // Select appends, so without emptying the tables a second case would still carry the employee
    // of the first. The resource selection stays empty.
    for (db::MemTable* t : {&ProjSelTable(), &MitSelTable(), &RessSelTable()}) {
      t->Open();
      t->Empty();
    }
    Select("##projsel", {p3});
    Select("##mitsel", {mitID});
    projListe.LoadFromSelection();
    mitListe.LoadFromSelection();
    ressListe.LoadFromSelection();
    // The lists are passed as they were just loaded, and the result arrives in run, which Pieces
    // reads afterwards.
    CalcErgebnisBDE(Range(d, d), &mitListe, &ressListe, &projListe, 0, nullptr, nullptr, run);
    ASSERT_TRUE(run);
    ASSERT_FALSE(run->Stop);
  }

  // The employee's pieces on P3: "09:00:00-11:59:59 180 min x100" (start,
  // end, DauerMin, Faktor_Wert).
  std::vector<std::string> Pieces() const {
    std::vector<std::string> out;
    for (const tAA_MitRessProjZeit_Eintrag* s : run->ErgListe) {
      // Resource slices and slices of other orders are left out, so the expected texts need to
      // name P3's employee time alone.
      if (s->IsRess || s->ProjID != p3) continue;
      char text[64];
      std::snprintf(text, sizeof text, "%s-%s %d min x%g", TimeOfDay(s->Von).c_str(), TimeOfDay(s->Bis).c_str(),
                    static_cast<int>(s->DauerMin), s->Faktor_Wert);
      out.emplace_back(text);
    }
    return out;
  }
  static std::string TimeOfDay(TDateTime t) {
    // The fraction of a TDateTime is the time of day. Rounding matters: 10:00 is 0.41666..., and
    // cutting off the product with 86400 could give 35999 seconds, printed as 09:59:59.
    const std::int64_t seconds = std::llround((t - std::floor(t)) * 86400);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
  }

  const tObDate d = D(4, 6, 2024);  // a Tuesday
  std::int32_t p3 = 0;
  tAA_Proj_Liste projListe{100, 50};
  tAA_Mit_Liste mitListe{100, 50};
  tAA_Ress_Liste ressListe{10, 10};
  std::unique_ptr<tErgebnis_BDE> run;

 private:
  tAttendanceSource previousSource_;
};

// The worker booked P3 from 08:00 to 12:00 on a Tuesday; the clock
// bookings and the day rule decide which part of it is order time.
TEST_P(RealAttendanceTest, OrderTimeFollowsTheEvaluatedAttendance) {
  // Each case varies the week, the break setting and the clock bookings; the order booking from
  // 08:00 to 12:00 is the same for all.
  struct Case {
    const char* what;
    WorkWeek week;
    bool ignoreBreaks;
    std::vector<std::pair<int, char>> clock;  // minutes of the day, 'K' or 'G'
    std::vector<std::string> pieces;
  };
  // Used by both break cases, so that IgnoreBreaks is the one difference between their expected
  // pieces.
  const WorkWeek withBreak{8, 16, 10};
  // A piece that runs up to the closing booking ends at 11:59:59 yet counts its full minutes, 180
  // from 09:00. A piece cut by a break or an absence ends on the full minute, as 10:00:00 does.
  const Case cases[] = {
      {"came an hour late", {}, false, {{540, 'K'}, {720, 'G'}}, {"09:00:00-11:59:59 180 min x100"}},
      {"the break 10:00-10:30 is deducted",
       withBreak,
       false,
       {{540, 'K'}, {720, 'G'}},
       {"09:00:00-10:00:00 60 min x100", "10:30:00-11:59:59 90 min x100"}},
      // IgnoreBreaks: the break counts, without account (factor -1).
      {"the break counted as attendance",
       withBreak,
       true,
       {{540, 'K'}, {720, 'G'}},
       {"09:00:00-10:00:00 60 min x100", "10:00:00-10:30:00 30 min x-1", "10:30:00-11:59:59 90 min x100"}},
      // Two touching attendances are one: the order slice is not cut.
      {"went and came at 10:00",
       {},
       false,
       {{540, 'K'}, {600, 'G'}, {600, 'K'}, {720, 'G'}},
       {"09:00:00-11:59:59 180 min x100"}},
      {"away from 10:00 to 10:01",
       {},
       false,
       {{540, 'K'}, {600, 'G'}, {601, 'K'}, {720, 'G'}},
       {"09:00:00-10:00:00 60 min x100", "10:01:00-11:59:59 119 min x100"}},
      {"no clock bookings", {}, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Employees, bookings and profiles are made anew for each case; a leftover clock booking or
    // day rule would change the next case's attendance.
    for (const char* table : {"tbl_mit", "tbl_mit_bzeiten", "tbl_mit_profile", "tbl_zeit_pze", "tbl_zeit_bde",
                              "tbl_wochprofil", "tbl_tagprofil", "tbl_zeitprofil", "tbl_zeitprof_entry",
                              "tbl_pausprofil", "tbl_pausprof_entry", "tbl_bewprofil"}) {
      Exec(std::string("DELETE FROM ") + table);
    }
    // Set before Run, as the evaluation happens inside it.
    GlobalSettings_BDE.IgnoreBreaks = c.ignoreBreaks;
    const std::int32_t m = Employee("M1", c.week);
    // Minute 601 becomes 10:01, through 601 / 60 = 10 and 601 % 60 = 1.
    for (const auto& [minute, kind] : c.clock) Clock(m, minute / 60, minute % 60, kind);
    Booking(m, 8, 'A');
    Booking(m, 12, 'E');
    Run(m);
    EXPECT_EQ(Pieces(), c.pieces);
  }
}

KALVEX_INSTANTIATE_DB_TEST(RealAttendanceTest);

}  // namespace
}  // namespace kalvex::testing
