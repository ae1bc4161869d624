// Overtime and undertime, weekly levels and targets, overtime lines, night
// minutes and value lines of the day rules.
#include <gtest/gtest.h>

#include <functional>

#include "model/settings/global_options.h"
#include "engine/attendance/continued_pay.h"
#include "engine/attendance/overtime.h"
#include "engine/attendance/overtime_lines.h"
#include "engine/attendance/target_time.h"
#include "engine/attendance/value_lines.h"
#include "engine/attendance/weekly_targets.h"
#include "tests/engine/attendance/evaluation_week.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;
using Strings = std::vector<std::string>;

using testing::Mo, testing::Tu, testing::Fr, testing::Su;

// Shared steps for the tests below. The order matters: Targets has to run before Overtime, because
// overtime and undertime are the difference between the day's attendance and its target.
class OvertimeValuesTest : public testing::EvaluationWeekTest {
 protected:
  static void Targets(tErgebnis_PZE& r) {
    TargetTime(r);
    AttendanceAndCredits(r);
  }
  // Rounding comes last, so that it works on the overtime left after the automatic credit has been
  // taken out.
  static void Overtime(tErgebnis_PZE& r) {
    OvertimeAndUndertime(r);
    AutoCreditOutOfOvertime(r);
    RoundOvertime(r);
  }
  // Returns a reference into the rule held by this result, so a test changes the rule by writing
  // to the slot.
  static tTagesregeln_Werte& Slot(tErgebnis_PZE& r, std::int32_t n) { return DayRule(r).Werte[n]; }
  static tObRound Round(const tObTime& step, const tObTime& threshold) {
    tObRound rounding;
    rounding.Step = step;
    rounding.Threshold = threshold;
    return rounding;
  }
};

struct OvertimeCase {
  const char* name;
  // Runs on a fresh result before any step, so rule changes are in place when the targets are
  // worked out.
  std::function<void(tErgebnis_PZE&)> prepare;  // attendance and rule changes of Monday
  Strings overtime;                              // 99999003
  Strings undertime;                             // 99999007
  std::int32_t balance;
};

