// Where a day's rule comes from: exception days, deployment plan, duty
// roster, shift plans and the links of week rules, day rules and time
// models, run in the order of the evaluation.
#include "engine/attendance/rule_sources.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "model/settings/global_options.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/deployment_days.h"
#include "engine/attendance/shift_cycle.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/mitprofil.h"
#include "tests/engine/attendance/attendance_test_db.h"

namespace kalvex {
namespace {

using testing::D;
using testing::DateValue;
using testing::T;

// The rule fixture: day rules beginning 06:00 (1), 14:00 (2), 22:00 (3);
// week rules 10 (early every day) and 11 (late every day); plan 20 of two
// weeks (early, late) and plan 21 of three (early, late, night). The days
// looked at: Monday 3.6. to Sunday 9.6.2024.
class RuleSourcesTest : public testing::AttendanceDbTest {
 protected:
  // The order matters: week rules and plans link to day rules by the values the helpers return, so
  // the day rules come first. The members keep those values for links, while the tests expect the
  // Nummer given here, such as 1, 2 and 3.
  void SetUp() override {
    AttendanceDbTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it is checked again here before
    // rows are inserted.
    if (IsSkipped()) return;
    early_ = DayRule(1, T(6, 0), T(14, 0));
    late_ = DayRule(2, T(14, 0), T(22, 0));
    night_ = DayRule(3, T(22, 0), T(6, 0));
    week10_ = WeekRule(10, Every(early_));
    week11_ = WeekRule(11, Every(late_));
    plan20_ = ShiftPlan(20, {{"Priority", 1}});
    PlanWeek(plan20_, 1, Every(early_));
    PlanWeek(plan20_, 2, Every(late_));
    // The plan with the larger Priority wins, so plan 21 goes before plan 20 unless a case changes
    // the values.
    plan21_ = ShiftPlan(21, {{"Priority", 2}});
    PlanWeek(plan21_, 1, Every(early_));
    PlanWeek(plan21_, 2, Every(late_));
    PlanWeek(plan21_, 3, Every(night_));
    model12_ = Insert("tbl_zmsimple", {{"Nummer", 12}});
    // Position 0 is Sunday and 1 is Monday, in the model as in the week rules: the tests expect
    // the rule ending in 1 on Monday and in 3 on Wednesday.
    for (int d = 0; d <= 6; ++d) Insert("tbl_zmsimple_entry", {{"ModID", model12_}, {"ModDay", d}, {"Soll", 8.0}});
  }

  std::int32_t NewEmployee(testing::Columns columns = {}) {
    return Employee(D(1, 1, 2020), tObDate{}, std::move(columns)).RecNo;
  }
  // manArt says what kind of record plan links to. The tests here use 1 for a shift plan, 2 for a
  // week rule and 7 for a time model. startWeek matters for a shift plan, as the week of the plan
  // that applies at von.
  void RuleException(std::int32_t mit, std::int32_t manArt, std::int32_t plan, const tObDate& von, const tObDate& bis,
                     std::int32_t startWeek = 0) {
    Insert("tbl_ausnahme", {{"MitID", mit},
                            {"Art", 0},
                            {"Von", DateValue(von.Day, von.Month, von.Year)},
                            {"Bis", DateValue(bis.Day, bis.Month, bis.Year)},
                            {"man_Art", manArt},
                            {"man_Plan", plan},
                            {"man_SWo", startWeek}});
  }

  // The rule steps in the order of the run.
  std::unique_ptr<tErgebnis_PZE> Run(std::int32_t mit, const DutyRosterReader& roster = {},
                                     const tObDate& from = D(3, 6, 2024), const tObDate& to = D(9, 6, 2024)) {
    tMitarbeiter m;
    ReadMitarbeiter(m, mit);
    auto r = std::make_unique<tErgebnis_PZE>();
    r->Create(testing::Range(from, to), m);
    // The sources run from strongest to weakest, the order that Precedence expects: exception,
    // deployment, roster, shift plan, week link, day link.
    ExceptionRules(*r);
    DeploymentPlan(*r);
    DutyRoster(*r, roster);
    ProfileRules(*r);
    // The day rules of a time model are no database rows. They have to be built in this run before
    // a link step can give them to a day.
    TimeModelDays(*r);
    // The bookings must be there before the week links are resolved, because two links that
    // compete are decided by the day's first booking.
    LoadBookings(*r);
    JoinOverMidnight(*r);
    ShiftStartWeek(*r);
    ShiftWeekPerDay(*r);
    WeekRulesFromLinks(*r);
    DeploymentDayRules(*r);
    DayRulesFromLinks(*r);
    return r;
  }

