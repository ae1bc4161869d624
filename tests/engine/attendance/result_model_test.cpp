// The attendance result: building the slots and weeks, loading the rules
// of a day, the account balance and the day text, on both engines.
#include "engine/attendance/ergebnis.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "engine/attendance/day_text.h"
#include "platform/debug_check.h"
#include "tests/engine/attendance/attendance_test_db.h"
#include "tests/engine/attendance/result_fields.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;

class ResultModelTest : public testing::AttendanceDbTest {
 protected:
  // Returns the result also when Create stopped, so a test has to look at ResultCode or Stopped
  // itself where that matters.
  std::unique_ptr<tErgebnis_PZE> Build(const tMitarbeiter& m, const tObDate& from, const tObDate& to) {
    auto r = std::make_unique<tErgebnis_PZE>();
    r->Create(testing::Range(from, to), m);
    return r;
  }
};

TEST_P(ResultModelTest, CreateValidatesAndClipsTheRange) {
  // Entry on 10.6.2024 and an empty leaving date, so only the entry can clip a range.
  const tMitarbeiter open = Employee(D(10, 6, 2024), tObDate{});
  struct Case {
    const char* name;
    tObDate from, to;
    std::int32_t code;
    std::int32_t dayCount;
    tObDate clippedFrom;
  };
  // From 10.6. to 30.6. are 21 days. A range that ends before the entry is not clipped but
  // refused, and keeps its 9 days. The limit of 10000 days is inclusive: 26.10.2051 is day 10000
  // counted from 10.6.2024, and one day more stops the run with a day count of 1.
  const Case cases[] = {
      {"from after to", D(20, 6, 2024), D(19, 6, 2024), kResultFromAfterTo, 1, D(20, 6, 2024)},
      {"before the entry", D(1, 6, 2024), D(9, 6, 2024), kResultNotEmployed, 9, D(1, 6, 2024)},
      {"clipped to the entry", D(1, 6, 2024), D(30, 6, 2024), kResultOk, 21, D(10, 6, 2024)},
      {"10000 days run", D(10, 6, 2024), D(26, 10, 2051), kResultOk, 10000, D(10, 6, 2024)},
      {"10001 days stop", D(10, 6, 2024), D(27, 10, 2051), kResultTooManyDays, 1, D(10, 6, 2024)},
  };
  for (const Case& c : cases) {
    auto r = Build(open, c.from, c.to);
    EXPECT_EQ(r->ResultCode, c.code) << c.name;
    EXPECT_EQ(r->Stopped, c.code != kResultOk) << c.name;
    EXPECT_EQ(r->DayCount, c.dayCount) << c.name;
    EXPECT_EQ(r->From, c.clippedFrom) << c.name;
    // The requested start stays as the caller gave it, even where From moved to the entry.
    EXPECT_EQ(r->ReqFrom, c.from) << c.name;
  }
  // A reversed range is reduced to its first day, which is why its day count is 1.
  EXPECT_EQ(Build(open, D(20, 6, 2024), D(19, 6, 2024))->To, D(20, 6, 2024));
  // An employee without any data has no entry date and counts as not employed, with no error of a
  // different kind.
  tMitarbeiter nobody;
  EXPECT_EQ(Build(nobody, D(1, 6, 2024), D(2, 6, 2024))->ResultCode, kResultNotEmployed);
}