TEST_P(OvertimeValuesTest, OvertimeAndUndertimeOfADay) {
  // The inner lambda captures by value. It runs long after the temporary times passed in are gone,
  // so capturing references would leave them dangling.
  const auto work = [](const tObTime& from, const tObTime& to) {
    return [=](tErgebnis_PZE& r) { Work(r, Mo, from, to); };
  };
  // Work leaves out a break from 12:00 to 12:30. 07:30-16:40 is therefore 520 minutes against a
  // target of 480, and the 40 beyond it lie at the end of the day. In the case with an hour
  // missing, the 420 minutes worked leave 60, placed after the last end.
  const OvertimeCase cases[] = {
      {"40 minutes beyond the target", work(T(7, 30), T(16, 40)), {"16:00-16:40"}, {}, 40},
      {"filter, counted from the filter on",
       [](tErgebnis_PZE& r) {
         DayRule(r).MehrFilter = 30;
         // With this set, only what exceeds the filter counts: 40 - 30 leaves the last 10 minutes.
         // Without it, as in the next case, passing the filter makes all 40 count.
         DayRule(r).MehrFilterAb = true;
         Work(r, Mo, T(7, 30), T(16, 40));
       },
       {"16:30-16:40"},
       {},
       10},
      {"filter, counted whole",
       [](tErgebnis_PZE& r) {
         DayRule(r).MehrFilter = 30;
         Work(r, Mo, T(7, 30), T(16, 40));
       },
       {"16:00-16:40"},
       {},
       40},
      {"within the filter: neither",
       [](tErgebnis_PZE& r) {
         DayRule(r).MehrFilter = 30;
         // 500 minutes are 20 beyond the target, which does not pass the filter of 30, so no line
         // is made and the balance stays 0.
         Work(r, Mo, T(7, 50), T(16, 40));
       },
       {},
       {},
       0},
      {"an hour missing", work(T(8, 0), T(15, 30)), {}, {"15:30-16:30"}, -60},
      {"rounded up: the latest line grows",
       [](tErgebnis_PZE& r) {
         // Steps of 15 minutes, rounded up from a rest of 7:30. 40 minutes leave a rest of 10 and
         // become 45, so the line is extended beyond the real end of work.
         DayRule(r).RundMehr = Round(T(0, 15), T(0, 7, 30));
         Work(r, Mo, T(7, 30), T(16, 40));
       },
       {"16:00-16:45"},
       {},
       45},
      {"rounded down",
       [](tErgebnis_PZE& r) {
         DayRule(r).RundMehr = Round(T(0, 15), T(0, 7, 30));
         // 37 minutes leave a rest of 7, just under the threshold, and fall back to 30.
         Work(r, Mo, T(7, 30), T(16, 37));
       },
       {"16:00-16:30"},
       {},
       30},
      // Two lines of 20 round to 45 once, not to 30 each.
      {"rounded over two lines",
       [](tErgebnis_PZE& r) {
         DayRule(r).RundMehr = Round(T(0, 15), T(0, 7, 30));
         Work(r, Mo, T(7, 30), T(16, 20));
         // The second stretch makes the overtime two lines of 20. Their sum of 40 goes to 45, and
         // the 5 minutes are added to the later line only.
         Attendance(r, Mo, T(16, 40), T(17, 0));
       },
       {"16:00-16:20", "16:40-17:05"},
       {},
       45},
      {"automatic credit taken from the first overtime",
       [](tErgebnis_PZE& r) {
         Work(r, Mo, T(7, 30), T(16, 20));
         Attendance(r, Mo, T(16, 40), T(17, 0));
         Line(r, Mo, "99999012", T(0, 0), T(0, 30), 1);
       },
       {"16:40-17:00"},
       {},
       20},
  };
  for (const OvertimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Result();
    c.prepare(*r);
    Targets(*r);
    Overtime(*r);
    EXPECT_EQ(Lines(r->Day(Mo), "99999003"), c.overtime);
    // Unassigned overtime mirrors the overtime as long as no other line takes part of it, so both
    // wage types must show the same ranges after the credit and the rounding.
    EXPECT_EQ(Lines(r->Day(Mo), "99999004"), c.overtime);
    EXPECT_EQ(Lines(r->Day(Mo), "99999007"), c.undertime);
    EXPECT_EQ(r->Day(Mo).Balance, c.balance);
  }
}

TEST_P(OvertimeValuesTest, AnUnworkedDayGoesToTheAutomaticAccount) {
  auto r = Result();
  // Monday has no attendance, so its whole target of 480 goes to account 3. The account must also
  // be in use, which the next line sets.
  DayRule(*r).AutoAusKto = 3;
  r->Employee.Zeitkonto[3].InUse = true;
  Targets(*r);
  Overtime(*r);
  ASSERT_EQ(Minutes(r->Day(Mo), "99999011"), 480);
  EXPECT_EQ(r->Day(Mo).Lines.At(0).Account, 3);
  // The debit may be either of the first two lines; their order among themselves is left open.
  EXPECT_TRUE(r->Day(Mo).Lines.At(0).Debit || r->Day(Mo).Lines.At(1).Debit);
  // The shortage now sits on the account, so it must not count in the day's balance as well.
  EXPECT_EQ(r->Day(Mo).Balance, 0);
  EXPECT_EQ(r->Day(Tu).Balance, 0);
  // Without the account the day is undertime.
  auto plain = Result();
  Targets(*plain);
  Overtime(*plain);
  EXPECT_EQ(plain->Day(Mo).Balance, -480);
}