  std::int32_t early_ = 0, late_ = 0, night_ = 0, week10_ = 0, week11_ = 0, plan20_ = 0, plan21_ = 0, model12_ = 0;
};

// Each case gives an employee several competing sources and checks which one decides Wednesday
// 5.6. The losing sources lead to a different day rule or rule kind, so a wrong winner shows.
TEST_P(RuleSourcesTest, Precedence) {
  const tObDate wed = D(5, 6, 2024);
  const tObDate from = D(1, 1, 2024);
  const tObDate from2 = D(2, 1, 2024);  // one assignment per employee and start
  struct Case {
    const char* name;
    // Inserts the case's rows for the employee. An empty reader means that there is no duty
    // roster.
    std::function<DutyRosterReader(std::int32_t)> setup;  // answers the roster to use
    std::uint8_t kind;
    // 0 means that the rule number is not compared.
    std::int32_t ruleNumber;
    // For a deployment this is the base rule, not the day's own rule number.
    std::int32_t dayRule;
  };
  const Case cases[] = {
      {"exception over deployment, plan and links",
       [&](std::int32_t mit) {
         // Only the exception leads to the late rule 2. Deployment week 10, the week link and plan
         // 20 all give rule 1; the plan began with week 1 on Monday 1.1., and 3.6. is 22 weeks
         // later, so its two-week cycle is at week 1 again.
         RuleException(mit, 2, week11_, D(1, 6, 2024), D(30, 6, 2024));
         Insert("tbl_einsatz", {{"MitID", mit}, {"Datum", DateValue(5, 6, 2024)}, {"WocheID", week10_},
                                {"Active1", true}, {"Von1", testing::TimeValue(8, 0)}, {"Bis1", testing::TimeValue(12, 0)}});
         Profile(mit, kProfilArtSchichtplan, plan20_, from, {{"Startwoche", 1}});
         Profile(mit, kProfilArtWochenregel, week10_, from2);
         return DutyRosterReader{};
       },
       kRuleWeekRule, 11, 2},
      {"deployment over plan and links",
       [&](std::int32_t mit) {
         Insert("tbl_einsatz", {{"MitID", mit}, {"Datum", DateValue(5, 6, 2024)}, {"WocheID", week11_},
                                {"Active1", true}, {"Von1", testing::TimeValue(8, 0)}, {"Bis1", testing::TimeValue(12, 0)}});
         Profile(mit, kProfilArtSchichtplan, plan20_, from, {{"Startwoche", 1}});
         Profile(mit, kProfilArtWochenregel, week10_, from2);
         return DutyRosterReader{};
       },
       kRuleDeployment, 0, 2},
      {"roster over plan",
       [&](std::int32_t mit) {
         Profile(mit, kProfilArtSchichtplan, plan20_, from, {{"Startwoche", 1}});
         return DutyRosterReader([](TDienstplan& roster, std::int32_t, std::uint8_t, std::uint16_t) {
           for (auto& day : roster.Tag) day = 3;
           return true;
         });
       },
       kRuleDutyRoster, 0, 3},
      {"plan over links",
       [&](std::int32_t mit) {
         // Three different answers are possible: the plan starts with week 2 and gives 2, the week
         // link would give 1 and the day link 3.
         Profile(mit, kProfilArtSchichtplan, plan20_, D(3, 6, 2024), {{"Startwoche", 2}});
         Profile(mit, kProfilArtWochenregel, week10_, from);
         Profile(mit, kProfilArtTagesregel, night_, from2);
         return DutyRosterReader{};
       },
       kRuleShiftPlan, 20, 2},
      {"the higher priority",
       [&](std::int32_t mit) {
         // Plan 21 starts in its third week and gives the night rule 3. Plan 20, which begins
         // earlier, would be in week 2 by Monday 3.6. and give 2.
         Profile(mit, kProfilArtSchichtplan, plan21_, D(3, 6, 2024), {{"Startwoche", 3}});
         Profile(mit, kProfilArtSchichtplan, plan20_, D(1, 6, 2024), {{"Startwoche", 1}});
         return DutyRosterReader{};
       },
       kRuleShiftPlan, 21, 3},
      {"equal priorities: the first by Von",
       [&](std::int32_t mit) {
         // This changes both plans for the cases after it too, since all cases share one database.
         Exec("UPDATE tbl_schichtplan SET Priority = 1");
         Profile(mit, kProfilArtSchichtplan, plan21_, D(3, 6, 2024), {{"Startwoche", 3}});
         Profile(mit, kProfilArtSchichtplan, plan20_, D(1, 6, 2024), {{"Startwoche", 2}});
         return DutyRosterReader{};
       },
       kRuleShiftPlan, 20, 1},  // week 2 from Monday 27.5., so week 1 from 3.6.
      {"week link and day link",
       [&](std::int32_t mit) {
         // Sets the fixture's priorities again: 20 - 19 = 1 and 21 - 19 = 2.
         Exec("UPDATE tbl_schichtplan SET Priority = Nummer - 19");
         Profile(mit, kProfilArtWochenregel, week11_, from);
         Profile(mit, kProfilArtTagesregel, night_, from2);
         return DutyRosterReader{};
       },
       kRuleWeekRule, 11, 2},
      {"time model from a profile",
       [&](std::int32_t mit) {
         // The numbers are derived from the model's: 9990000 + 12 is the week rule, and that
         // number with the weekday appended, 3 for Wednesday, is the day rule.
         Profile(mit, kProfilArtZeitmodell, model12_, from);
         return DutyRosterReader{};
       },
       kRuleWeekRule, 9990012, 99900123},
      {"time model from an exception",
       [&](std::int32_t mit) {
         RuleException(mit, 7, model12_, D(1, 6, 2024), D(30, 6, 2024));
         return DutyRosterReader{};
       },
       kRuleWeekRule, 9990012, 99900123},
      {"day link only",
       [&](std::int32_t mit) {
         Profile(mit, kProfilArtTagesregel, night_, from);
         return DutyRosterReader{};
       },
       kRuleDayRule, 3, 3},
  };
  for (const Case& c : cases) {
    // A new employee for each case keeps the profiles, exceptions and deployments of the earlier
    // cases out of this one.
    const std::int32_t mit = NewEmployee({{"UseEPlan", true}});
    const DutyRosterReader roster = c.setup(mit);
    auto r = Run(mit, roster);
    const tErgebnis_Tag& day = r->Day(r->IndexOfDate(wed));
    EXPECT_EQ(day.RuleKind, c.kind) << c.name;
    if (c.ruleNumber != 0) {
      EXPECT_EQ(day.RuleNumber, c.ruleNumber) << c.name;
    }
    if (c.kind == kRuleDeployment) {
      // A deployment day runs on a rule derived from a base rule, so the base is compared instead
      // of DayRuleNumber. Base rule 2 and week rule 11 both follow from the WocheID of the
      // deployment row.
      EXPECT_EQ(day.DeployBaseRule, c.dayRule) << c.name;
      EXPECT_EQ(day.DerivedRuleNumber, kDerivedRuleBase) << c.name;
      EXPECT_EQ(day.DeployWeekRule, 11) << c.name;
    } else {
      EXPECT_EQ(day.DayRuleNumber, c.dayRule) << c.name;
    }
    EXPECT_EQ(day.DayError, 0) << c.name;
  }
}

// A time model in a profile ends as a single link to a week rule, and that week rule with its
// seven day rules lies in the lists of the run.
TEST_P(RuleSourcesTest, TimeModelRulesAreBuiltOnce) {
  const std::int32_t mit = NewEmployee();
  Profile(mit, kProfilArtZeitmodell, model12_, D(1, 1, 2024));
  auto r = Run(mit);
  for (int w = 0; w <= 6; ++w) EXPECT_NE(r->DayRules.Find(99900120 + w), nullptr) << w;
  const tWochenregeln* week = r->WeekRules.Find(9990012);
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(week->Tagesregeln[0], 99900120);
  EXPECT_EQ(r->Day(1).DayRuleNumber, 99900121);  // Monday
  ASSERT_EQ(r->Links.Count(), 1);
  EXPECT_EQ(r->Links.At(0)->Source, kLinkSourceTimeModel);
}

TEST_P(RuleSourcesTest, APlanWeekWithoutARuleThatDayTakesTheWeekLink) {
  const std::int32_t mit = NewEmployee();
  const std::int32_t plan = ShiftPlan(30, {{"Priority", 1}});
  // The 0 stands at position 3, Wednesday. The plan has just this one week, so it repeats weekly
  // and the start date has no influence on the result.
  PlanWeek(plan, 1, {early_, early_, early_, 0, early_, early_, early_});  // no Wednesday
  Profile(mit, kProfilArtSchichtplan, plan, D(1, 1, 2024), {{"Startwoche", 1}});
  Profile(mit, kProfilArtWochenregel, week11_, D(1, 1, 2024));
  auto r = Run(mit);
  const tErgebnis_Tag& wed = r->Day(3);
  EXPECT_EQ(wed.RuleKind, kRuleWeekRule);
  EXPECT_EQ(wed.DayRuleNumber, 2);
  // The gap affects Wednesday alone; on Thursday the plan decides again.
  EXPECT_EQ(r->Day(4).RuleKind, kRuleShiftPlan);
}

TEST_P(RuleSourcesTest, WithoutProfileEveryDayHasError17) {
  const std::int32_t mit = NewEmployee();
  RuleException(mit, 2, week10_, D(8, 6, 2024), D(9, 6, 2024));
  auto r = Run(mit);
  for (std::int32_t i = r->FirstIndex; i <= r->LastIndex; ++i) {
    // Slot 1 is Monday 3.6., so slots 6 and 7 are 8.6. and 9.6., the two days of the exception. An
    // exception is enough to avoid the error without a profile.
    const bool byException = i == 6 || i == 7;
    EXPECT_EQ(r->Day(i).DayError, byException ? 0 : kErrorNoProfile) << i;
  }
}

TEST_P(RuleSourcesTest, TwoWeekLinksChooseByTheFirstBooking) {
  const std::int32_t mit = NewEmployee();
  Profile(mit, kProfilArtWochenregel, week10_, D(1, 1, 2024));
  Profile(mit, kProfilArtWochenregel, week11_, D(1, 1, 2024));
  // 13:40 is 20 minutes from the late start at 14:00 but 7 hours 40 minutes from the early start
  // at 06:00.
  testing::InsertClockBooking(Data(), mit, D(4, 6, 2024), T(13, 40), kBuchungKommen);
  auto r = Run(mit);
  EXPECT_EQ(r->Day(1).RuleNumber, 10);  // Monday, no booking: the first link
  EXPECT_EQ(r->Day(2).RuleNumber, 11);  // 13:40 lies closer to 14:00
  EXPECT_EQ(r->Day(2).DayRuleNumber, 2);
  EXPECT_EQ(r->Day(3).RuleNumber, 11);  // no booking: the day before's rule goes on
}

TEST_P(RuleSourcesTest, AnExceptionThatEndedBeforeTheSlotsAnchorsThePlan) {
  GlobalOptions.Opt_34 = true;
  const std::int32_t mit = NewEmployee();
  // Plan 20 started with week 2 on Monday 6.5.2024; the slots begin 3.6.
  RuleException(mit, 1, plan20_, D(6, 5, 2024), D(7, 5, 2024), 2);
  // Counted from this profile, 3.6. would be in week 1 and get day rule 1. The expected week 2 and
  // rule 2 can therefore come only from the exception's start.
  Profile(mit, kProfilArtSchichtplan, plan20_, D(1, 1, 2024), {{"Startwoche", 1}});
  auto r = Run(mit);
  // The exception covers no day of the run, yet its start is kept for counting the plan weeks.
  ASSERT_EQ(r->ManualStarts.Count(), 1);
  EXPECT_EQ(r->Day(1).PlanStartDate, D(6, 5, 2024));
  EXPECT_EQ(r->Day(1).PlanStartWeek, 2);
  // Four weeks after a week-2 Monday: week 2 again.
  EXPECT_EQ(r->Day(1).PlanWeek, 2);
  EXPECT_EQ(r->Day(1).DayRuleNumber, 2);
}

// TEST_P only defines the tests; they run for the parameters instantiated here.
KALVEX_INSTANTIATE_DB_TEST(RuleSourcesTest);

}  // namespace
}  // namespace kalvex
