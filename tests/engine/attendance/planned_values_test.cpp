// Planned minutes and breaks of the day rule, section and leave-reason
// minutes, attendance lines, the maximum attendance and the totals of the
// requested range.
#include "engine/attendance/planned_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/settings/global_options.h"
#include "engine/attendance/attendance_lines.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/internal_wage_types.h"
#include "model/lookups/gehtgrund_cache.h"
#include "tests/engine/attendance/evaluation_steps_fixture.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;
using Lines = std::vector<std::string>;

using testing::K, testing::G;

// Writes hours and minutes only, so two ranges that differ in seconds or in the day read the same.
// The field order fits the literals in the case table, such as "08:00-16:30".
std::string ShowRange(const tObTimeRange& r) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d-%02d:%02d", r.Start.Hour, r.Start.Minute, r.End.Hour, r.End.Minute);
  return buffer;
}

// Takes its own copy and sorts it. Applied to both sides of a comparison it removes the order but
// keeps duplicates, so a line produced twice still fails.
Lines Sorted(Lines lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

class PlannedValuesTest : public testing::EvaluationStepsTest {};

TEST_P(PlannedValuesTest, PlannedMinutesRangeAndBreaks) {
  // This break runs from 16:15 to 16:45 across the planned end at 16:30. With Opt_73 off all 30
  // minutes count, with it on just the 15 minutes before 16:30.
  tTagesregeln lateBreak = testing::RuleR();
  lateBreak.Pausen[1].Abschnitt = testing::ClockWindow(T(16, 15), T(16, 45));
  // The section fixes a length of 8:00 instead of clock times, hence 480 planned minutes. With the
  // flexible start emptied to 0:00 the expected range starts at 08:00 and ends 480 minutes later,
  // at 16:00.
  tTagesregeln duration = testing::RuleR();
  duration.Abschnitte[1] = testing::Duration(T(8, 0), T(10, 0));
  duration.GleitBeginn.Start = T(0, 0);
  duration.GleitBeginn.End = T(0, 0);
  duration.Pausen[1].Clear();
  struct Case {
    const char* name;
    tTagesregeln rule;
    bool opt73;
    std::int32_t planned;
    std::string range;
    std::int32_t breaks;
  };
  const Case cases[] = {
      {"rule R", testing::RuleR(), false, 510, "08:00-16:30", 30},
      {"break at the end, whole window", lateBreak, false, 510, "08:00-16:30", 30},
      {"break at the end, inside the plan", lateBreak, true, 510, "08:00-16:30", 15},
      {"duration without frame", duration, false, 480, "08:00-16:00", 0},
  };
  for (const Case& c : cases) {
    GlobalOptions.Opt_73 = c.opt73;
    auto r = Result();
    UseRule(*r, c.rule);
    PlanDayMinutes(*r);
    PlanDayBreaks(*r);
    const tErgebnis_Tag& day = r->Day(1);
    EXPECT_EQ(day.PlannedMinutes, c.planned) << c.name;
    EXPECT_EQ(ShowRange(day.Ranges[kPlannedRange]), c.range) << c.name;
    EXPECT_EQ(day.PlannedBreaks, c.breaks) << c.name;
  }
}

TEST_P(PlannedValuesTest, PaidLeaveReasonUpToItsMaximum) {
  const std::int32_t wageType = Insert("tbl_lohnart", {{"Nummer", "4711"}, {"Bezeichnung", "Arzt"}});
  // Reason 5 has to exist before reason 4, which stores its key as the follow-up once the paid
  // maximum of 1:00 is used up.
  const std::int32_t follow = LeaveReason(5, {{"Pausenersatz", true}});
  LeaveReason(4, {{"Paid", true}, {"PaidMax", testing::TimeValue(1, 0)}, {"PaidMaxFollowID", follow},
                  {"Lohnart", wageType}});
  LeaveReason(6, {});
  // The same bookings have to give the same lines with and without the cache. It is opened after
  // the leave reasons are inserted, and closed in each round so that the next one starts without
  // it.
  for (bool cache : {false, true}) {
    if (cache) { ASSERT_TRUE(OpenGehtgrundCache()); }
    auto r = Result();
    UseRule(*r, testing::RuleR());
    Book(*r, 1, T(9, 0), 4);
    Book(*r, 1, T(10, 30), K);
    Book(*r, 1, T(11, 0), 6);
    Book(*r, 1, T(11, 30), K);
    MeasureSections(*r);
    MeasureLeaveReasons(*r);
    MakeAttendanceLines(*r);
    // The section of reason 6 (neither paid nor a break) gives no line.
    EXPECT_EQ(Sorted(testing::ShowLines(r->Day(1).Lines)),
              Sorted({"99999000 09:00-10:00 60", "99999002 10:00-10:30 30", "4711 09:00-10:00 60",
                      "99999000 10:30-11:00 30"}))
        << "cache " << cache;
    // The leave minutes hold the full absence from 09:00 to 10:30, not just the 60 paid minutes.
    // Together with the 30 of reason 6 they make the total of 120, although reason 6 has no line.
    EXPECT_EQ(r->Day(1).LeaveMinutes[4], 90);
    EXPECT_EQ(r->Day(1).LeaveMinutes[6], 30);
    EXPECT_EQ(r->LeaveTotal, 120);
    CloseGehtgrundCache();
  }
}

TEST_P(PlannedValuesTest, AttendanceAboveTheMaximum) {
  auto r = Result();
  tTagesregeln rule = testing::RuleR();
  // The second time is the maximum attendance. From 07:00 to 17:50 are 650 minutes: the first 600
  // stay attendance, the last 50 go to a line of their own.
  rule.Abschnitte[1] = testing::Duration(T(8, 0), T(10, 0));
  rule.Pausen[1].Clear();
  UseRule(*r, rule);
  Book(*r, 1, T(7, 0), K);
  Book(*r, 1, T(17, 50), G);
  testing::RunBoundarySteps(*r);
  testing::RunLineSteps(*r);
  EXPECT_EQ(testing::ShowLines(r->Day(1).Lines),
            (Lines{"99999000 07:00-17:00 600", "99999014 17:00-17:50 50"}));
  EXPECT_TRUE(r->Day(1).MaxCut);
}

TEST_P(PlannedValuesTest, TotalsTakeOnlyTheRequestedRange) {
  // Wednesday to Wednesday, the calculation week from Monday: Monday and
  // Tuesday are evaluated but not totalled.
  auto r = Result({{"CalcDOW", 0}}, D(5, 6, 2024), D(5, 6, 2024));
  // The requested Wednesday is index 1, so Tuesday is 0 and Monday -1.
  ASSERT_EQ(r->FirstIndex, -1);
  tTagesregeln rule = testing::RuleR();
  rule.CntToInc[2] = true;
  UseRule(*r, rule);
  for (std::int32_t i : {-1, 0, 1}) {
    Book(*r, i, T(8, 0), K);
    Book(*r, i, T(16, 30), G);
  }
  testing::RunBoundarySteps(*r);
  testing::RunLineSteps(*r);
  for (std::int32_t i : {-1, 0, 1}) {
    EXPECT_EQ(r->Day(i).GrossMinutes, 510) << i;
    EXPECT_EQ(r->Day(i).BreakMinutes, 30) << i;
  }
  // Three evaluated days of 510 minutes would add up to 1530. The total of 510 shows that just
  // index 1 went in, and the breaks and the day counter follow the same limit.
  EXPECT_EQ(r->GrossTotal, 510);
  EXPECT_EQ(r->BreakTotal, 30);
  EXPECT_EQ(r->DayCounters[2], 1);
  EXPECT_EQ(r->DayCounters[1], 0);
  EXPECT_TRUE(r->Day(1).CounterMarks[2]);
  EXPECT_FALSE(r->Day(0).CounterMarks[2]);
}

KALVEX_INSTANTIATE_DB_TEST(PlannedValuesTest);

}  // namespace
}  // namespace kalvex
