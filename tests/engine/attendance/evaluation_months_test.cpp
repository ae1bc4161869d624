// Whole months through the evaluation run with Runwatch's flags (but
// OffenBisJetzt off), for three kinds of employee: day shift, three shifts
// with nights, part-time with a flexitime account. The expected values are
// worked out by hand in the comments; each day is checked for net time,
// target, balance and night minutes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "engine/attendance/evaluation_run.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/mitprofil.h"
#include "tests/engine/attendance/evaluation_run_fixture.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;

// What a day shows after the run.
struct DayValues {
  std::int32_t net = 0, target = 0, balance = 0, night = 0;
  friend bool operator==(const DayValues&, const DayValues&) = default;
};

std::ostream& operator<<(std::ostream& os, const DayValues& v) {
  return os << "net " << v.net << ", target " << v.target << ", balance " << v.balance << ", night " << v.night;
}

// Days of the month not listed are expected all 0; no day of these clean
// months has a day code.
void ExpectDays(const tErgebnis_PZE& r, const std::map<int, DayValues>& expected) {
  for (std::int32_t i = 1; i <= r.DayCount; ++i) {
    const tErgebnis_Tag& day = r.Day(i);
    const auto it = expected.find(day.Date.Day);
    const DayValues want = it == expected.end() ? DayValues{} : it->second;
    const DayValues got{day.NetTime, day.Target, day.Balance, day.NightMinutes};
    EXPECT_EQ(got, want) << day.Date.GetDateStr();
    EXPECT_EQ(day.DayError, 0) << day.Date.GetDateStr();
  }
}

// The minutes of the run's wage-type sums by wage type.
std::map<std::string, std::int32_t> Sums(const tErgebnis_PZE& r) {
  std::map<std::string, std::int32_t> sums;
  for (const tLASummenEintrag* sum : r.WageTypeSums) sums[sum->WageType] += sum->Minutes;
  return sums;
}

class EvaluationMonthsTest : public testing::EvaluationRunTest {};

// Day shift, May 2024 (starts on a Wednesday). No options: holidays,
// vacation and sickness are paid as wage types and neither owe target nor
// credit net time.
//
// Day rule 1: 07:00-15:30 with the fixed break 12:00-12:30, target
// 510 - 30 = 480; come rounded up to the quarter hour (threshold 1 s), go
// down to it (threshold 15 min). Day rule 2 free. Week rule 1: Monday to
// Friday rule 1. Calendar 1: Wednesday 1.5. a holiday of level 1 (hours
// "F1"). Vacation (reason 1, hours "U1") Monday 13.5. to Friday 17.5.,
// sickness (reason 2, hours "K1") Monday 27.5. and Tuesday 28.5.
class DayShiftMonth : public EvaluationMonthsTest {
 protected:
  void SetUp() override {
    EvaluationMonthsTest::SetUp();
    if (IsSkipped()) return;
    Insert("tbl_stamm_fstufe", {{"Nummer", 1}, {"LfzLAStd", WageType("F1")}});
    const std::int32_t vacation = Insert("tbl_stamm_fehlgr", {{"Nummer", 1},
                                                              {"Bezeichnung", "Urlaub"},
                                                              {"Art", 0},
                                                              {"Lfz", true},
                                                              {"InStunden", true},
                                                              {"StundenLA", WageType("U1")}});
    const std::int32_t sickness = Insert("tbl_stamm_fehlgr", {{"Nummer", 2},
                                                              {"Bezeichnung", "Krank"},
                                                              {"Art", 1},
                                                              {"Lfz", true},
                                                              {"InStunden", true},
                                                              {"StundenLA", WageType("K1")}});
    const std::int32_t work = FullDayRule(1,
                                          {{"RundKommenB", testing::TimeValue(0, 15)},
                                           {"RundKommenS", testing::TimeValue(0, 0, 1)},
                                           {"RundGehenB", testing::TimeValue(0, 15)},
                                           {"RundGehenS", testing::TimeValue(0, 15)}},
                                          {Section(T(7, 0), T(15, 30))}, {FixedBreak(T(12, 0), T(12, 30))});
    const std::int32_t free = FullDayRule(2, {}, {}, {});
    const std::int32_t week = WeekRule(1, {free, work, work, work, work, work, free});
    m_ = Employee(D(1, 1, 2020), {}, {{"DefCalendar", 1}});
    Profile(m_.RecNo, kProfilArtWochenregel, week, D(1, 1, 2020));
    Holiday(1, D(1, 5, 2024));
    Absence(m_.RecNo, vacation, D(13, 5, 2024), D(17, 5, 2024));
    Absence(m_.RecNo, sickness, D(27, 5, 2024), D(28, 5, 2024));

    const std::int32_t mit = m_.RecNo;
    Shift(mit, D(2, 5, 2024), T(6, 52), T(15, 34));
    Shift(mit, D(3, 5, 2024), T(7, 4), T(15, 40));
    for (int d = 6; d <= 10; ++d) Shift(mit, D(d, 5, 2024), T(6, 55), T(15, 31));
    Shift(mit, D(20, 5, 2024), T(6, 45), T(17, 10));
    Shift(mit, D(21, 5, 2024), T(6, 58), T(14, 20));
    for (int d = 22; d <= 24; ++d) Shift(mit, D(d, 5, 2024), T(6, 50), T(15, 35));
    Shift(mit, D(25, 5, 2024), T(8, 0), T(12, 0));
    for (int d = 29; d <= 31; ++d) Shift(mit, D(d, 5, 2024), T(6, 59), T(15, 30));
  }

