// Week sums, first and last times, day, section and line texts and the day
// wage-type list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/attendance/day_finish.h"
#include "model/master/mitarbeiter_table.h"
#include "tests/engine/attendance/evaluation_week.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;

// Monday 3.6.2024 is index 1; with the week from Monday to Sunday the
// slots start on Monday 27.5. (index -6).
using testing::Mo, testing::Tu, testing::We, testing::Sa, testing::Su;

// Checks the steps that finish a run's days by calling each one directly on a result built in
// memory. Result() supplies the run's days and weeks, the helpers here and the base's Line() put
// values, sections and lines on chosen days, and then one step runs and its output is read back
// from the same result. Day indices carry the meaning: 1 is the first day of the range, and 0 and
// below are slots before it, which some steps count and others must leave alone.
class DayFinishTest : public testing::EvaluationWeekTest {
 protected:
  // The five account values are n to 5n, so a sum that mixes up two fields shows at once. The 99s
  // fill fields that must not reach the week.
  static void Values(tErgebnis_Tag& day, std::int32_t n) {
    day.GrossMinutes = n;
    day.BreakMinutes = n;
    day.NetTime = n;
    day.Target = n;
    day.Balance = n;
    day.OvertimeTotal = n;
    day.NightMinutes = n;
    day.VacationPay = n;
    day.Accounts[3] = tKontoTag{n, 2 * n, 3 * n, 4 * n, 5 * n, 99, 99, 99, 99, 99};
    day.AccountTotals = tKontoTagSumme{n, 2 * n, 3 * n, 4 * n, 5 * n, 99};
  }
  // Returns the stored section, so a test can change one detail after the insert. Such a change
  // does not pass through MakeKey again, so the section keeps the key of the times given here.
  static TZeitAbschnitt& Section(tErgebnis_Tag& day, const tObTime& from, std::int8_t fromOffset, const tObTime& to,
                                 std::int8_t toOffset) {
    TZeitAbschnitt s;
    s.Start.IsSet = s.End.IsSet = true;
    s.Start.Kind = 'K';
    s.End.Kind = 'G';
    s.Start.Time = from;
    s.Start.DayOffset = fromOffset;
    s.End.Time = to;
    s.End.DayOffset = toOffset;
    // The originals start equal to the section's times, so a test that sets one original time
    // leaves the other one matching.
    s.StartOriginal = s.Start;
    s.EndOriginal = s.End;
    s.MakeKey();
    return day.Sections.At(day.Sections.Insert(s));
  }
  // A TDateTime counts in days, so minutes are divided by 1440: one day, 6 hours and 3 minutes
  // after the date is date + 1 + 363/1440.
  static TDateTime At(const tObDate& date, std::int32_t days, std::int32_t hour, std::int32_t minute) {
    return date.GetDateTime() + days + (hour * 60 + minute) / 1440.0;
  }
};

// ---- week sums ----

TEST_P(DayFinishTest, DaysGoIntoTheWeekThatEndsOnTheirCalculationWeekday) {
  auto r = Result();
  r->Week(2).Target = 2400;  // the weekly target of the weekly steps
  Values(r->Day(0), 1);    // Sunday 2.6.: the end of the first week
  Values(r->Day(Mo), 10);  // Monday 3.6.: the second week starts
  // Each day gets its own power of ten, so a sum tells which days went into it: 110 is Monday plus
  // Sunday 9.6., and 1000 is Monday 10.6. alone in week 3.
  Values(r->Day(Su), 100);
  Values(r->Day(Su + 1), 1000);
  WeekSums(*r);
  const tErgebnis_Woche& first = r->Week(1);
  EXPECT_EQ(first.GrossMinutes, 1);
  const tErgebnis_Woche& second = r->Week(2);
  EXPECT_EQ(second.GrossMinutes, 110);
  EXPECT_EQ(second.BreakMinutes, 110);
  EXPECT_EQ(second.NetTime, 110);
  // The sums are added to what the week already holds: 2400 + 10 + 100. Overwriting the target
  // would give 110.
  EXPECT_EQ(second.Target, 2510);
  EXPECT_EQ(second.Balance, 110);
  EXPECT_EQ(second.BalanceTotal, 110);
  EXPECT_EQ(second.OvertimeTotal, 110);
  EXPECT_EQ(second.NightMinutes, 110);
  EXPECT_EQ(second.VacationPay, 110);
  const tKontoTagSumme& account = second.Accounts[3];
  EXPECT_EQ(account.Posted, 110);
  EXPECT_EQ(account.Credits, 220);
  EXPECT_EQ(account.Debits, 330);
  EXPECT_EQ(account.Prefiltered, 440);
  EXPECT_EQ(account.NetChange, 550);
  EXPECT_EQ(account.PeriodAmount, 0);  // only the first five values
  EXPECT_EQ(second.AccountTotals.NetChange, 550);
  EXPECT_EQ(second.Accounts[1].Posted, 0);
  EXPECT_EQ(r->Week(3).GrossMinutes, 1000);
}