TEST_P(OvertimeValuesTest, WeeklyOvertimeLevels) {
  WageType("L1");
  WageType("L2");
  // The week from 3 June is run once to Sunday and once only to Wednesday, because the levels need
  // the minutes of the week.
  for (bool shortWeek : {false, true}) {
    SCOPED_TRACE(shortWeek ? "the run ends on Wednesday" : "a full week");
    auto r = Result(shortWeek ? D(5, 6, 2024) : D(9, 6, 2024));
    tWochenregeln& week = WeekRule(*r);
    week.UseWochUeb = true;
    week.UebStdStufen[1].LA = "L1";
    // The limits are minutes in the week: L1 applies from 40 hours, L2 from 48.
    week.UebStdStufen[1].Lim = 2400;
    week.UebStdStufen[2].LA = "L2";
    week.UebStdStufen[2].Lim = 2880;
    // Attendance is entered up to two days past DayCount, so the short run also holds days after
    // its end.
    for (std::int32_t i = Mo; i <= Fr && i <= r->DayCount + 2; ++i) {
      Work(*r, i, T(7, 0), T(17, 30));  // 600 minutes
      // L1 is entered for all attendance, in two lines around the break; the levels then remove or
      // move what lies outside their limits.
      Line(*r, i, "L1", T(7, 0), T(12, 0));
      Line(*r, i, "L1", T(12, 30), T(17, 30));
    }
    Targets(*r);
    WeeklyOvertimeLevels(*r);
    if (!shortWeek) {
      // Four days of 600 minutes just reach 2400, so nothing before Friday lies above the first
      // limit.
      for (std::int32_t i = Mo; i < Fr; ++i) EXPECT_EQ(Minutes(r->Day(i), "L1"), 0) << i;
      // Friday runs from 2400 to 3000: the first 480 minutes up to 2880 stay L1, and the last 120
      // become L2, which is 15:30-17:30.
      EXPECT_EQ(Minutes(r->Day(Fr), "L1"), 480);
      EXPECT_EQ(Minutes(r->Day(Fr), "L2"), 120);
      EXPECT_EQ(Lines(r->Day(Fr), "L2"), (Strings{"15:30-17:30"}));
    } else {
      // With the end on Wednesday no level is applied: Monday keeps its 600 minutes of L1, and its
      // L1 lines carry mark 4.
      EXPECT_EQ(Minutes(r->Day(Mo), "L1"), 600);
      EXPECT_EQ(Minutes(r->Day(Mo), "L2"), 0);
      for (const tBewertungsEintrag& line : r->Day(Mo).Lines) {
        if (line.WageType == "L1") {
          EXPECT_TRUE(line.Marks[4]);
        }
      }
    }
  }
}

TEST_P(OvertimeValuesTest, WeekTargets) {
  {
    SCOPED_TRACE("a week rule evaluated by the week");
    auto r = Result();
    // The target moves from the days to the week, so the days must show neither a target nor
    // overtime or undertime of their own.
    WeekRule(*r).WeekBased = true;
    WeekRule(*r).Arbeitsstunden = 2400;
    WeekRule(*r).WeekBasedKto = 2;
    for (std::int32_t i = Mo; i <= Fr; ++i) Work(*r, i, T(7, 50), T(16, 40));  // 500
    Targets(*r);
    Overtime(*r);
    for (std::int32_t i = Mo; i <= Fr; ++i) {
      EXPECT_EQ(r->Day(i).Target, 0);
      EXPECT_TRUE(Lines(r->Day(i), "99999003").empty());
      EXPECT_TRUE(Lines(r->Day(i), "99999007").empty());
    }
    WeeklyAttendanceTarget(*r);
    // Five days of 500 minutes are 2500, 100 above the week's 2400. The difference is booked on
    // Sunday, to account 2, whose credit wage type is 99999102.
    EXPECT_EQ(r->Day(Su).Balance, 100);
    EXPECT_EQ(Minutes(r->Day(Su), "99999102"), 100);
  }
  {
    SCOPED_TRACE("a period target of the week rule");
    auto r = Result();
    // Compared with the targets, not with attendance: five days of 480 are 2400, 120 more than
    // this value. That is why no work is entered here.
    WeekRule(*r).SollDiffWert = 2280;
    WeekRule(*r).SollDiffKto = 1;
    Targets(*r);
    PeriodTargets(*r);
    EXPECT_EQ(r->Day(Su).Balance, 120);
    EXPECT_EQ(Minutes(r->Day(Su), "99999101"), 120);
  }
  {
    SCOPED_TRACE("a fixed target");
    auto r = Result(D(30, 6, 2024));
    r->Employee.FixSoll = true;
    r->Employee.FixSollwert = 9600;
    r->Employee.FixSollOKto = 1;
    // Set directly instead of through attendance lines. 9900 - 9600 leaves 300, booked on the last
    // day of the run.
    r->AttendanceTotal = 9900;
    FixedTarget(*r);
    const tErgebnis_Tag& last = r->Day(r->DayCount);
    EXPECT_EQ(r->OvertimeTotal, 300);
    EXPECT_EQ(last.Balance, 300);
    EXPECT_EQ(Minutes(last, "99999101"), 300);
    EXPECT_EQ(last.Accounts[1].PeriodAmount, 300);
  }
}