  tMitarbeiter m_;
};

// The worked days of the month.
std::map<int, DayValues> DayShiftWorked() {
  // A regular day: come 06:52 -> 07:00, go 15:34 -> 15:30; 510 - 30 = 480.
  const DayValues regular{480, 480, 0, 0};
  std::map<int, DayValues> expected;
  for (int d : {2, 6, 7, 8, 9, 10, 22, 23, 24, 29, 30, 31}) expected[d] = regular;
  // 3.5.: come 07:04 -> 07:15, go 15:40 -> 15:30: 495 - 30 = 465, -15.
  expected[3] = {465, 480, -15, 0};
  // 20.5.: come 06:45 stays, go 17:10 -> 17:00: 615 - 30 = 585, +105.
  expected[20] = {585, 480, 105, 0};
  // 21.5.: come 06:58 -> 07:00, go 14:20 -> 14:15: 435 - 30 = 405, -75.
  expected[21] = {405, 480, -75, 0};
  // Saturday 25.5. on the free rule: 08:00-12:00 no break, all overtime.
  expected[25] = {240, 0, 240, 0};
  return expected;
}

TEST_P(DayShiftMonth, Days) {
  const auto r = Run(m_, D(1, 5, 2024), D(31, 5, 2024));
  ASSERT_FALSE(r->Stopped);
  // 1.5. holiday, 13.-17.5. vacation, 27./28.5. sickness: target 0, no
  // credit; they pay through their wage types.
  ExpectDays(*r, DayShiftWorked());

  // The continued pay: the target of the day less its break.
  EXPECT_EQ(Minutes(r->Day(1), "F1"), 480);
  for (int d = 13; d <= 17; ++d) EXPECT_EQ(Minutes(r->Day(d), "U1"), 480) << d;
  for (int d : {27, 28}) EXPECT_EQ(Minutes(r->Day(d), "K1"), 480) << d;
  EXPECT_EQ(r->HolidayPayTotal, 480);
  EXPECT_EQ(r->VacationPayTotal, 5 * 480);
  EXPECT_EQ(r->SickPayTotal, 2 * 480);
  // Working days: the 23 weekdays less the holiday (vacation and sickness
  // days owe work by their rule); the target only on the 15 worked ones.
  EXPECT_EQ(r->WorkingDayCount, 22);
  EXPECT_EQ(r->TargetTotal, 15 * 480);
  // Net 12 * 480 + 465 + 585 + 405 + 240 = 7455; the balances add up to
  // 105 + 240 - 15 - 75 = 255.
  EXPECT_EQ(r->AttendanceTotal, 7455);
  EXPECT_EQ(r->OvertimeTotal, 255);
}

// Every line without an account adds to its wage type's sum over the days
// of the range: attendance 7455; breaks 15 * 30 (not on the Saturday);
// target 15 * 480; overtime lines 105 + 240 stay unassigned (the employee
// has no account in use); undertime 15 + 75; continued pay as above.
// With the options that credit continued pay (vacation Opt_01, sickness
// Opt_02, holidays Opt_03) those days owe their target and are paid it as
// net time: 480, 480, balance 0. Totals: 7455 + 8 * 480 = 11295 net against
// 23 * 480 = 11040 target; the balances stay 255.
TEST_P(DayShiftMonth, ContinuedPayCredited) {
  GlobalOptions.Opt_01 = GlobalOptions.Opt_02 = GlobalOptions.Opt_03 = true;
  const auto r = Run(m_, D(1, 5, 2024), D(31, 5, 2024));
  std::map<int, DayValues> expected = DayShiftWorked();
  for (int d : {1, 13, 14, 15, 16, 17, 27, 28}) expected[d] = {480, 480, 0, 0};
  ExpectDays(*r, expected);
  EXPECT_EQ(Minutes(r->Day(1), "F1"), 480);
  EXPECT_EQ(r->AttendanceTotal, 11295);
  EXPECT_EQ(r->TargetTotal, 11040);
  EXPECT_EQ(r->OvertimeTotal, 255);
}

