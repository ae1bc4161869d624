// The week of a shift plan's rotation per day: the count from the anchor,
// the start week found from the first booking, the start sources and the
// automatic shift change.
#include "engine/attendance/shift_cycle.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/settings/global_options.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/rule_sources.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/mitprofil.h"
#include "tests/engine/attendance/attendance_test_db.h"

namespace kalvex {
namespace {

using testing::D;
using testing::DateValue;
using testing::T;

// The expected week is ((startWeek - 1) + whole weeks between the two Mondays) modulo weeks, plus
// 1. Start week 5 of 3 gives 4 mod 3 = 1, so week 2. Before the anchor the remainder has to wrap:
// one week back in a rotation of two is -1, which counts as 1 and gives week 2, not 0. The turn of
// 2020 shows that the ISO week's parity can't be used, as weeks 53 and 1 are both odd.
TEST(RotationWeek, CountsWholeWeeksFromTheAnchorsMonday) {
  struct Case {
    const char* name;
    tObDate day, start;
    std::int32_t startWeek, weeks, expected;
  };
  const tObDate wed = D(16, 12, 2020);
  const tObDate mon = D(15, 1, 2024);
  const Case cases[] = {
      {"the anchor's Thursday", D(17, 12, 2020), wed, 1, 2, 1},
      {"next Monday", D(21, 12, 2020), wed, 1, 2, 2},
      {"Monday of ISO week 53", D(28, 12, 2020), wed, 1, 2, 1},
      {"over the year end", D(4, 1, 2021), wed, 1, 2, 2},
      {"and on", D(11, 1, 2021), wed, 1, 2, 1},
      {"the week before the anchor", D(8, 1, 2024), mon, 1, 2, 2},
      {"the Sunday before the anchor", D(14, 1, 2024), mon, 1, 2, 2},
      {"two weeks before", D(1, 1, 2024), mon, 1, 2, 1},
      {"start week above the rotation", mon, mon, 5, 3, 2},
      {"  one week on", D(22, 1, 2024), mon, 5, 3, 3},
      {"  two weeks on", D(29, 1, 2024), mon, 5, 3, 1},
      {"start week 0 counts as 1", D(22, 1, 2024), mon, 0, 3, 2},
      {"no weeks", mon, mon, 1, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RotationWeek(c.day, c.start, c.startWeek, c.weeks), c.expected) << c.name;
}

// Day rules from 06:00 (1), 07:00 (4), 14:00 (2); the days Monday 3.6. to
// Sunday 9.6.2024.
class ShiftCycleTest : public testing::AttendanceDbTest {
 protected:
  void SetUp() override {
    AttendanceDbTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the inserts
    // below would still run.
    if (IsSkipped()) return;
    early_ = DayRule(1, T(6, 0), T(14, 0));
    late_ = DayRule(2, T(14, 0), T(22, 0));
    seven_ = DayRule(4, T(7, 0), T(15, 0));
    mit_ = Employee(D(1, 1, 2020), tObDate{}).RecNo;
  }

  // Builds a plan whose weeks are numbered from 1 in the order of the list, each with one day rule
  // throughout. The result is the key that Profile and man_Plan take, not nummer.
  std::int32_t Plan(std::int32_t nummer, std::initializer_list<std::int32_t> weeks, testing::Columns columns = {}) {
    const std::int32_t plan = ShiftPlan(nummer, std::move(columns));
    std::int32_t nr = 1;
    for (std::int32_t rule : weeks) PlanWeek(plan, nr++, Every(rule));
    return plan;
  }
  void Profile(std::int32_t plan, const tObDate& von, std::int32_t startWeek) {
    // The qualifier is needed: this class's own Profile hides the base's, and its three parameters
    // don't fit this call.
    AttendanceDbTest::Profile(mit_, kProfilArtSchichtplan, plan, von, {{"Startwoche", startWeek}});
  }
  void Come(const tObDate& date, const tObTime& time) {
    testing::InsertClockBooking(Data(), mit_, date, time, kBuchungKommen);
  }
  // Runs the steps up to the week per day on the rows a test has inserted. The bookings have to be
  // loaded before ShiftStartWeek, since a plan without a start week takes it from the first come,
  // and ShiftWeekPerDay then counts from that start.
  std::unique_ptr<tErgebnis_PZE> Run() {
    tMitarbeiter m;
    ReadMitarbeiter(m, mit_);
    auto r = std::make_unique<tErgebnis_PZE>();
    r->Create(testing::Range(D(3, 6, 2024), D(9, 6, 2024)), m);
    ExceptionRules(*r);
    ProfileRules(*r);
    LoadBookings(*r);
    JoinOverMidnight(*r);
    ShiftStartWeek(*r);
    ShiftWeekPerDay(*r);
    return r;
  }

  // The rule fields hold what DayRule returned, for use in plan weeks; DayRuleNumber is compared
  // with the number passed to DayRule, such as 2 for late_.
  std::int32_t early_ = 0, late_ = 0, seven_ = 0, mit_ = 0;
};

// With Opt_34 the manual start wins over the profile's; without it the profile's start week wins
// and the manual one only fills in for a missing one. With neither, and no booking to go by, the
// plan starts in week 1 on the profile's first day. Where both sources say week 2, only the start
// date shows which was taken.
TEST_P(ShiftCycleTest, StartSources) {
  const std::int32_t plan = Plan(20, {early_, late_});
  // A manual start of week 2 on Monday 20.5., by an exception that ended
  // before the slots (they start on Monday 27.5.).
  struct Case {
    bool opt34;
    std::int32_t startWeek;
    bool manual;
    tObDate startDate;
    std::int32_t planStartWeek;
  };
  const Case cases[] = {
      {true, 2, true, D(20, 5, 2024), 2},  {true, 2, false, D(3, 6, 2024), 2},
      {true, 0, true, D(20, 5, 2024), 2},  {true, 0, false, D(3, 6, 2024), 1},
      {false, 2, true, D(3, 6, 2024), 2},  {false, 2, false, D(3, 6, 2024), 2},
      {false, 0, true, D(20, 5, 2024), 2}, {false, 0, false, D(3, 6, 2024), 1},
      {false, 256, false, D(3, 6, 2024), 1},  // a start week no byte holds counts as none
  };
  for (const Case& c : cases) {
    // The cases share one database, so a profile or exception left from the case before would act
    // as a second start source.
    Exec("DELETE FROM tbl_mit_profile");
    Exec("DELETE FROM tbl_ausnahme");
    GlobalOptions.Opt_34 = c.opt34;
    Profile(plan, D(3, 6, 2024), c.startWeek);
    if (c.manual) {
      Insert("tbl_ausnahme", {{"MitID", mit_}, {"Art", 0}, {"Von", DateValue(20, 5, 2024)},
                              {"Bis", DateValue(21, 5, 2024)}, {"man_Art", 1}, {"man_Plan", plan}, {"man_SWo", 2}});
    }
    auto r = Run();
    const tErgebnis_Tag& mon = r->Day(1);
    const std::string name = std::to_string(c.opt34) + "/" + std::to_string(c.startWeek) + "/" + std::to_string(c.manual);
    EXPECT_EQ(mon.PlanStartDate, c.startDate) << name;
    EXPECT_EQ(mon.PlanStartWeek, c.planStartWeek) << name;
    EXPECT_EQ(mon.DayError, 0) << name;
  }
}

// A start week beyond the plan's weeks is kept as given and enters the
// cycle modulo the weeks: 53 on a plan of three weeks starts in week 2.
TEST_P(ShiftCycleTest, AStartWeekBeyondThePlanIsTakenModuloItsWeeks) {
  const std::int32_t plan = Plan(20, {early_, late_, seven_});
  struct Case {
    std::int32_t startWeek;
    std::int32_t monday, nextMonday;  // plan weeks
  };
  // (53 - 1) mod 3 = 1 gives week 2, 254 mod 3 = 2 gives week 3, which wraps to 1 a week later,
  // and 3 mod 3 = 0 gives week 1.
  for (const Case c : {Case{53, 2, 3}, Case{255, 3, 1}, Case{4, 1, 2}}) {
    SCOPED_TRACE(c.startWeek);
    Exec("DELETE FROM tbl_mit_profile");
    Profile(plan, D(3, 6, 2024), c.startWeek);
    auto r = Run();
    EXPECT_EQ(r->Day(1).PlanStartWeek, c.startWeek);
    EXPECT_EQ(r->Day(1).PlanWeek, c.monday);
    EXPECT_EQ(r->Day(8).PlanWeek, c.nextMonday);  // Monday 10.6.
    EXPECT_EQ(r->Day(1).DayError, 0);
  }
}

// The come at 13:50 is ten minutes from the late rule's 14:00 but almost eight hours from 06:00,
// so week 2 becomes the start week.
TEST_P(ShiftCycleTest, AnUnanchoredPlanStartsWithTheWeekOfTheFirstCome) {
  const std::int32_t plan = Plan(20, {early_, late_});
  Profile(plan, D(3, 6, 2024), 0);
  Come(D(3, 6, 2024), T(13, 50));
  auto r = Run();
  EXPECT_EQ(r->Day(1).PlanStartWeek, 2);
  EXPECT_EQ(r->Day(1).DayRuleNumber, 2);
  EXPECT_EQ(r->Day(2).PlanStartWeek, 2);  // taken from the day before
  EXPECT_EQ(r->Day(2).DayRuleNumber, 2);
}

TEST_P(ShiftCycleTest, AutomaticShiftChange) {
  struct Case {
    const char* name;
    // Day rule numbers in week order; the expected week is a position in this list, not a rule
    // number.
    std::initializer_list<std::int32_t> weeks;
    bool autoShifter;
    tObTime come;
    std::int32_t week;
  };
  const Case cases[] = {
      {"early week, come 13:50: late", {1, 2}, false, T(13, 50), 2},
      {"late week, come 05:40: early", {2, 1}, false, T(5, 40), 2},
      {"shifter: not 90 minutes back", {2, 1}, true, T(7, 30), 1},
      {"shifter: 30 minutes back", {2, 1, 4}, true, T(7, 30), 3},
  };
  std::int32_t nummer = 50;
  for (const Case& c : cases) {
    Exec("DELETE FROM tbl_mit_profile");
    Exec("DELETE FROM tbl_zeit_pze");
    std::vector<std::int32_t> rules;
    for (std::int32_t n : c.weeks) rules.push_back(n == 1 ? early_ : n == 2 ? late_ : seven_);
    // Plans stay in the database from case to case, so each gets a number of its own.
    const std::int32_t plan = ShiftPlan(++nummer, {{"MayAutoChange", true},
                                                   {"UseAutoShifter", c.autoShifter},
                                                   {"AutoShifterValue", 1.0}});  // hours
    for (std::size_t w = 0; w < rules.size(); ++w) PlanWeek(plan, static_cast<std::int32_t>(w + 1), Every(rules[w]));
    Profile(plan, D(3, 6, 2024), 1);
    Come(D(4, 6, 2024), c.come);
    auto r = Run();
    // The change leaves the week counted from the start readable beside the week in force.
    EXPECT_EQ(r->Day(2).PlanWeekComputed, 1) << c.name;
    EXPECT_EQ(r->Day(2).PlanWeek, c.week) << c.name;
  }
}

// The look back covers two days and needs a real booking there. Wednesday's guessed week is no
// source for Friday, so a single come doesn't carry on through the rest of the week.
TEST_P(ShiftCycleTest, GuessEmptyTakesTheWeekOfTheDayBefore) {
  const std::int32_t plan = Plan(20, {early_, late_}, {{"MayAutoChange", true}, {"GuessEmpty", true}});
  Profile(plan, D(3, 6, 2024), 1);
  Come(D(4, 6, 2024), T(13, 55));  // Tuesday switches to the late week
  auto r = Run();
  EXPECT_EQ(r->Day(1).PlanWeek, 1);  // Monday keeps the computed week
  EXPECT_EQ(r->Day(2).PlanWeek, 2);
  EXPECT_EQ(r->Day(3).PlanWeek, 2);  // no booking: as Tuesday
  EXPECT_EQ(r->Day(3).DayRuleNumber, 2);
  EXPECT_EQ(r->Day(4).PlanWeek, 2);  // Wednesday has no booking: two days back, Tuesday
  EXPECT_EQ(r->Day(5).PlanWeek, 1);  // neither has: the computed week begins earliest
}

TEST_P(ShiftCycleTest, APlanWithoutWeeksIsError21) {
  const std::int32_t plan = ShiftPlan(20);
  // A start week is given, so the error can only come from the missing weeks.
  Profile(plan, D(3, 6, 2024), 1);
  auto r = Run();
  EXPECT_EQ(r->Day(1).DayError, kErrorEmptyShiftPlan);
  EXPECT_EQ(r->Day(1).RuleKind, kRuleShiftPlan);
}

// TEST_P only registers patterns; without this instantiation none of the fixture's tests would
// run.
KALVEX_INSTANTIATE_DB_TEST(ShiftCycleTest);

}  // namespace
}  // namespace kalvex