TEST_P(ResultModelTest, SlotsStartOnTheCalculationWeek) {
  // 3.6.2024 is a Monday: a range from Tuesday 4.6. starts its week at index 0.
  struct Case {
    // The weekday on which the calculation week ends, with Sunday as 0. A value of 0 therefore
    // means a week from Monday, and 2 a week from Wednesday.
    std::int32_t calcDOW;
    std::int32_t firstIndex;
    tObDate firstSlot;
  };
  // Index 1 is the first day of the range and the slots run back to the start of its week. With a
  // week from Wednesday, 4.6. is 1, 3.6. is 0, and so on back to 29.5. at -5.
  const Case cases[] = {{0, 0, D(3, 6, 2024)},
                        {6, -1, D(2, 6, 2024)},  // week from Sunday
                        {2, -5, D(29, 5, 2024)},  // week from Wednesday
                        {9, 0, D(3, 6, 2024)}};   // out of range counts as Monday
  for (const Case& c : cases) {
    const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{}, {{"CalcDOW", c.calcDOW}});
    auto r = Build(m, D(4, 6, 2024), D(10, 6, 2024));
    EXPECT_EQ(r->FirstIndex, c.firstIndex) << c.calcDOW;
    EXPECT_EQ(r->FirstSlotDate, c.firstSlot) << c.calcDOW;
    EXPECT_EQ(r->Day(r->FirstIndex).Date, c.firstSlot) << c.calcDOW;
    EXPECT_EQ(r->IndexOfDate(D(4, 6, 2024)), 1);
    // A date before the first slot gives the first index instead of a failure, so the returned
    // index does not prove that the date has a slot.
    EXPECT_EQ(r->IndexOfDate(D(1, 1, 2000)), r->FirstIndex);
    // Every step counts weeks from the same last weekday: the day before
    // the first slot ends a week, also for a value out of range.
    const std::uint8_t weekEnd = WeekEndWeekday(m);
    EXPECT_EQ(weekEnd, c.calcDOW <= 6 ? c.calcDOW : 0) << c.calcDOW;
    // The modulo carries Saturday over to Sunday: (6 + 1) % 7 is 0, and (2 + 1) % 7 is 3, a
    // Wednesday.
    EXPECT_EQ((weekEnd + 1) % 7, r->FirstSlotDate.GetDayOfWeek()) << c.calcDOW;
    EXPECT_EQ(WeekStartWeekday(m), r->FirstSlotDate.GetDayOfWeek()) << c.calcDOW;
  }
}

TEST_P(ResultModelTest, SlotsReachSevenDaysBeyondTheRange) {
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{}, {{"Vorbuchen", true}, {"Abteilung", 0}});
  auto r = Build(m, D(4, 6, 2024), D(10, 6, 2024));
  EXPECT_EQ(r->DayCount, 7);
  // Seven days are 1 to 7. LastIndex stops six days later at 13, and one more slot, 14, can still
  // be read. Code that walks every slot has to go to DayCount + 7, not to LastIndex.
  EXPECT_EQ(r->LastIndex, 13);
  EXPECT_EQ(r->LastSlotDate, D(16, 6, 2024));
  EXPECT_EQ(r->Day(14).Date, D(17, 6, 2024));
  EXPECT_EQ(r->Day(14).Weekday, 1);
  EXPECT_TRUE(r->Day(14).AllowBefore);
  EXPECT_FALSE(r->HasDay(15));
  EXPECT_THROW(r->Day(15), std::out_of_range);
  // Indexes 0 to 14, with the slot before the range and the one after LastIndex counted.
  EXPECT_EQ(r->SlotCount, 15);
}

TEST_P(ResultModelTest, WeeksAcrossAYearEnd) {
  const tMitarbeiter m = Employee(D(1, 1, 2020), tObDate{});
  auto r = Build(m, D(28, 12, 2020), D(10, 1, 2021));  // slots from Monday 21.12.2020
  // The range starts on a Monday, yet the slots begin a whole week earlier: the first slot is the
  // last week start before the range, not the first day itself. So index 0 exists even here.
  ASSERT_EQ(r->FirstIndex, -6);
  struct Case {
    int j, number, year;
  };
  // The weeks follow the ISO count: 2020 has a week 53, which starts on 28.12., and week 1 starts
  // on 4.1.2021. The year has two digits. The slots end on 17.1.2021 after four weeks, so week 4
  // keeps its zeros.
  for (const Case& c : {Case{0, 52, 20}, Case{1, 53, 20}, Case{2, 1, 21}, Case{3, 2, 21}, Case{4, 0, 0}}) {
    EXPECT_EQ(r->Week(c.j).WeekNumber, c.number) << c.j;
    EXPECT_EQ(r->Week(c.j).WeekYear, c.year) << c.j;
  }
  // The weeks have a fixed number of places, readable to the last one however short the range is.
  EXPECT_NO_THROW(r->Week(kWeekCount - 1));
}

TEST_P(ResultModelTest, CalendarOfTheEmployeeElseOfTheDepartment) {
  const std::int32_t abt = Insert("tbl_abt", {{"Nummer", 1}, {"DefCalID", 7}});
  // This employee has a calendar and a department with another one, so 3 instead of 7 proves that
  // the employee's own goes first.
  const tMitarbeiter own = Employee(D(1, 1, 2024), tObDate{}, {{"DefCalendar", 3}, {"Abteilung", abt}});
  const tMitarbeiter dept = Employee(D(1, 1, 2024), tObDate{}, {{"Abteilung", abt}, {"EPTaetID", 0}});
  EXPECT_EQ(Build(own, D(4, 6, 2024), D(4, 6, 2024))->Day(1).CalendarID, 3);
  auto r = Build(dept, D(4, 6, 2024), D(4, 6, 2024));
  EXPECT_EQ(r->Day(1).CalendarID, 7);
  EXPECT_EQ(r->Day(1).Department, abt);
}