TEST_P(DayShiftMonth, WageTypeSums) {
  const auto r = Run(m_, D(1, 5, 2024), D(31, 5, 2024));
  const std::map<std::string, std::int32_t> expected = {
      {"99999000", 7455}, {"99999001", 450}, {"99999003", 345}, {"99999004", 345}, {"99999007", 90},
      {"99999008", 90},   {"99999010", 7200}, {"F1", 480},      {"K1", 960},       {"U1", 2400}};
  EXPECT_EQ(Sums(*r), expected);
}

KALVEX_INSTANTIATE_DB_TEST(DayShiftMonth);

// Three shifts with nights, July 2024 (starts on a Monday), Opt_08 on:
// a night shift's go on the next morning closes the night's section.
//
// Day rules, each 8:00 with a 30-minute break (target 450) and the night
// slot 22:00-06:00 of wage type "N" (night hours): early 11 06:00-14:00,
// break 10:00-10:30; late 12 14:00-22:00, break 18:00-18:30; night 13
// 22:00-06:00, break 23:45-00:15 across midnight; 14 free. Plan 30 of
// three weeks (early, late, night; Monday to Friday, the weekend free),
// from Monday 1.1.2024 in its week 2: 26 weeks on, Monday 1.7. is in week
// (26 + 2 - 1) mod 3 + 1 = 1.
class ThreeShiftMonth : public EvaluationMonthsTest {
 protected:
  void SetUp() override {
    EvaluationMonthsTest::SetUp();
    if (IsSkipped()) return;
    GlobalOptions.Opt_08 = true;
    const std::int32_t n = WageType("N", {{"Nachtstunden", true}});
    const std::vector<testing::Columns> night = {{{"Typ", 1},
                                                  {"Normal", true},
                                                  {"Feiertags", true},
                                                  {"Von", testing::TimeValue(22, 0)},
                                                  {"Bis", testing::TimeValue(6, 0)},
                                                  {"Lohnart", n}},
                                                 {{"Typ", 1},
                                                  {"Normal", true},
                                                  {"Feiertags", true},
                                                  {"Von", testing::TimeValue(0, 0)},
                                                  {"Bis", testing::TimeValue(6, 0)},
                                                  {"Lohnart", n}}};
    const std::int32_t early =
        FullDayRule(11, {}, {Section(T(6, 0), T(14, 0))}, {FixedBreak(T(10, 0), T(10, 30))}, {}, night);
    const std::int32_t late =
        FullDayRule(12, {}, {Section(T(14, 0), T(22, 0))}, {FixedBreak(T(18, 0), T(18, 30))}, {}, night);
    const std::int32_t nights =
        FullDayRule(13, {}, {Section(T(22, 0), T(6, 0))}, {FixedBreak(T(23, 45), T(0, 15))}, {}, night);
    const std::int32_t free = FullDayRule(14, {}, {}, {});
    const std::int32_t plan = ShiftPlan(30);
    PlanWeek(plan, 1, {free, early, early, early, early, early, free});
    PlanWeek(plan, 2, {free, late, late, late, late, late, free});
    PlanWeek(plan, 3, {free, nights, nights, nights, nights, nights, free});
    m_ = Employee(D(1, 1, 2020), {}, {{"DefCalendar", 1}});
    Profile(m_.RecNo, kProfilArtSchichtplan, plan, D(1, 1, 2024), {{"Startwoche", 2}});

    const std::int32_t mit = m_.RecNo;
    for (int d : {1, 2, 3, 4, 5, 22, 23, 24, 25, 26}) Shift(mit, D(d, 7, 2024), T(5, 50), T(14, 5));
    for (int d : {8, 9, 10, 11, 12, 29, 30, 31}) Shift(mit, D(d, 7, 2024), T(13, 55), T(22, 10));
    for (int d : {15, 16, 18, 19}) Shift(mit, D(d, 7, 2024), T(21, 50), T(6, 0));
    Shift(mit, D(17, 7, 2024), T(22, 5), T(6, 0));
  }