TEST_P(OvertimeValuesTest, BonusAndMonthlyDifference) {
  auto r = Result();
  WeekRule(*r).BonusWert = T(0, 30);
  WeekRule(*r).BonusSchwelle = 480;
  WeekRule(*r).BonusKto = 2;
  r->Employee.MonDiff = 2280;
  r->Employee.MonDiffKto = 1;
  Work(*r, Mo, T(7, 30), T(16, 40));
  Work(*r, Tu, T(8, 0), T(16, 30));  // exactly the threshold: no bonus
  Targets(*r);
  BonusToAccount(*r);
  // Monday's 520 minutes pass the threshold of 480, which is reached at 16:00, so the bonus of 30
  // minutes is laid from there.
  EXPECT_EQ(Lines(r->Day(Mo), "99999102"), (Strings{"16:00-16:30"}));
  EXPECT_TRUE(Lines(r->Day(Tu), "99999102").empty());
  MonthlyDifference(*r);
  // Again a difference of targets: 2400 of the week less 2280, on the last day and in the
  // account's period amount.
  EXPECT_EQ(Minutes(r->Day(Su), "99999101"), 120);
  EXPECT_EQ(r->Day(Su).Accounts[1].PeriodAmount, 120);
}

TEST_P(OvertimeValuesTest, OvertimeLines) {
  WageType("UE", {{"Ueberstunden", true}});
  WageType("X");
  GlobalOptions.Opt_14 = true;
  auto r = Result();
  // A threshold of 0 sends each started step up: 17 minutes become 30, and the 13 added show up as
  // 99999011.
  DayRule(*r).Rundungen[4] = Round(T(0, 15), T(0, 0));
  Line(*r, Mo, "UE", T(16, 0), T(16, 17));
  Line(*r, Tu, "UE", T(16, 0), T(16, 0));
  // Row of lines booked elsewhere: an account line and an account's minus line.
  Line(*r, 3, "99999004", T(16, 0), T(17, 0));
  Line(*r, 3, "X", T(16, 0), T(16, 30), 2);
  Line(*r, 4, "99999004", T(16, 0), T(17, 0));
  // A minus line of the account covers the same hour but does not reduce the unassigned overtime,
  // while the plain account line on day 3 takes out its 30 minutes.
  Line(*r, 4, "99999202", T(16, 0), T(17, 0), 2);
  RoundOvertimeLines(*r);
  EXPECT_EQ(Minutes(r->Day(Mo), "UE"), 30);
  EXPECT_EQ(Minutes(r->Day(Mo), "99999011"), 13);
  EXPECT_EQ(Minutes(r->Day(Tu), "UE"), 0);  // nothing stays nothing
  EXPECT_EQ(Minutes(r->Day(Tu), "99999011"), 0);
  AssignedOutOfUnassigned(*r);
  EXPECT_EQ(Lines(r->Day(3), "99999004"), (Strings{"16:30-17:00"}));
  EXPECT_EQ(Lines(r->Day(4), "99999004"), (Strings{"16:00-17:00"}));
  // The total holds the rounded 30 minutes, not the 17 entered.
  EXPECT_EQ(r->Day(Mo).OvertimeTotal, 30);
}

// With Opt_72 lines on an account stay out of the unassigned overtime;
// overtime marked NoSalden is booked elsewhere all the same.
TEST_P(OvertimeValuesTest, WithOpt72OnlyNoSaldenOvertimeLeavesTheUnassigned) {
  WageType("X");
  WageType("NS", {{"Ueberstunden", true}, {"NoSalden", true}});
  for (const bool opt72 : {false, true}) {
    SCOPED_TRACE(opt72);
    GlobalOptions.Opt_72 = opt72;
    auto r = Result();
    Line(*r, Mo, "99999004", T(16, 0), T(17, 0));
    Line(*r, Mo, "X", T(16, 0), T(16, 30), 2);
    Line(*r, Tu, "99999004", T(16, 0), T(17, 0));
    Line(*r, Tu, "NS", T(16, 30), T(17, 0));
    AssignedOutOfUnassigned(*r);
    // The line on account 2 takes 16:00-16:30 out only while the option is off.
    EXPECT_EQ(Lines(r->Day(Mo), "99999004"), opt72 ? Strings{"16:00-17:00"} : Strings{"16:30-17:00"});
    EXPECT_EQ(Lines(r->Day(Tu), "99999004"), Strings{"16:00-16:30"});
  }
}