TEST_P(ResultModelTest, AccountsStartFromTheEmployeesRows) {
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  // The row holds hours, the result minutes: 1.5 becomes 90, 2.0 becomes 120 and 0.25 becomes 15.
  Insert("tbl_mit_zkto", {{"MitID", m.RecNo}, {"Nummer", 2}, {"Vortrag", 1.5}, {"ZuSumme", 2.0}, {"EntSumme", 0.25}});
  auto r = Build(m, D(4, 6, 2024), D(4, 6, 2024));
  EXPECT_EQ(r->AccountCarry[2], 90);
  EXPECT_EQ(r->AccountCredits[2], 120);
  EXPECT_EQ(r->AccountDebitsStart[2], 15);
  // Without a row: zero, numbered, the employee's.
  EXPECT_EQ(r->AccountCarry[3], 0);
  EXPECT_EQ(r->Employee.Zeitkonto[3].Nummer, 3);
  EXPECT_EQ(r->Employee.Zeitkonto[3].MitID, m.RecNo);
  // The opening balance of day 1 is the carry alone. The credits of 120 and the debits of 15 are
  // not added to it.
  EXPECT_EQ(r->GetAccountBalance(2, 1), 90);
  EXPECT_EQ(r->GetAccountBalance(2, r->FirstIndex), 0);  // no day before the first slot
  // From the second day on, the opening balance is the closing balance of the day before.
  r->Day(1).Accounts[2].ClosingBalance = 30;
  EXPECT_EQ(r->GetAccountBalance(2, 2), 30);
  // A fixed value replaces what the day before left: -45 is returned although day 1 closed with
  // 30.
  r->Day(2).AccountFixed[2] = true;
  r->Day(2).AccountFixedValue[2] = -45;
  EXPECT_EQ(r->GetAccountBalance(2, 2), -45);
  // An account number outside the range gives 0 instead of reading past the arrays.
  EXPECT_EQ(r->GetAccountBalance(11, 2), 0);
}

// A second Create builds afresh: the run before leaves nothing behind, the
// result equals one built new for the second range.
TEST_P(ResultModelTest, ASecondCreateBuildsAfresh) {
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  auto r = Build(m, D(4, 6, 2024), D(4, 6, 2024));
  // Each of these changes touches a different kind of state: an account array, a total, a list, a
  // flag and a slot. One that Create forgot to clear would show below.
  r->AccountCarry[3] = 45;
  r->ExtraNetTotal = 30;
  AddWageTypeSum(r->WageTypeSums, "L1", 0, 60);
  r->CloseAtEnd = true;
  r->Day(1).NetTime = 480;
  r->Create(testing::Range(D(3, 6, 2024), D(7, 6, 2024)), m);
  EXPECT_EQ(r->DayCount, 5);
  EXPECT_EQ(r->AccountCarry[3], 0);
  EXPECT_EQ(r->ExtraNetTotal, 0);
  EXPECT_EQ(r->WageTypeSums.FindSum("L1"), nullptr);
  EXPECT_FALSE(r->CloseAtEnd);
  // 4.6.2024 was slot 1 of the first range and is slot 2 of the second, so this asks the same date
  // again.
  EXPECT_EQ(r->Day(2).NetTime, 0);
  // Covers the fields not checked one by one. A field missing from ResultFields is not covered by
  // this comparison.
  EXPECT_EQ(testing::ResultFields(*r), testing::ResultFields(*Build(m, D(3, 6, 2024), D(7, 6, 2024))));
}