  tMitarbeiter m_;
};

TEST_P(ThreeShiftMonth, Days) {
  const auto r = Run(m_, D(1, 7, 2024), D(31, 7, 2024));
  ASSERT_FALSE(r->Stopped);
  std::map<int, DayValues> expected;
  // Early weeks (1.7., 22.7.): 05:50-14:05 is 495 - 30 = 465, +15; the
  // night slot's morning part takes 05:50-06:00.
  for (int d : {1, 2, 3, 4, 5, 22, 23, 24, 25, 26}) expected[d] = {465, 450, 15, 10};
  // Late weeks (8.7., 29.7.): 13:55-22:10 is 465, +15; 22:00-22:10 night.
  for (int d : {8, 9, 10, 11, 12, 29, 30, 31}) expected[d] = {465, 450, 15, 10};
  // Night week (15.7.): 21:50 to 06:00 the next morning, one section of
  // the night's day: 490 - 30 = 460, +10; night 22:00-06:00 less the break
  // 23:45-00:15: 105 + 345 = 450. The Saturday after the last night stays
  // empty.
  for (int d : {15, 16, 18, 19}) expected[d] = {460, 450, 10, 450};
  // Wednesday 17.7. from 22:05: 475 - 30 = 445, -5; night 100 + 345.
  expected[17] = {445, 450, -5, 445};
  ExpectDays(*r, expected);

  // 23 shifts of 450; balances 18 * 15 + 4 * 10 - 5 = 305.
  EXPECT_EQ(r->TargetTotal, 23 * 450);
  EXPECT_EQ(r->WorkingDayCount, 23);
  EXPECT_EQ(r->OvertimeTotal, 305);
}

// A range that ends or starts inside the night week: the night of the last
// day ends the next morning outside the range and still counts whole; the
// night of the day before the range belongs to that day and not to the run.
TEST_P(ThreeShiftMonth, NightsAtTheEdgesOfTheRange) {
  {
    const auto r = Run(m_, D(15, 7, 2024), D(16, 7, 2024));
    ASSERT_EQ(r->DayCount, 2);
    const tErgebnis_Tag& last = r->Day(2);
    EXPECT_EQ((DayValues{last.NetTime, last.Target, last.Balance, last.NightMinutes}), (DayValues{460, 450, 10, 450}));
    EXPECT_EQ(r->AttendanceTotal, 2 * 460);
    EXPECT_EQ(r->OvertimeTotal, 2 * 10);
  }
  {
    const auto r = Run(m_, D(16, 7, 2024), D(16, 7, 2024));
    ASSERT_EQ(r->DayCount, 1);
    EXPECT_EQ(r->Day(0).NetTime, 460);  // Monday's night, evaluated beside the range
    EXPECT_EQ(r->Day(1).NetTime, 460);
    EXPECT_EQ(r->AttendanceTotal, 460);
    EXPECT_EQ(r->TargetTotal, 450);
    EXPECT_EQ(r->OvertimeTotal, 10);
  }
}

// Attendance 18 * 465 + 4 * 460 + 445 = 10655; breaks and targets of 23
// shifts; night 10 * 10 + 8 * 10 + 4 * 450 + 445 = 2425; overtime
// 18 * 15 + 4 * 10 = 310 (no account); undertime 5.
TEST_P(ThreeShiftMonth, WageTypeSums) {
  const auto r = Run(m_, D(1, 7, 2024), D(31, 7, 2024));
  const std::map<std::string, std::int32_t> expected = {
      {"99999000", 10655}, {"99999001", 690}, {"99999003", 310},   {"99999004", 310},
      {"99999007", 5},     {"99999008", 5},   {"99999010", 10350}, {"N", 2425}};
  EXPECT_EQ(Sums(*r), expected);
}

// The statistics line of the night minutes carries what the night slots
// gave each day, and the wage-type sums count it.
TEST_P(ThreeShiftMonth, NightStatisticsLine) {
  WageType("NACHT");
  GlobalSettings.LA_Nacht = "NACHT";
  const auto r = Run(m_, D(15, 7, 2024), D(17, 7, 2024));
  ASSERT_EQ(r->DayCount, 3);
  for (std::int32_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Minutes(r->Day(i), "NACHT"), r->Day(i).NightMinutes);
  }
  EXPECT_EQ(r->Day(3).NightMinutes, 445);
  EXPECT_EQ(Sums(*r)["NACHT"], 450 + 450 + 445);
}