TEST_P(DayFinishTest, AWeekEndingOnTuesdayEndsAfterTuesday) {
  Exec("UPDATE tbl_mit SET CalcDOW = 2 WHERE RecNo = " + std::to_string(mit_));
  auto r = Result();
  // The slots now start on a Wednesday, so week 1 covers the indices -4 to 2 and Wednesday 5.6.,
  // index 3, opens week 2.
  ASSERT_EQ(r->FirstIndex, -4);  // from Wednesday 29.5.
  Values(r->Day(Tu), 1);
  Values(r->Day(We), 10);
  WeekSums(*r);
  EXPECT_EQ(r->Week(1).GrossMinutes, 1);
  EXPECT_EQ(r->Week(2).GrossMinutes, 10);
}

TEST_P(DayFinishTest, TheLongestRangeStopsAtTheLastWeekObject) {
  tMitarbeiter m;
  ReadMitarbeiter(m, mit_);
  tObDate to;
  // Both ends count, so 9999 days after the first makes 10000 days.
  to.SetDateTime(D(3, 6, 2024).GetDateTime() + 9999);
  tErgebnis_PZE r;
  r.Create(testing::Range(D(3, 6, 2024), to), m);
  ASSERT_EQ(r.DayCount, 10000);
  ASSERT_EQ(r.FirstIndex, -6);
  // 10013 slots: the last three would make a week 1431.
  const std::int32_t lastInWeeks = r.FirstIndex + 1430 * 7 - 1;
  // This index is -6 + 10010 - 1 = 10003, the last day of week 1430. The last slot is 10006 and
  // belongs to no week.
  r.Day(lastInWeeks).GrossMinutes = 7;
  r.Day(r.LastIndex).GrossMinutes = 1;
  // The value on the last slot has to be passed over without asking for a week that does not
  // exist.
  ASSERT_NO_THROW(WeekSums(r));
  EXPECT_EQ(r.Week(1430).GrossMinutes, 7);
}

// ---- first and last times ----

TEST_P(DayFinishTest, FirstAndLastTimesCountTheirDayOffsets) {
  auto r = Result();
  tErgebnis_Tag& mo = r->Day(Mo);
  Section(mo, T(6, 0), 0, T(12, 0), 0).StartOriginal.Time = T(5, 58);
  // By time of day alone, the 12:00 of the first section would be the later end. The offset of 1
  // makes 06:00 the next morning win.
  Section(mo, T(22, 0), 0, T(6, 0), 1).EndOriginal.Time = T(6, 3);
  tErgebnis_Tag& tu = r->Day(Tu);
  TZeitAbschnitt& open = Section(tu, T(22, 0), -1, T(0, 0), 0);
  // With neither end set, the day has no last end and both values stay 0, while its start still
  // counts from the evening before.
  open.End.IsSet = false;
  open.EndOriginal.IsSet = false;
  FirstAndLastTimes(*r);
  EXPECT_DOUBLE_EQ(mo.FirstStart, At(mo.Date, 0, 6, 0));
  EXPECT_DOUBLE_EQ(mo.FirstStartOriginal, At(mo.Date, 0, 5, 58));
  EXPECT_DOUBLE_EQ(mo.LastEnd, At(mo.Date, 1, 6, 0));
  EXPECT_DOUBLE_EQ(mo.LastEndOriginal, At(mo.Date, 1, 6, 3));
  EXPECT_DOUBLE_EQ(tu.FirstStart, At(tu.Date, -1, 22, 0));
  EXPECT_EQ(tu.LastEnd, 0);
  EXPECT_EQ(tu.LastEndOriginal, 0);
}

// ---- texts ----

TEST_P(DayFinishTest, DayTextsForTheRange) {
  auto r = Result();
  r->Day(0).Weekend = true;
  r->Day(Sa).Weekend = true;
  DayTexts(*r);
  EXPECT_EQ(r->Day(Sa).Text, "Wochenende");
  // Sunday 2.6. is a weekend day too, but it lies before the range and gets no text.
  EXPECT_EQ(r->Day(0).Text, "");
}