// A line's text lives in its result's store: it moves with the line while
// the list shifts lines about, and a line kept past the next Create, whose
// texts go to the next lines, breaks the rule (checked in Debug builds).
TEST_P(ResultModelTest, LineTextsLiveUntilTheResultIsBuiltAgain) {
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  auto r = Build(m, D(3, 6, 2024), D(7, 6, 2024));
  // Adds a line of one hour to day 1. The key is made once the day and the range are set, and
  // before the insert, which places the line by it. The text goes through the result because the
  // line only refers to it.
  const auto line = [&](std::int32_t startHour, std::string_view text) {
    tBewertungsEintrag l;
    l.DayIndex = 1;
    l.Range.Start.SetTime(startHour, 0, 0);
    l.Range.End.SetTime(startHour + 1, 0, 0);
    l.MakeKey();
    r->SetLineText(l.Text, text);
    r->Day(1).Lines.Insert(l);
  };
  line(10, "zehn");
  line(8, "acht");  // in front: the list shifts the first line
  // The string is a temporary that is gone after this statement. The text still reads back below,
  // so the store has to hold a copy of all 300 characters.
  line(9, std::string(300, 'x'));
  tBewertungsListe& lines = r->Day(1).Lines;
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.At(0).Text, "acht");
  EXPECT_EQ(lines.At(1).Text, std::string(300, 'x'));
  EXPECT_EQ(lines.At(2).Text, "zehn");
  EXPECT_TRUE(tBewertungsEintrag{}.Text.empty());

  // A copied line takes the reference to its text along, not the characters. The next Create hands
  // the store to new lines, after which this copy's text may no longer be read. Code that keeps a
  // line longer has to copy the text itself.
  const tBewertungsEintrag kept = lines.At(0);
  r->Create(testing::Range(D(3, 6, 2024), D(7, 6, 2024)), m);
  EXPECT_EQ(r->Day(1).Lines.Count(), 0);
  line(7, "sieben");
  EXPECT_EQ(r->Day(1).Lines.At(0).Text, "sieben");
  // Without the debug checks nothing would throw, so the stale text is not read at all in such a
  // build.
  if constexpr (kDebugChecks) {
    // Within this scope a broken rule arrives as an exception that the test can catch.
    const RuleThrowScope asThrow;
    EXPECT_THROW(static_cast<void>(kept.Text.View()), RuleBroken);
  }
}

// The slots a result hands out follow the last Create: none before the
// first, fewer after a shorter range, more after a longer one.
TEST_P(ResultModelTest, SlotBoundsFollowTheLastCreate) {
  // Before the first Create even index 0 has no slot, and asking for it throws instead of
  // returning an empty day.
  tErgebnis_PZE fresh;
  EXPECT_FALSE(fresh.HasDay(0));
  EXPECT_THROW(fresh.Day(0), std::out_of_range);

  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  auto r = Build(m, D(3, 6, 2024), D(30, 6, 2024));
  struct Range {
    tObDate from, to;
  };
  // The first result has 28 days, then come 2 and 31, so the same object shrinks and grows. For
  // 4.6. to 5.6. the slots are 0 to 9, for May 2024 they are -1 to 38.
  for (const Range& range : {Range{D(4, 6, 2024), D(5, 6, 2024)}, Range{D(1, 5, 2024), D(31, 5, 2024)}}) {
    r->Create(testing::Range(range.from, range.to), m);
    const std::int32_t last = r->DayCount + 7;
    EXPECT_TRUE(r->HasDay(r->FirstIndex));
    EXPECT_TRUE(r->HasDay(last));
    EXPECT_FALSE(r->HasDay(r->FirstIndex - 1));
    EXPECT_FALSE(r->HasDay(last + 1));
    // The extreme indexes guard the bounds check itself: subtracting a negative first index from
    // the largest value would overflow a signed integer.
    EXPECT_FALSE(r->HasDay(std::numeric_limits<std::int32_t>::min()));
    EXPECT_FALSE(r->HasDay(std::numeric_limits<std::int32_t>::max()));
    EXPECT_THROW(r->Day(r->FirstIndex - 1), std::out_of_range);
    EXPECT_THROW(r->Day(last + 1), std::out_of_range);
  }
}

TEST_P(ResultModelTest, DayRuleLoads) {
  DayRule(5, T(8, 0), T(16, 0));
  DayRule(6, T(6, 0), T(14, 0));
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  auto r = Build(m, D(4, 6, 2024), D(10, 6, 2024));
  r->Day(1).DayRuleNumber = 5;
  r->Day(2).DayRuleNumber = 5;
  r->Day(3).DayRuleNumber = 77;  // unknown
  EXPECT_EQ(r->LoadDayRule(1), RuleLoad::Loaded);
  EXPECT_EQ(r->CurDayRule().Nummer, 5);
  // The same rule again: no read, "already current".
  Exec("DELETE FROM tbl_tagprofil");
  // The return value tells whether a rule was loaded, so false here means that the current one
  // already fits, not that something failed.
  EXPECT_FALSE(r->GetDayRule(2));
  EXPECT_EQ(r->LoadDayRule(2), RuleLoad::AlreadyCurrent);
  // Forgetting the current number forces a new lookup. It succeeds although the table is now
  // empty, so the rule comes from those the result has kept.
  r->SetCurDayRuleNumber(-1);
  EXPECT_EQ(r->LoadDayRule(2), RuleLoad::Loaded);
  EXPECT_EQ(r->LoadDayRule(3), RuleLoad::Failed);
  EXPECT_EQ(r->Day(3).DayError, kErrorNoDayRule);
  // A failed load leaves an empty rule with number 0 behind. The rule of the day before does not
  // stay in place and cannot be applied by mistake.
  EXPECT_EQ(r->CurDayRule().Nummer, 0);
  EXPECT_EQ(r->LoadDayRule(4), RuleLoad::Failed);  // no rule at all
  EXPECT_EQ(r->Day(4).DayError, kErrorNoDayRule);
  EXPECT_EQ(r->LoadDayRule(r->LastIndex + 1), RuleLoad::Failed);
  // The first error stays.
  r->SetDayError(r->Day(3), 31);
  EXPECT_EQ(r->Day(3).DayError, kErrorNoDayRule);
}

