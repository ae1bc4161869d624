// Calendar, absences, sickness, rest days, target time, working days and
// continued pay of the days of one week.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/settings/global_options.h"
#include "engine/attendance/calendar_absences.h"
#include "engine/attendance/continued_pay.h"
#include "engine/attendance/overtime.h"
#include "engine/attendance/target_time.h"
#include "tests/engine/attendance/evaluation_week.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;
using Strings = std::vector<std::string>;

using testing::Mo, testing::Tu, testing::We, testing::Th, testing::Fr, testing::Sa, testing::Su;

class CalendarTargetTest : public testing::EvaluationWeekTest {
 protected:
  static void DaySteps(tErgebnis_PZE& r) {
    BusinessCalendar(r);
    WeekendMarks(r);
    DayAbsences(r);
    DaySickness(r);
    RestDays(r);
    TargetTime(r);
    CountWorkingDays(r);
    AttendanceAndCredits(r);
    ContinuedPayWageTypes(r);
  }
  // Monday worked, Tuesday a holiday, Wednesday vacation, Thursday half a
  // day of vacation and half worked, Friday sick, Saturday vacation and
  // Sunday a holiday.
  std::unique_ptr<tErgebnis_PZE> Week() {
    Calendar(0, D(4, 6, 2024), {{"Stufe", 1}});
    Calendar(0, D(9, 6, 2024), {{"Stufe", 1}});
    Absence(vacation_, D(5, 6, 2024), D(5, 6, 2024), 1);
    Absence(vacation_, D(6, 6, 2024), D(6, 6, 2024), 0.5);
    Absence(sickness_, D(7, 6, 2024), D(7, 6, 2024), 1);
    Absence(vacation_, D(8, 6, 2024), D(8, 6, 2024), 1);
    auto r = Result();
    r->Employee.LfzFeier = 480;
    Work(*r, Mo, T(8, 0), T(16, 30));
    Work(*r, Th, T(8, 0), T(12, 0));
    return r;
  }
};

TEST_P(CalendarTargetTest, AWeekOfDayKinds) {
  auto r = Week();
  DaySteps(*r);
  const tErgebnis_Tag& mo = r->Day(Mo);
  EXPECT_EQ(mo.Target, 480);
  EXPECT_EQ(mo.NetTime, 480);
  EXPECT_TRUE(mo.WorkingDay);
  EXPECT_EQ(Lines(mo, "99999010"), (Strings{"08:00-16:00"}));

  const tErgebnis_Tag& tu = r->Day(Tu);  // holiday of level 1, not worked
  EXPECT_EQ(tu.Target, 0);
  EXPECT_EQ(tu.ProfileTarget, 480);
  EXPECT_EQ(tu.HolidayPay, 480);
  EXPECT_EQ(tu.NetTime, 0);  // not credited without Opt_03
  EXPECT_EQ(Minutes(tu, "F1"), 480);
  EXPECT_EQ(Minutes(tu, "FT"), 60);
  EXPECT_FALSE(tu.WorkingDay);

  const tErgebnis_Tag& we = r->Day(We);
  EXPECT_EQ(we.Target, 0);
  EXPECT_EQ(we.VacationPay, 480);
  EXPECT_EQ(Minutes(we, "U1"), 480);
  EXPECT_EQ(Minutes(we, "UT"), 60);

  const tErgebnis_Tag& th = r->Day(Th);
  EXPECT_TRUE(th.HalfDay);
  EXPECT_EQ(th.Target, 240);
  EXPECT_EQ(th.VacationPay, 240);
  EXPECT_EQ(th.NetTime, 240);
  EXPECT_EQ(Minutes(th, "UT"), 30);

  const tErgebnis_Tag& fr = r->Day(Fr);
  EXPECT_EQ(fr.ReasonNumber2, 2);
  EXPECT_EQ(fr.Target, 0);
  EXPECT_EQ(fr.SickPay, 480);

  // A vacation on a day without planned minutes is ignored.
  EXPECT_EQ(r->Day(Sa).ReasonNumber, -1);
  EXPECT_TRUE(r->Day(Sa).Weekend);
  // A holiday on a day without target pays nothing.
  EXPECT_EQ(r->Day(Su).Target, 0);
  EXPECT_EQ(r->Day(Su).HolidayPay, 0);
  EXPECT_TRUE(Lines(r->Day(Su), "F1").empty());

  EXPECT_EQ(r->WorkingDayCount, 4);
  EXPECT_TRUE(r->StopRequested);
  EXPECT_EQ(r->TargetTotal, 480 + 240);
  EXPECT_EQ(r->ProfileTargetTotal, 5 * 480);
}