TEST_P(DayFinishTest, SectionAndLineTexts) {
  Insert("tbl_stamm_zkto", {{"Nummer", 2}, {"Bezeichnung", "Gleitzeit"}});
  Insert("tbl_stamm_gehtgr", {{"Nummer", 5}, {"Bezeichnung", "Arztbesuch"}});
  // A reason numbered 0 exists on purpose: a section wrongly looked up under 0 would show "Privat"
  // instead of an empty text.
  Insert("tbl_stamm_gehtgr", {{"Nummer", 0}, {"Bezeichnung", "Privat"}});
  WageType("4711");
  auto r = Result();
  tErgebnis_Tag& mo = r->Day(Mo);
  Section(mo, T(10, 0), 0, T(11, 0), 0).Start.Kind = 5;
  Section(mo, T(12, 0), 0, T(13, 0), 0);
  Section(mo, T(0, 0), 0, T(7, 0), 0).Start.IsSet = false;  // a go without its come
  Line(*r, Mo, "4711", T(8, 0), T(9, 0), 2);
  // The factor is in percent, so 150 appears as 1,50 in the text.
  r->Day(Mo).Lines.At(0).AccountFactor = 150;
  Line(*r, Mo, "4711", T(13, 0), T(14, 0), 2);  // account factor 0: as it is
  Line(*r, Mo, "4711", T(14, 0), T(15, 0));
  Line(*r, Mo, "99999000", T(15, 0), T(16, 0));
  Line(*r, 0, "4711", T(8, 0), T(9, 0), 2);
  r->Day(0).Lines.At(0).AccountFactor = 150;
  SectionAndLineTexts(*r);

  std::vector<std::string> sections;
  for (const TZeitAbschnitt& s : mo.Sections) sections.push_back(s.Text);
  // The sections come in order of their start, not of insertion: 00:00, 10:00, 12:00. Only the one
  // whose start kind is the number 5 gets that reason's name.
  EXPECT_EQ(sections, (std::vector<std::string>{"", "Arztbesuch", ""}));
  const auto& lines = mo.Lines;
  ASSERT_EQ(lines.Count(), 4);
  EXPECT_EQ(lines.At(0).Text, "Gleitzeit (+) * Faktor 1,50 (LA 4711)");
  // The wage type has moved into the text, so the field itself is emptied. Lines left as they are
  // keep theirs.
  EXPECT_TRUE(lines.At(0).WageType.empty());
  EXPECT_EQ(lines.At(1).Text, "");
  EXPECT_EQ(lines.At(1).WageType, "4711");
  EXPECT_EQ(lines.At(2).Text, "");
  EXPECT_EQ(lines.At(2).WageType, "4711");
  EXPECT_EQ(lines.At(3).Text, "Anwesenheit (bewertet)");
  EXPECT_EQ(r->Day(0).Lines.At(0).WageType, "4711");  // before the range
}

// ---- day wage-type list ----

TEST_P(DayFinishTest, AttendanceLinesFillTheDayWageTypeList) {
  WageType("4711");
  auto r = Result();
  Line(*r, Mo, "99999000", T(8, 0), T(12, 0));
  r->Day(Mo).Lines.At(0).AccountFactor = 150;
  Line(*r, Mo, "99999000", T(12, 30), T(16, 30));
  // A factor is split into its whole part and its hundredths: 12.5 becomes 12 and 50, and 150
  // becomes 150 and 0.
  r->Day(Mo).Lines.At(1).AccountFactor = 12.5;
  Line(*r, Mo, "4711", T(16, 30), T(17, 0));
  Line(*r, Tu, "99999000", T(22, 0), T(6, 0));
  Line(*r, 0, "99999000", T(8, 0), T(9, 0));
  FillDayWageTypes(*r);  // no list asked for: nothing to fill
  EXPECT_EQ(r->DayWageTypes, nullptr);

  r->DayWageTypes = std::make_unique<tLA_Tagesliste>();
  FillDayWageTypes(*r);
  const tLA_Tagesliste& list = *r->DayWageTypes;
  // Of the five lines, the one of wage type 4711 and the one on the day before the range are left
  // out.
  ASSERT_EQ(list.Count(), 3);
  std::vector<std::string> entries;
  for (const tLA_TagEintrag& e : list) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d. %02d:%02d-%02d:%02d %d/%d", e.Date.Day, e.Date.Month,
                  e.Time1.Hour, e.Time1.Minute, e.Time2.Hour, e.Time2.Minute, e.Value1, e.Value2);
    entries.emplace_back(buffer);
  }
  // Sorting the texts keeps the check independent of the order in the list.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"03.06. 08:00-12:00 150/0", "03.06. 12:30-16:30 12/50",
                                               "04.06. 22:00-06:00 0/0"}));
}

// Value-parameterized tests run only once their suite is instantiated, so this line has to stay
// with the fixture.
KALVEX_INSTANTIATE_DB_TEST(DayFinishTest);

}  // namespace
}  // namespace kalvex