TEST_P(ResultModelTest, DeploymentDaysPreferTheirDerivedRule) {
  DayRule(5, T(8, 0), T(16, 0));
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  auto r = Build(m, D(4, 6, 2024), D(10, 6, 2024));
  auto derived = std::make_unique<tTagesregeln>();
  derived->Nummer = 990000;  // plans nothing
  // The derived rule exists only in the result's list, which takes ownership, and not in the
  // database. Loading it by number therefore has to search that list.
  r->DayRules.InsertRecord(std::move(derived));
  struct Case {
    const char* name;
    bool opt49, opt50;
    std::int32_t reason, sickness;
    std::int32_t derivedRule;
    RuleLoad load;
    std::int32_t rule;
    std::uint8_t error;
  };
  // The derived rule wins unless an option says otherwise. Opt_49 prefers base rule 5 on a day
  // with an absence, Opt_50 does so on a sick day whose derived rule plans nothing. In the last
  // case base rule 5 is there but does not stand in for the missing derived rule, since no option
  // asks for it.
  const Case cases[] = {
      {"derived rule", false, false, -1, -1, 990000, RuleLoad::Loaded, 990000, 0},
      {"absence without Opt_49", false, false, 3, -1, 990000, RuleLoad::Loaded, 990000, 0},
      {"absence with Opt_49 takes the base rule", true, false, 3, -1, 990000, RuleLoad::Loaded, 5, 0},
      {"sick with Opt_50 and an empty derived rule", false, true, -1, 2, 990000, RuleLoad::Loaded, 5, 0},
      {"sick with Opt_50 and no base rule", false, true, -1, 2, 990000, RuleLoad::Failed, 0, 14},
      {"no derived rule", false, false, -1, -1, 0, RuleLoad::Failed, 0, 14},
  };
  // Each case takes a day of its own, because an error once set on a day would stay for the next
  // case.
  std::int32_t index = 1;
  for (const Case& c : cases) {
    GlobalOptions.Opt_49 = c.opt49;
    GlobalOptions.Opt_50 = c.opt50;
    tErgebnis_Tag& day = r->Day(index);
    day.RuleKind = kRuleDeployment;
    day.ReasonNumber = c.reason;
    day.ReasonNumber2 = c.sickness;
    day.DerivedRuleNumber = c.derivedRule;
    // The base rule depends on the name of the case: one that contains "no base" gets 0, the
    // others 5. Renaming a case can therefore change what it tests.
    day.DayRuleNumber = std::string(c.name).find("no base") == std::string::npos ? 5 : 0;
    // Several cases in a row end with the same rule. Without this reset the second would answer
    // AlreadyCurrent instead of Loaded.
    r->SetCurDayRuleNumber(-1);
    EXPECT_EQ(r->LoadDayRule(index), c.load) << c.name;
    EXPECT_EQ(r->CurDayRule().Nummer, c.rule) << c.name;
    EXPECT_EQ(day.DayError, c.error) << c.name;
    ++index;
  }
  // With Opt_49, a reason and no base rule the day has no rule, but no error.
  GlobalOptions.Opt_49 = true;
  // Index 0 was not used by the cases above and so carries no error yet. The absence is set
  // through AbsenceReason here, not through ReasonNumber.
  tErgebnis_Tag& day = r->Day(0);
  day.RuleKind = kRuleDeployment;
  day.AbsenceReason = 4;
  EXPECT_EQ(r->LoadDayRule(0), RuleLoad::Failed);
  EXPECT_EQ(day.DayError, 0);
}