TEST_P(CalendarTargetTest, OptionsKeepTheTargetAndCredit) {
  GlobalOptions.Opt_01 = true;  // absences keep their target
  GlobalOptions.Opt_02 = true;  // sickness keeps its target
  GlobalOptions.Opt_03 = true;  // holidays keep their target
  auto r = Week();
  DaySteps(*r);
  for (std::int32_t i : {Tu, We, Fr}) {
    EXPECT_EQ(r->Day(i).Target, 480) << i;
    EXPECT_EQ(r->Day(i).NetTime, 480) << i;
  }
  // With Opt_01 a half day keeps its whole target.
  EXPECT_EQ(r->Day(Th).Target, 480);
  EXPECT_EQ(r->Day(Th).NetTime, 240 + 240);
  GlobalOptions.Opt_09 = true;
  auto again = Result();
  WeekendMarks(*again);
  EXPECT_FALSE(again->Day(Sa).Weekend);
  EXPECT_TRUE(again->Day(Su).Weekend);
}

TEST_P(CalendarTargetTest, AWeekdayTableKeepsAWeekendAbsence) {
  Absence(vacation_, D(8, 6, 2024), D(8, 6, 2024), 1);
  Exec("UPDATE tbl_mit SET ATab_Valid = TRUE, ATab_Sa = TRUE");
  GlobalOptions.Opt_86 = true;
  auto r = Result();
  DaySteps(*r);
  EXPECT_EQ(r->Day(Sa).ReasonNumber, 1);
}

// The half day is simulated as attendance after the day's last one; its
// credit is that attendance, so overtime starts at the target, not at the
// target less the credit (which counted the half day twice).
TEST_P(CalendarTargetTest, HalfDaySimulationCountsOnce) {
  GlobalOptions.Opt_01 = true;
  GlobalOptions.Opt_11 = true;
  Absence(vacation_, D(6, 6, 2024), D(6, 6, 2024), 0.5);
  auto r = Result();
  Attendance(*r, Th, T(8, 0), T(13, 0));  // the break starts after 6:00
  DaySteps(*r);
  OvertimeAndUndertime(*r);
  const tErgebnis_Tag& th = r->Day(Th);
  EXPECT_EQ(th.Target, 480);
  EXPECT_EQ(Lines(th, "99999013"), (Strings{"13:00-17:00"}));
  EXPECT_EQ(Lines(th, "99999000"), (Strings{"08:00-13:00", "13:00-17:00"}));
  EXPECT_EQ(th.NetTime, 540);
  EXPECT_EQ(Lines(th, "99999003"), (Strings{"16:00-17:00"}));
  EXPECT_EQ(th.Balance, 60);
}

TEST_P(CalendarTargetTest, TwoAbsencesOfADay) {
  Absence(vacation_, D(3, 6, 2024), D(3, 6, 2024), 0.5);
  Absence(vacation_, D(3, 6, 2024), D(3, 6, 2024), 0.5);
  Absence(vacation_, D(4, 6, 2024), D(4, 6, 2024), 1);
  Absence(vacation_, D(4, 6, 2024), D(4, 6, 2024), 0.5);
  auto r = Result();
  DaySteps(*r);
  EXPECT_TRUE(r->Day(Mo).CombinedHalfDays);
  EXPECT_FALSE(r->Day(Mo).HalfDay);
  EXPECT_EQ(r->Day(Mo).Target, 0);
  EXPECT_EQ(r->Day(Mo).DayError, 0);
  EXPECT_EQ(r->Day(Tu).DayError, kErrorAbsenceAmount);
}

TEST_P(CalendarTargetTest, CalendarKinds) {
  Calendar(7, D(3, 6, 2024));
  Calendar(7, D(4, 6, 2024), {{"Halb", true}});
  Calendar(8, D(5, 6, 2024), {{"UseFestSoll", true}, {"FestSoll", 6.0}});
  Calendar(8, D(6, 6, 2024), {{"UseFestSoll", true}, {"FestSoll", 9.0}, {"FestSollNurGr", true}});
  Calendar(6, D(7, 6, 2024));
  auto r = Result();
  Attendance(*r, Fr, T(8, 0), T(14, 0));
  r->Day(Sa).CalendarID = 0;
  r->Day(Sa).DayError = 14;
  DaySteps(*r);
  OvertimeAndUndertime(*r);
  EXPECT_EQ(r->Day(Mo).Target, 0);
  EXPECT_EQ(r->Day(Tu).Target, 240);
  EXPECT_EQ(r->Day(We).Target, 360);
  EXPECT_EQ(r->Day(Th).Target, 480);
  // Short-time work: the missing hours are "99999016", no undertime.
  EXPECT_EQ(r->Day(Fr).CalendarKind, -1);
  EXPECT_EQ(Lines(r->Day(Fr), "99999016"), (Strings{"14:00-16:00"}));
  EXPECT_EQ(r->Day(Fr).Balance, 0);
  // No calendar: error 19 replaces an earlier code.
  EXPECT_EQ(r->Day(Sa).DayError, kErrorNoCalendar);
}

TEST_P(CalendarTargetTest, HolidayWorked) {
  Calendar(0, D(4, 6, 2024), {{"Stufe", 1}});
  auto r = Result();
  Work(*r, Tu, T(8, 0), T(16, 30));
  DaySteps(*r);
  OvertimeAndUndertime(*r);
  EXPECT_EQ(r->Day(Tu).HolidayPay, 480);
  EXPECT_EQ(r->Day(Tu).Balance, 480);
}