struct NightCase {
  const char* name;
  bool joinMidnight;  // Opt_08: the night shift stays one line of its day
  bool endAtMidnight;  // Opt_17
  bool holidayNext;
  std::int32_t monday;
};

TEST_P(OvertimeValuesTest, NightMinutes) {
  WageType("N", {{"Nachtstunden", true}});
  // The shift is 20:00 to 04:00 and the slot 22:00 to 06:00. As one line it gives 22:00 to 04:00,
  // 360 minutes; split at midnight, Monday keeps only 120.
  const NightCase cases[] = {
      {"one line over midnight", true, false, false, 360},
      {"the part before midnight", false, false, false, 120},
      {"next day a holiday", true, true, true, 120},
  };
  for (const NightCase& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalOptions.Opt_17 = c.endAtMidnight;
    auto r = Result();
    tTagesregeln_Werte& slot = Slot(*r, 1);
    // The first flag separates clock slots (true) from amount slots (false); for an amount slot
    // the range holds a starting amount and a maximum instead of times.
    slot.Kind.SetAll(true, true, false, false);
    slot.Range.Start = T(22, 0);
    slot.Range.End = T(6, 0);
    slot.Lohnart = "N";
    if (c.holidayNext) r->Day(Tu).CalendarKind = 0;
    Attendance(*r, Mo, T(20, 0), c.joinMidnight ? T(28, 0) : T(24, 0));
    if (!c.joinMidnight) Attendance(*r, Tu, T(0, 0), T(4, 0));
    ValueLines(*r);
    // Reads the lines of wage types marked Nachtstunden, so ValueLines has to make them first.
    NightMinutesOfDay(*r);
    EXPECT_EQ(r->Day(Mo).NightMinutes, c.monday);
    if (!c.joinMidnight) {
      // Tuesday's own slot starts at 22:00, so its attendance from 00:00 to 04:00 lies outside it.
      EXPECT_EQ(r->Day(Tu).NightMinutes, 0);
    }
  }
}

TEST_P(OvertimeValuesTest, AmountSlotsAndThresholds) {
  WageType("M");
  // 570 minutes are 90 above the start of 480. 630 minutes would be 150 above it, but the maximum
  // caps them at 120.
  for (const auto& [end, expected] : {std::pair{T(17, 30), 90}, std::pair{T(18, 30), 120}}) {
    auto r = Result();
    tTagesregeln_Werte& slot = Slot(*r, 1);
    slot.Kind.SetAll(false, true, false, false);
    slot.Range.Start = T(8, 0);  // Ab 480
    slot.Range.End = T(2, 0);    // Maximal 120
    slot.Lohnart = "M";
    Work(*r, Mo, T(7, 30), end);
    Targets(*r);
    ValueLines(*r);
    EXPECT_EQ(Minutes(r->Day(Mo), "M"), expected);
  }
  // A clock slot from a threshold the day does not reach makes no line.
  auto r = Result();
  tTagesregeln_Werte& slot = Slot(*r, 1);
  slot.Kind.SetAll(true, true, false, false);
  slot.Range.Start = T(6, 0);
  slot.Range.End = T(20, 0);
  // The slot's times cover the whole attendance, so only this threshold of 10 hours can keep the
  // line from being made.
  slot.Schwelle = T(10, 0);
  slot.AbSchwelle = true;
  slot.Lohnart = "M";
  Work(*r, Mo, T(7, 30), T(17, 0));  // 9:00
  ValueLines(*r);
  EXPECT_EQ(Minutes(r->Day(Mo), "M"), 0);
}