TEST_P(ResultModelTest, WeekRuleAndShiftPlanLoads) {
  const std::int32_t d5 = DayRule(5, T(8, 0), T(16, 0));
  // The seven places start with Sunday, so the zeros leave the weekend without a rule. The places
  // take what DayRule returned, while the loaded week rule shows the number 5.
  WeekRule(20, {0, d5, d5, d5, d5, d5, 0});
  const std::int32_t plan = ShiftPlan(30);
  PlanWeek(plan, 1, {0, d5, d5, d5, d5, d5, 0});
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  auto r = Build(m, D(4, 6, 2024), D(10, 6, 2024));
  tErgebnis_Tag& week = r->Day(1);
  week.RuleKind = kRuleWeekRule;
  week.RuleNumber = 20;
  EXPECT_EQ(r->LoadWeekRuleOfDay(1), RuleLoad::Loaded);
  EXPECT_EQ(r->CurWeekRule.Tagesregeln[1], 5);
  EXPECT_EQ(r->LoadWeekRuleOfDay(1), RuleLoad::AlreadyCurrent);
  // As with day rules, false means that week rule 20 is already the current one. Changing the
  // current number to -1 makes the same call load again.
  EXPECT_FALSE(r->LoadWeekRule(20));
  r->CurWeekRule.Nummer = -1;
  EXPECT_TRUE(r->LoadWeekRule(20));

  tErgebnis_Tag& deploy = r->Day(2);
  deploy.RuleKind = kRuleDeployment;
  // A deployment day names its week rule in a field of its own and not in RuleNumber. No rule 21
  // was inserted, so the load fails, marks the day and empties the current week rule.
  deploy.DeployWeekRule = 21;
  EXPECT_EQ(r->LoadWeekRuleOfDay(2), RuleLoad::Failed);
  EXPECT_EQ(deploy.DayError, kErrorNoWeekRule);
  EXPECT_EQ(r->CurWeekRule.Nummer, 0);

  tErgebnis_Tag& planDay = r->Day(3);
  planDay.RuleKind = kRuleShiftPlan;
  planDay.RuleNumber = 30;
  EXPECT_EQ(r->LoadShiftPlanOfDay(3), RuleLoad::Loaded);
  // The plan was given one week above, and loading it brings that week along.
  EXPECT_EQ(r->CurShiftPlan.CountWochen(), 1);
  EXPECT_EQ(r->LoadShiftPlanOfDay(3), RuleLoad::AlreadyCurrent);
  r->Day(4).RuleKind = kRuleShiftPlan;
  r->Day(4).RuleNumber = 31;
  EXPECT_EQ(r->LoadShiftPlanOfDay(4), RuleLoad::Failed);
  EXPECT_EQ(r->Day(4).DayError, kErrorNoShiftPlan);
  EXPECT_EQ(r->CurShiftPlan.Nummer, 0);
  // An unset number on a shift plan day is an error just like an unknown one.
  r->Day(5).RuleKind = kRuleShiftPlan;  // number 0
  EXPECT_EQ(r->LoadShiftPlanOfDay(5), RuleLoad::Failed);
  EXPECT_EQ(r->Day(5).DayError, kErrorNoShiftPlan);
  // Other kinds have no week rule and no plan, and no error either.
  EXPECT_EQ(r->LoadWeekRuleOfDay(6), RuleLoad::Failed);
  EXPECT_EQ(r->Day(6).DayError, 0);
}