KALVEX_INSTANTIATE_DB_TEST(ThreeShiftMonth);

// Part-time with a flexitime account, June 2024 (starts on a Saturday).
//
// Day rule 21: 08:00-12:00, no break, target 240, Monday to Thursday; 22
// free. Account 1 (flexitime) in use with the upper limit 10:00 and
// account 2 as its follow-up account; account 2 (overtime) in use. The
// flexitime account's master row names wage types for its daily plus and
// minus postings ("GZ+", "GZ-") and for its balance ("GZ"). The
// client's last closed period ends on 31.5.2024, the day before the range:
// the accounts start from their stored carry-over, 9:00 and 1:00.
//
// Worked: Monday 3.6. 08:00-14:00 (+2:00), Tuesday 4.6. 08:00-11:40
// (-0:20), Wednesday 5.6. 08:00-12:30 (+0:30), the other Monday to
// Thursday 08:00-12:00.
class PartTimeMonth : public EvaluationMonthsTest {
 protected:
  void SetUp() override {
    EvaluationMonthsTest::SetUp();
    if (IsSkipped()) return;
    const std::int32_t work = FullDayRule(21, {}, {Section(T(8, 0), T(12, 0))}, {});
    const std::int32_t free = FullDayRule(22, {}, {}, {});
    const std::int32_t week = WeekRule(2, {free, work, work, work, work, free, free});
    m_ = Employee(D(1, 1, 2020), {}, {{"DefCalendar", 1}});
    Profile(m_.RecNo, kProfilArtWochenregel, week, D(1, 1, 2020));
    Insert("tbl_stamm_zkto", {{"Nummer", 1},
                              {"Bezeichnung", "Gleitzeit"},
                              {"PlusLA", WageType("GZ+")},
                              {"MinusLA", WageType("GZ-")},
                              {"StandLA", WageType("GZ")}});
    Insert("tbl_stamm_zkto", {{"Nummer", 2}, {"Bezeichnung", "Mehrarbeit"}});
    const std::int32_t overtime =
        Insert("tbl_mit_zkto", {{"MitID", m_.RecNo}, {"Nummer", 2}, {"InUse", true}, {"Vortrag", 1.0}});
    Insert("tbl_mit_zkto", {{"MitID", m_.RecNo},
                            {"Nummer", 1},
                            {"InUse", true},
                            {"Vortrag", 9.0},
                            {"PerLimO_aktiv", true},
                            {"PerLimO", 10.0},
                            {"PerLimO_Kto", overtime}});
    GlobalSettings.LastPerAb.To = D(31, 5, 2024);

    const std::int32_t mit = m_.RecNo;
    Shift(mit, D(3, 6, 2024), T(8, 0), T(14, 0));
    Shift(mit, D(4, 6, 2024), T(8, 0), T(11, 40));
    Shift(mit, D(5, 6, 2024), T(8, 0), T(12, 30));
    for (int d : {6, 10, 11, 12, 13, 17, 18, 19, 20, 24, 25, 26, 27}) Shift(mit, D(d, 6, 2024), T(8, 0), T(12, 0));
  }

  tMitarbeiter ReadEmployee() const {
    tMitarbeiter m;
    ReadMitarbeiter(m, m_.RecNo);
    return m;
  }

  tMitarbeiter m_;
};

TEST_P(PartTimeMonth, Days) {
  const auto r = Run(ReadEmployee(), D(1, 6, 2024), D(30, 6, 2024));
  ASSERT_FALSE(r->Stopped);
  std::map<int, DayValues> expected;
  for (int d : {6, 10, 11, 12, 13, 17, 18, 19, 20, 24, 25, 26, 27}) expected[d] = {240, 240, 0, 0};
  expected[3] = {360, 240, 120, 0};
  expected[4] = {220, 240, -20, 0};
  expected[5] = {270, 240, 30, 0};
  ExpectDays(*r, expected);
  EXPECT_EQ(r->TargetTotal, 16 * 240);
  EXPECT_EQ(r->OvertimeTotal, 130);
  // The stored carry-over, as the client's period ended the day before.
  EXPECT_EQ(r->AccountCarry[1], 540);
  EXPECT_EQ(r->AccountCarry[2], 60);
}

// The closing balances of the accounts after the days that move them.
struct Balances {
  int day;
  std::int32_t flexitime, overtime;
};