// Work on holidays: the holiday keeps a target; with Opt_44 the part
// within the calendar times is rebooked as dropped target.
TEST_P(CalendarTargetTest, WorkOnHolidays) {
  // The entry covers Tuesday from midnight; its times are 08:00 and 12:00.
  Insert("tbl_bkal_entry", {{"KalID", 1},
                            {"Art", 0},
                            {"Stufe", 1},
                            {"Bezeichnung", "Feiertag"},
                            {"Von", testing::DateTimeValue(3, 6, 2024, 8, 0)},
                            {"Bis", testing::DateTimeValue(4, 6, 2024, 12, 0)}});
  for (bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "Opt_44" : "without Opt_44");
    GlobalOptions.Opt_44 = dropped;
    auto r = Result();
    r->Day(Tu).WorksOnHolidays = true;
    r->Day(Tu).WorksOnHolidaysUpToLevel = 1;
    DaySteps(*r);
    const tErgebnis_Tag& tu = r->Day(Tu);
    EXPECT_TRUE(tu.TargetReduced);
    EXPECT_TRUE(tu.WorkingDay);
    EXPECT_EQ(tu.HolidayPay, 0);
    if (dropped) {
      EXPECT_EQ(Lines(tu, "99999015"), (Strings{"08:00-12:00"}));
      EXPECT_EQ(tu.Target, 240);
    } else {
      EXPECT_EQ(tu.Target, 480);
    }
  }
}

TEST_P(CalendarTargetTest, MinimumSnippet) {
  Exec("UPDATE tbl_mit SET MindSnip = 1.0");
  auto r = Result();
  Work(*r, Mo, T(10, 0), T(10, 20));
  DaySteps(*r);
  EXPECT_TRUE(r->Day(Mo).MinSnipAdded);
  EXPECT_EQ(Lines(r->Day(Mo), "99999000"), (Strings{"10:00-10:20", "10:20-11:00"}));
  EXPECT_EQ(r->Day(Mo).NetTime, 60);
}

struct RestCase {
  const char* name;
  std::uint8_t calcDow;
  std::uint8_t entryDay;
  std::vector<std::int32_t> unworked;  // of Mo..Su
  std::int32_t sickDay;                // 0 none
  std::vector<std::int32_t> rest;
  std::int32_t unplaced;
};

// Rest days of a weekend entry of kind 2: on its weekday when that is free,
// else on the week's first free day.
TEST_P(CalendarTargetTest, RestDays) {
  const RestCase cases[] = {
      // The entry's own weekday: Sunday, six days after the Monday week
      // start (the weekday numbers' plain difference would give Tuesday).
      {"Sunday free", 0, 0, {Su}, 0, {Su}, 0},
      {"Sunday and Tuesday free: still the Sunday", 0, 0, {Tu, Su}, 0, {Su}, 0},
      {"Sunday and Thursday free", 0, 0, {Th, Su}, 0, {Su}, 0},
      {"week from Sunday, Saturday entry", 6, 6, {We, Sa}, 0, {Sa}, 0},
      {"Sunday sick, Thursday free", 0, 0, {Th, Su}, Su, {Th, Su}, 0},
      {"every day worked", 0, 0, {}, 0, {}, 1},
  };
  for (const RestCase& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM tbl_abwesenheit");
    Exec("UPDATE tbl_mit SET CalcDOW = " + std::to_string(c.calcDow));
    if (c.sickDay != 0) Absence(sickness_, D(2 + c.sickDay, 6, 2024), D(2 + c.sickDay, 6, 2024), 1);
    auto r = Result(D(9, 6, 2024), true);
    tWochenregeln_Wochenende& entry = WeekRule(*r).Wochenende[0];
    entry.Kind = 2;
    entry.Day = c.entryDay;
    // The days around the week are worked so that only this week counts.
    for (std::int32_t i = r->FirstIndex; i <= r->LastIndex; ++i) {
      if (std::find(c.unworked.begin(), c.unworked.end(), i) == c.unworked.end()) Work(*r, i, T(8, 0), T(16, 30));
    }
    DaySteps(*r);
    std::vector<std::int32_t> rest;
    for (std::int32_t i = r->FirstIndex; i <= r->LastIndex; ++i) {
      if (r->Day(i).RollDay) rest.push_back(i);
    }
    EXPECT_EQ(rest, c.rest);
    // The week after, worked through, has no free day either.
    EXPECT_EQ(r->UnplacedRestDays, c.unplaced + 1);
    for (std::int32_t i : c.rest) EXPECT_EQ(r->Day(i).Target, 0);
    if (c.sickDay != 0) {
      EXPECT_EQ(r->Day(c.sickDay).ReasonNumber2, -1);
    }
  }
}

KALVEX_INSTANTIATE_DB_TEST(CalendarTargetTest);

}  // namespace
}  // namespace kalvex