TEST_P(ResultModelTest, SlotAppliesByCalendar) {
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  auto r = Build(m, D(4, 6, 2024), D(10, 6, 2024));
  tKindOfTime normal, holiday, both;
  normal.SetNormal(true);
  holiday.SetFeier(true);
  both.SetNormal(true).SetFeier(true);
  // Day 1 has no calendar entry, day 2 is a holiday of level 2, and day 3 has kind 0, the legal
  // holiday, with level 1.
  r->Day(1).CalendarKind = -1;
  r->Day(2).CalendarKind = 1;
  r->Day(2).HolidayLevel = 2;
  r->Day(3).CalendarKind = 0;
  r->Day(3).HolidayLevel = 1;
  EXPECT_TRUE(r->SlotApplies(normal, 1, 0, false));
  EXPECT_FALSE(r->SlotApplies(holiday, 1, 0, false));
  // A time that is both normal and holiday applies on the holiday even with level 0, where a
  // purely normal one does not.
  EXPECT_TRUE(r->SlotApplies(both, 2, 0, false));
  EXPECT_FALSE(r->SlotApplies(normal, 2, 0, false));
  // On this holiday the level has to match: 2 applies, 1 does not.
  EXPECT_TRUE(r->SlotApplies(holiday, 2, 2, false));
  EXPECT_FALSE(r->SlotApplies(holiday, 2, 1, false));
  EXPECT_TRUE(r->SlotApplies(holiday, 3, 0, false));  // level 0 on a legal holiday
  // With Opt_17 a slot reaching into the next day asks that day.
  EXPECT_TRUE(r->SlotApplies(normal, 1, 0, true));
  // The same question about day 1 now gives the opposite answer, because day 2 is asked and is a
  // holiday. A slot that stays within day 1 is not affected.
  GlobalOptions.Opt_17 = true;
  EXPECT_FALSE(r->SlotApplies(normal, 1, 0, true));
  EXPECT_TRUE(r->SlotApplies(normal, 1, 0, false));
  double hours = 1.0;
  // Takes seconds and ignores their sign: 5400 seconds are 1.5 hours. The larger value stays, so
  // 1.0 is replaced and not added to.
  tErgebnis_PZE::RaiseMaxHours(hours, -5400);
  EXPECT_DOUBLE_EQ(hours, 1.5);
}

TEST_P(ResultModelTest, DayText) {
  Insert("tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}});
  Insert("tbl_stamm_fehlgr", {{"Nummer", 2}, {"Bezeichnung", "Krank"}});
  // The entry covers 5.6.2024 only, as kind 1 in calendar 4, the employee's own calendar.
  Insert("tbl_bkal_entry", {{"KalID", 4},
                            {"Art", 1},
                            {"Von", testing::DateTimeValue(5, 6, 2024)},
                            {"Bis", testing::DateTimeValue(5, 6, 2024, 23, 59)},
                            {"Bezeichnung", "Pfingsten"}});
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{}, {{"DefCalendar", 4}});
  auto r = Build(m, D(4, 6, 2024), D(10, 6, 2024));
  // Core violations are shown from half an hour on. Frame violations have a filter of one hour but
  // stay hidden until a case switches them on.
  GlobalSettings.JourShowCoreVio = true;
  GlobalSettings.JourCoreVioFilter = 0.5;
  GlobalSettings.JourFrameVioFilter = 1.0;
  struct Case {
    const char* name;
    std::function<void(tErgebnis_Tag&)> set;
    const char* text;
  };
  // The cases fix which text wins. A holiday goes before an absence, but kind 8 does not, and
  // sickness goes before the other reason. A weekend hides a vacation unless the day has vacation
  // pay. A filter value itself still counts as reached: 0.5 is shown, 0.49 is not.
  const Case cases[] = {
      {"weekend", [](tErgebnis_Tag& d) { d.Weekend = true; }, "Wochenende"},
      {"weekend with vacation, no pay", [](tErgebnis_Tag& d) { d.Weekend = true, d.ReasonNumber = 1; }, "Wochenende"},
      {"weekend with vacation pay",
       [](tErgebnis_Tag& d) { d.Weekend = true, d.ReasonNumber = 1, d.VacationPay = 480; }, "Urlaub"},
      {"half a day", [](tErgebnis_Tag& d) { d.ReasonNumber = 1, d.HalfDay = true; }, "½ Urlaub"},
      {"holiday", [](tErgebnis_Tag& d) { d.CalendarKind = 1; }, "Pfingsten"},
      {"holiday over an absence", [](tErgebnis_Tag& d) { d.ReasonNumber = 1, d.CalendarKind = 1; }, "Pfingsten"},
      {"own target under an absence", [](tErgebnis_Tag& d) { d.ReasonNumber = 1, d.CalendarKind = 8; }, "Urlaub"},
      {"kind text without entry", [](tErgebnis_Tag& d) { d.CalendarKind = 8, d.Date = D(6, 6, 2024); },
       "Abweichende Sollzeit"},
      {"sickness", [](tErgebnis_Tag& d) { d.ReasonNumber = 1, d.ReasonNumber2 = 2; }, "Krank"},
      {"core violation at its filter", [](tErgebnis_Tag& d) { d.CoreViolation = true, d.CoreViolationHours = 0.5; },
       "Kernzeitverletzung"},
      {"core violation below its filter",
       [](tErgebnis_Tag& d) { d.CoreViolation = true, d.CoreViolationHours = 0.49; }, ""},
      {"frame violation not shown", [](tErgebnis_Tag& d) { d.FrameViolation = true, d.FrameViolationHours = 9; }, ""},
      {"frame violation shown at its filter",
       [](tErgebnis_Tag& d) {
         // Changes a global setting and not the day. The loop switches it off again before each
         // case.
         GlobalSettings.JourShowFrameVio = true;
         d.FrameViolation = true, d.FrameViolationHours = 1.0;
       },
       "Rahmenzeitverletzung"},
      {"automatic compensation", [](tErgebnis_Tag& d) { d.AutoCompensation = true; }, "Autom. Ausgleich"},
      {"planned times", [](tErgebnis_Tag& d) { d.PlannedTimesMark = true; }, "Geplante Einsatzzeiten"},
  };
  for (const Case& c : cases) {
    tErgebnis_Tag& day = r->Day(2);  // 5.6.2024
    // All cases share one slot, so what an earlier case set has to be undone here. A new case that
    // sets another field needs a reset for it as well.
    day.Weekend = day.HalfDay = day.CoreViolation = day.FrameViolation = false;
    day.AutoCompensation = day.PlannedTimesMark = false;
    // None is -1 and not 0, since 0 is a calendar kind of its own.
    day.ReasonNumber = day.ReasonNumber2 = day.CalendarKind = -1;
    day.VacationPay = 0;
    // One case moves the day to 6.6., where the calendar has no entry, to get the general text of
    // the kind. The others need the date of the entry.
    day.Date = D(5, 6, 2024);
    GlobalSettings.JourShowFrameVio = false;
    c.set(day);
    EXPECT_EQ(DayText(day), c.text) << c.name;
  }
}