void ExpectBalances(const tErgebnis_PZE& r, const std::vector<Balances>& expected) {
  for (const Balances& b : expected) {
    const tErgebnis_Tag& day = r.Day(b.day);
    EXPECT_EQ(day.Accounts[1].ClosingBalance, b.flexitime) << day.Date.GetDateStr();
    EXPECT_EQ(day.Accounts[2].ClosingBalance, b.overtime) << day.Date.GetDateStr();
  }
}

// From the stored carry-over 9:00 and 1:00:
//   3.6. +2:00: the flexitime account takes 1:00 up to its limit of 10:00,
//        the other 1:00 goes on to the overtime account: 600, 120;
//   4.6. -0:20 from the flexitime account: 580, 120;
//   5.6. +0:30: 0:20 fit below the limit (the day's limit step sees the
//        real balance 9:40, not 10:00 plus the moved hour), 0:10 go on:
//        600, 130; and so to the end of the month.
// The closing balance of a day is the one after the day's limits: had it
// stayed as the allocation set it (11:00 on 3.6.), 5.6. would pass all
// 0:30 on though the account had room.
TEST_P(PartTimeMonth, AccountsFromTheStoredCarryOver) {
  const auto r = Run(ReadEmployee(), D(1, 6, 2024), D(30, 6, 2024));
  ASSERT_FALSE(r->Stopped);
  EXPECT_FALSE(r->CarryMode);
  ExpectBalances(*r, {{2, 540, 60}, {3, 600, 120}, {4, 580, 120}, {5, 600, 130}, {30, 600, 130}});
  // Net changes of the month: flexitime +60 - 20 + 20, overtime +60 + 10.
  EXPECT_EQ(r->AccountRunTotals[1].NetChange, 60);
  EXPECT_EQ(r->AccountRunTotals[2].NetChange, 70);
}

// Attendance 360 + 220 + 270 + 13 * 240 = 3970, target 16 * 240; the
// overtime lines 120 + 30 and the undertime line 20 without account. The
// unassigned overtime and undertime went to the accounts' lines, which are
// not summed; the flexitime account posted +60 (3.6.), -20 (4.6.) and +20
// (5.6.) and ends the month at 10:00.
TEST_P(PartTimeMonth, WageTypeSums) {
  const auto r = Run(ReadEmployee(), D(1, 6, 2024), D(30, 6, 2024));
  const std::map<std::string, std::int32_t> expected = {{"99999000", 3970}, {"99999003", 150}, {"99999007", 20},
                                                        {"99999010", 3840}, {"GZ", 600},       {"GZ+", 80},
                                                        {"GZ-", 20}};
  EXPECT_EQ(Sums(*r), expected);
}

// The client's last period ended on 30.4., but the employee has a close of
// May: with the day before the range not the client's period end, the
// close's balances 7:00 and 2:00 are the start.
//   3.6. +2:00 all within the limit: 540, 120; 4.6. -0:20: 520;
//   5.6. +0:30: 550; to the end of the month 550, 120.
TEST_P(PartTimeMonth, AccountsFromAClose) {
  GlobalSettings.LastPerAb.To = D(30, 4, 2024);
  const std::int32_t close = Insert("tbl_mar", {{"MitID", m_.RecNo},
                                                {"Von", testing::DateValue(1, 5, 2024)},
                                                {"Bis", testing::DateValue(31, 5, 2024)}});
  Insert("tbl_mar_zkto",
         {{"MitID", m_.RecNo}, {"AbID", close}, {"Nummer", 1}, {"InUse", true}, {"Saldo", 7.0}, {"Vortrag", 7.0}});
  Insert("tbl_mar_zkto",
         {{"MitID", m_.RecNo}, {"AbID", close}, {"Nummer", 2}, {"InUse", true}, {"Saldo", 2.0}, {"Vortrag", 2.0}});
  const auto r = Run(ReadEmployee(), D(1, 6, 2024), D(30, 6, 2024));
  ASSERT_FALSE(r->Stopped);
  EXPECT_TRUE(r->CarryMode);
  EXPECT_TRUE(r->CloseFound);
  EXPECT_EQ(r->AccountCarry[1], 420);
  EXPECT_EQ(r->AccountCarry[2], 120);
  ExpectBalances(*r, {{2, 420, 120}, {3, 540, 120}, {4, 520, 120}, {5, 550, 120}, {30, 550, 120}});
}

KALVEX_INSTANTIATE_DB_TEST(PartTimeMonth);


}  // namespace
}  // namespace kalvex