// A clock slot from 00:00 to 00:00 covers the whole day.
TEST_P(OvertimeValuesTest, AClockSlotFromMidnightToMidnightIsTheWholeDay) {
  WageType("W");
  auto r = Result();
  tTagesregeln_Werte& slot = Slot(*r, 1);
  slot.Kind.SetAll(true, true, false, false);
  slot.Range.Start = T(0, 0);
  slot.Range.End = T(0, 0);
  slot.Lohnart = "W";
  Work(*r, Mo, T(7, 30), T(17, 0));
  ValueLines(*r);
  // A range read as empty would give 0. All 540 minutes must count, in two lines because of the
  // break.
  EXPECT_EQ(Minutes(r->Day(Mo), "W"), 540);
  EXPECT_EQ(Lines(r->Day(Mo), "W"), (Strings{"07:30-12:00", "12:30-17:00"}));
}

TEST_P(OvertimeValuesTest, ExclusiveSlotsKeepTheLaterOnEqualValue) {
  WageType("A", {{"Wert", 100.0}});
  WageType("B", {{"Wert", 100.0}});
  auto r = Result();
  // Sets up an exclusive slot, which is what the fourth flag means. Such slots compete for the
  // same time, and the wage type's Wert decides.
  const auto exclusive = [&](std::int32_t n, const tObTime& from, const char* wt) {
    tTagesregeln_Werte& slot = Slot(*r, n);
    slot.Kind.SetAll(true, true, false, true);
    slot.Range.Start = from;
    slot.Range.End = T(24, 0);
    slot.Lohnart = wt;
  };
  exclusive(3, T(20, 0), "A");
  exclusive(4, T(0, 0), "");  // exclusive, but no wage type: no line
  // This slot spans the whole day, but it must not take any time from A or B.
  Slot(*r, 4).Kind.SetAll(true, false, false, true);
  exclusive(5, T(22, 0), "B");
  Attendance(*r, Mo, T(20, 0), T(24, 0));
  ValueLines(*r);
  // From 22:00 both slots apply with equal value, so the later slot wins and A is cut back to
  // 20:00-22:00.
  EXPECT_EQ(Lines(r->Day(Mo), "A"), (Strings{"20:00-22:00"}));
  EXPECT_EQ(Lines(r->Day(Mo), "B"), (Strings{"22:00-24:00"}));
}

TEST_P(OvertimeValuesTest, AccountSlotsUsedWhenFull) {
  WageType("M");
  auto r = Result();
  tTagesregeln_Werte& amount = Slot(*r, 1);
  amount.Kind.SetAll(false, true, false, false);
  amount.Range.Start = T(8, 0);
  amount.Lohnart = "M";
  amount.Konto = 1;
  amount.UseWennVoll = true;
  tTagesregeln_Werte& clock = Slot(*r, 2);
  clock.Kind.SetAll(true, true, false, false);
  clock.Range.Start = T(16, 0);
  clock.Range.End = T(18, 0);
  clock.Konto = 2;
  clock.UseWennVoll = true;
  r->Employee.Zeitkonto[1].PerLimO_aktiv = true;
  r->Employee.Zeitkonto[1].PerLimO = 600;
  Work(*r, Mo, T(7, 30), T(17, 30));
  Targets(*r);
  ValueLines(*r);
  // ValueLines passes over slots with UseWennVoll; they are left to ValueLinesWhenFull.
  EXPECT_EQ(Minutes(r->Day(Mo), "M"), 0);
  EXPECT_EQ(Minutes(r->Day(Mo), "99999102"), 0);
  ValueLinesWhenFull(*r);
  EXPECT_EQ(Minutes(r->Day(Mo), "M"), 0);  // the account is below its limit
  // Account 2 has no limit switched on here, and its clock slot is used at once, as the next check
  // shows.
  EXPECT_EQ(Lines(r->Day(Mo), "99999102"), (Strings{"16:00-17:30"}));
  r->Day(Mo).Accounts[1].RunningBalance = 600;
  // The account is now at its limit of 600. Of the 90 minutes above 480, from 16:00 on, 30 were
  // already accepted, so only 16:30-17:30 goes to M.
  r->Day(Mo).Accounts[1].Accepted = 30;
  ValueLinesWhenFull(*r);
  EXPECT_EQ(Lines(r->Day(Mo), "M"), (Strings{"16:30-17:30"}));
}

// TEST_P bodies do not run by themselves; the suite must be instantiated with its parameters.
KALVEX_INSTANTIATE_DB_TEST(OvertimeValuesTest);

}  // namespace
}  // namespace kalvex