TEST(DayErrorText, CodesAndTheirTexts) {
  // No error gives an empty text and not the one for unknown codes. The codes 9 and 34, next to
  // the known 10 and 33, give the unknown text.
  EXPECT_EQ(DayErrorText(0), "");
  EXPECT_EQ(DayErrorText(10), "Kommen-Buchung fehlt");
  EXPECT_EQ(DayErrorText(24), "Anwesenheit <> Einsatzplanung");
  EXPECT_EQ(DayErrorText(25), "mehrere Abwesenheitsgründe");
  EXPECT_EQ(DayErrorText(33), "Gehtgrundlänge nicht plausibel");
  EXPECT_EQ(DayErrorText(9), "<unbekannt>");
  EXPECT_EQ(DayErrorText(34), "<unbekannt>");
}

TEST(Boundaries, RoundElementAcrossMidnight) {
  tObRound minute;
  // Rounds to whole minutes, upwards from 30 seconds on: 12:00:40 becomes 12:01, while 23:59:10
  // goes down to 23:59.
  minute.Step = T(0, 1);
  minute.Threshold = T(0, 0, 30);
  struct Case {
    tObTime time;
    std::int8_t offset;
    tObTime rounded;
    std::int8_t newOffset;
  };
  // Rounding 23:59:45 up gives midnight, which is stored as 0:00 of the next day, and 24:00 is
  // treated alike. An element already on the next day keeps offset 1, so the offset does not grow
  // to 2.
  const Case cases[] = {{T(23, 59, 45), 0, T(0, 0), 1}, {T(24, 0), 0, T(0, 0), 1}, {T(23, 59, 45), 1, T(0, 0), 1},
                        {T(12, 0, 40), 0, T(12, 1), 0}, {T(23, 59, 10), 0, T(23, 59), 0}};
  for (const Case& c : cases) {
    TZeitAbschnittElement e;
    e.Time = c.time;
    e.IsSet = true;
    e.DayOffset = c.offset;
    RoundElement(e, minute);
    EXPECT_EQ(e.Time, c.rounded);
    EXPECT_EQ(e.DayOffset, c.newOffset);
  }
  TZeitAbschnittElement e;
  // An element that is not set counts as 0 minutes, whatever its time.
  EXPECT_EQ(ElementMinutes(e), 0);
  e.IsSet = true;
  e.Time = T(1, 0, 30);
  e.DayOffset = 1;
  // The half minute of 1:00:30 rounds up to 61, and each day of offset adds or takes away 1440. An
  // element of the day before is therefore negative: 61 - 1440 is -1379.
  EXPECT_EQ(ElementMinutes(e), 1440 + 61);
  e.DayOffset = -1;
  EXPECT_EQ(ElementMinutes(e), 61 - 1440);
}

// Runs the TEST_P cases once for each parameter given here. The two plain TEST cases above use no
// database and run once.
KALVEX_INSTANTIATE_DB_TEST(ResultModelTest);

}  // namespace
}  // namespace kalvex
