// Deployment-plan days and the day rules derived from their planned
// shifts, and the preparation of the run's day rules.
#include "engine/attendance/deployment_days.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/day_rule_preparation.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/rule_sources.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/mitprofil.h"
#include "tests/engine/attendance/attendance_test_db.h"

namespace kalvex {
namespace {

using testing::D;
using testing::DateValue;
using testing::T;
using testing::TimeValue;

// Takes planned shifts from the database to the day rules a run uses for them. SetUp stores one
// day rule and a week rule that names it for all seven days, Plan() writes the plan rows, and
// Run() takes an employee through the preparing steps in a fixed order and hands back the result.
// The tests then read from each day which kind of rule it got, which week and day rule it came
// from and whether a rule was derived. Plan rows, links and settings must be in place before
// Run().
class DeploymentDaysTest : public testing::AttendanceDbTest {
 protected:
  void SetUp() override {
    AttendanceDbTest::SetUp();
    // A skip in the base's SetUp only returns from that function, so without this check the
    // inserts below would still run.
    if (IsSkipped()) return;
    early_ = DayRule(1, T(6, 0), T(14, 0), {{"RahmenVon", TimeValue(5, 0)}, {"RahmenBis", TimeValue(20, 0)}});
    const std::array<std::int32_t, 7> every = {early_, early_, early_, early_, early_, early_, early_};
    week_ = WeekRule(10, every);
  }

  // Switches the employee to the deployment plan on top of the columns given, with employment from
  // 2020 and no end date.
  std::int32_t NewEmployee(testing::Columns columns) {
    columns.emplace_back("UseEPlan", true);
    return Employee(D(1, 1, 2020), tObDate{}, std::move(columns)).RecNo;
  }
  // One planned day: up to two shifts (empty windows for none).
  void Plan(std::int32_t mit, const tObDate& date, std::int32_t wocheID, const tObTimeRange& s1,
            const tObTimeRange& s2 = {}, testing::Columns more = {}) {
    // The caller's extra columns come first in the row and the fixed ones follow. An empty window
    // still writes its times, but its slot is marked inactive.
    more.insert(more.end(), {{"MitID", mit},
                             {"Datum", DateValue(date.Day, date.Month, date.Year)},
                             {"WocheID", wocheID},
                             {"Active1", !s1.IsEmpty()},
                             {"Von1", TimeValue(s1.Start.Hour, s1.Start.Minute)},
                             {"Bis1", TimeValue(s1.End.Hour, s1.End.Minute)},
                             {"Active2", !s2.IsEmpty()},
                             {"Von2", TimeValue(s2.Start.Hour, s2.Start.Minute)},
                             {"Bis2", TimeValue(s2.End.Hour, s2.End.Minute)}});
    Insert("tbl_einsatz", more);
  }
  static tObTimeRange W(const tObTime& from, const tObTime& to) {
    tObTimeRange r;
    r.Start = from;
    r.End = to;
    return r;
  }
  // The order matters: the plan is read before the links are resolved, and WeekRulesFromLinks
  // comes before DeploymentDayRules because a plan day may take its week rule from a profile link.
  // Index 1 is Monday 3.6., so 2 is Tuesday 4.6. and 8 is the Monday of the second week.
  std::unique_ptr<tErgebnis_PZE> Run(std::int32_t mit) {
    tMitarbeiter m;
    ReadMitarbeiter(m, mit);
    auto r = std::make_unique<tErgebnis_PZE>();
    r->Create(testing::Range(D(3, 6, 2024), D(16, 6, 2024)), m);  // two weeks from Monday
    ExceptionRules(*r);
    DeploymentPlan(*r);
    ProfileRules(*r);
    LoadBookings(*r);
    WeekRulesFromLinks(*r);
    DeploymentDayRules(*r);
    DayRulesFromLinks(*r);
    return r;
  }

  // These are the values that plan rows and profile links refer to. The days report the rules'
  // numbers instead, 1 and 10.
  std::int32_t early_ = 0, week_ = 0;
};

TEST_P(DeploymentDaysTest, DerivedRulesFromThePlannedShifts) {
  const std::int32_t mit = NewEmployee({});
  struct Case {
    const char* name;
    tObDate date;
    tObTimeRange s1, s2;
    std::int32_t before, after;
    tObTime frameFrom, frameTo;
    bool frameMark;
  };
  // The frame reaches from the start of the first shift in use less the tolerance before, to the
  // end of the last one plus the tolerance after: 06:00 - 15 = 05:45 and 14:00 + 30 = 14:30. With
  // the first slot empty it starts from 11:00, at 10:45. Without tolerance the base rule's 05:00
  // to 20:00 is expected.
  const Case cases[] = {
      {"two shifts with tolerance", D(4, 6, 2024), W(T(6, 0), T(10, 0)), W(T(11, 0), T(14, 0)), 15, 30, T(5, 45),
       T(14, 30), false},
      {"only the second slot", D(5, 6, 2024), {}, W(T(11, 0), T(14, 0)), 15, 30, T(10, 45), T(14, 30), false},
      {"without tolerance the rule's frame stays, marked", D(6, 6, 2024), W(T(6, 0), T(10, 0)), {}, 0, 0, T(5, 0),
       T(20, 0), true},
  };
  for (const Case& c : cases) {
    Plan(mit, c.date, week_, c.s1, c.s2,
         {{"TolMinsActive", c.before != 0}, {"TolMinsStart", c.before}, {"TolMinsFinish", c.after}});
  }
  auto r = Run(mit);
  // Derived rules are numbered upwards from the base in the order of the days, so the cases have
  // to stay sorted by date.
  std::int32_t expectedNumber = kDerivedRuleBase;
  for (const Case& c : cases) {
    const tErgebnis_Tag& day = r->Day(r->IndexOfDate(c.date));
    ASSERT_EQ(day.RuleKind, kRuleDeployment) << c.name;
    EXPECT_EQ(day.DeployBaseRule, 1) << c.name;
    EXPECT_EQ(day.DerivedRuleNumber, expectedNumber++) << c.name;
    const tTagesregeln* rule = r->DayRules.Find(day.DerivedRuleNumber);
    ASSERT_NE(rule, nullptr) << c.name;
    // Shifts keep their slot: a day with only the second shift leaves section 1 empty and does not
    // move the shift up.
    EXPECT_EQ(rule->Abschnitte[1].Range.Start, c.s1.Start) << c.name;
    EXPECT_EQ(rule->Abschnitte[1].Range.End, c.s1.End) << c.name;
    EXPECT_EQ(rule->Abschnitte[2].Range.Start, c.s2.Start) << c.name;
    EXPECT_TRUE(rule->Abschnitte[3].Kind.IsUndefined()) << c.name;
    EXPECT_EQ(rule->GleitBeginn.Start, c.frameFrom) << c.name;
    EXPECT_EQ(rule->GleitEnde.End, c.frameTo) << c.name;
    EXPECT_EQ(rule->NoFullDayRahmen, c.frameMark) << c.name;
    // Either the call makes the day's rule the current one, or it is current already. The next
    // check reads the current rule and needs one of the two.
    ASSERT_TRUE(r->GetDayRule(day.Index) || r->CurDayRuleNumber() == day.DerivedRuleNumber) << c.name;
    EXPECT_EQ(r->CurDayRule().Nummer, day.DerivedRuleNumber) << c.name;
  }
  // A free day of the planned week has no week rule of its own: it stays.
  EXPECT_TRUE(r->Day(1).DeployPlanned);
  // Monday 3.6. has no plan row. It counts as a planned free day because other days of its week
  // are planned.
  EXPECT_TRUE(r->Day(1).DeployFree);
  EXPECT_TRUE(r->Day(1).DeployWeekFlag);
  EXPECT_EQ(r->Day(1).RuleKind, kRuleNone);
  // The second week has no working day: no deployment day in it.
  EXPECT_FALSE(r->Day(8).DeployWeekFlag);
  EXPECT_NE(r->Day(8).RuleKind, kRuleDeployment);
}

TEST_P(DeploymentDaysTest, StandardPlanDaysTakeTheWeekRuleOfTheLinks) {
  const std::int32_t mit = NewEmployee({{"EPPlanStandard", true}});
  Insert("tbl_mit_profile", {{"MitID", mit}, {"Profil_Art", kProfilArtWochenregel}, {"Profil_ID", week_},
                             {"Von", DateValue(1, 1, 2024)}});
  // The week rule 0 in the plan row means none of its own, so the 10 expected below can only come
  // from the profile link.
  Plan(mit, D(4, 6, 2024), 0, W(T(6, 0), T(14, 0)));
  Plan(mit, D(5, 6, 2024), 0, W(T(6, 0), T(14, 0)));
  testing::InsertClockBooking(Data(), mit, D(5, 6, 2024), T(6, 5), kBuchungKommen);
  auto r = Run(mit);
  for (std::int32_t i : {2, 3}) {  // without and with a booking
    const tErgebnis_Tag& day = r->Day(i);
    EXPECT_EQ(day.RuleKind, kRuleDeployment) << i;
    EXPECT_EQ(day.DeployWeekRule, 10) << i;
    EXPECT_EQ(day.DayRuleNumber, 1) << i;
  }
}

TEST_P(DeploymentDaysTest, APlanDayWithoutWeekRuleTakesTheStandardOne) {
  struct Case {
    const char* name;
    std::int32_t stdEWPlan;  // the settings' standard week rule (a Nummer)
    bool deployment;
  };
  const Case cases[] = {
      {"the settings' standard week rule", 10, true},
      {"no week rule at all: the day stays", 0, false},
  };
  for (const Case& c : cases) {
    // A new employee for each case keeps the plan row of the case before out of this run. Neither
    // has a profile link, so only the setting can supply a week rule.
    const std::int32_t mit = NewEmployee({});
    Plan(mit, D(4, 6, 2024), 0, W(T(6, 0), T(14, 0)));
    GlobalSettings.StdEWPlan = c.stdEWPlan;
    auto r = Run(mit);
    const tErgebnis_Tag& day = r->Day(2);
    EXPECT_EQ(day.RuleKind == kRuleDeployment, c.deployment) << c.name;
    EXPECT_EQ(day.DeployWeekRule, c.deployment ? 10 : 0) << c.name;
    EXPECT_EQ(day.DayRuleNumber, c.deployment ? 1 : 0) << c.name;
  }
}

TEST_P(DeploymentDaysTest, AWeekRuleThatCannotBeReadLeavesTheDayWithoutRule) {
  const std::int32_t mit = NewEmployee({});
  // The plan names a week rule that was not stored. Unlike a day with no week rule at all, the day
  // still becomes a deployment day, but it ends with rule number 0 and an error.
  Plan(mit, D(4, 6, 2024), 999, W(T(6, 0), T(14, 0)));
  auto r = Run(mit);
  const tErgebnis_Tag& day = r->Day(2);
  EXPECT_EQ(day.RuleKind, kRuleDeployment);
  EXPECT_EQ(day.DayRuleNumber, 0);
  EXPECT_FALSE(r->GetDayRule(2));
  EXPECT_EQ(day.DayError, kErrorNoDayRule);
}

TEST_P(DeploymentDaysTest, PreparedRulesNameTheAccountsPlusWageType) {
  const std::int32_t kto = Insert("tbl_stamm_zkto", {{"Nummer", 4}, {"Bezeichnung", "Gleitzeit"}});
  Exec("UPDATE tbl_bewprofil SET Nummer = 'B1'");
  Insert("tbl_bewprof_entry", {{"ProfID", 1}, {"Typ", 2}, {"Normal", true}, {"Konto", kto}});
  // This employee does not get UseEPlan from NewEmployee, and the day rule comes through the
  // linked week rule.
  const std::int32_t mit = Employee(D(1, 1, 2020), tObDate{}).RecNo;
  Insert("tbl_mit_profile", {{"MitID", mit}, {"Profil_Art", kProfilArtWochenregel}, {"Profil_ID", week_},
                             {"Von", DateValue(1, 1, 2024)}});
  auto r = Run(mit);
  RegisterInternalWageTypes(*r);
  ASSERT_TRUE(RuleReady(r->LoadDayRule(1)));
  PrepareDayRules(*r);
  // Preparing leaves no rule current, so the load that follows reports Loaded and the check reads
  // the prepared rule.
  EXPECT_EQ(r->CurDayRuleNumber(), -1);
  ASSERT_EQ(r->LoadDayRule(1), RuleLoad::Loaded);
  EXPECT_EQ(r->CurDayRule().Werte[1].Lohnart, "99999104");
}

KALVEX_INSTANTIATE_DB_TEST(DeploymentDaysTest);

// ---- preparation on rules built in memory ----

class DayRulePreparationTest : public testing::AttendanceDbTest {};

TEST_P(DayRulePreparationTest, ExclusivePositionsHoldTheStrongerWageType) {
  Insert("tbl_lohnart", {{"Nummer", "150"}, {"Wert", 150.0}});
  Insert("tbl_lohnart", {{"Nummer", "125"}, {"Wert", 125.0}});
  // Has the same Wert as 125, so only StfWert can rank it higher.
  Insert("tbl_lohnart", {{"Nummer", "126"}, {"Wert", 125.0}, {"StfWert", 1.0}});
  const tMitarbeiter m = Employee(D(1, 1, 2020), tObDate{});
  tErgebnis_PZE r;
  r.Create(testing::Range(D(3, 6, 2024), D(3, 6, 2024)), m);
  auto rule = std::make_unique<tTagesregeln>();
  rule->Nummer = 7;
  rule->AllowAfter = true;
  // Each position starts at its own hour, so after an exchange the start time tells where a range
  // came from: 03:00 found at position 4 came from position 3.
  auto slot = [&](int i, const char* la, bool exclusive) {
    rule->Werte[i].Kind.SetAll(true, true, false, exclusive);
    rule->Werte[i].Lohnart = la;
    rule->Werte[i].Range.Start = T(i, 0);
  };
  slot(3, "150", false);
  slot(4, "125", true);   // 150 before it ranks higher: exchanged
  slot(10, "126", true);
  slot(11, "125", true);  // two exclusive: 126 ranks higher by StfWert
  slot(20, "4711", false);
  slot(21, "125", true);  // an unknown wage type never moves
  rule->Werte[30].Konto = 11;  // no eleventh account
  // The list takes over the rule here. The pointer is empty afterwards and slot() must not be
  // called again, so the prepared rule is fetched through Find.
  r.DayRules.InsertRecord(std::move(rule));
  // The day has to name the rule to receive its AllowAfter and AllowBefore.
  r.Day(1).DayRuleNumber = 7;
  PrepareDayRules(r);
  const tTagesregeln& p = *r.DayRules.Find(7);
  EXPECT_EQ(p.Werte[4].Lohnart, "150");
  EXPECT_EQ(p.Werte[4].Range.Start, T(3, 0));  // with its range
  // Only wage type and range change places. The exclusive mark belongs to the position, so 4 stays
  // exclusive with 150 in it and 3 stays open with 125.
  EXPECT_TRUE(p.Werte[4].Kind.IsExclusive());
  EXPECT_EQ(p.Werte[3].Lohnart, "125");
  EXPECT_FALSE(p.Werte[3].Kind.IsExclusive());
  // Both positions are exclusive, and the stronger wage type ends up in the later one: 126 moves
  // from 10 to 11.
  EXPECT_EQ(p.Werte[11].Lohnart, "126");
  EXPECT_TRUE(p.Werte[10].Kind.IsExclusive());
  EXPECT_TRUE(p.Werte[11].Kind.IsExclusive());
  EXPECT_EQ(p.Werte[20].Lohnart, "4711");
  // An account number beyond the last account gets no wage type, and the position stays empty.
  EXPECT_EQ(p.Werte[30].Lohnart, "");
  EXPECT_TRUE(r.Day(1).AllowAfter);   // from the rule
  EXPECT_FALSE(r.Day(1).AllowBefore);
}

KALVEX_INSTANTIATE_DB_TEST(DayRulePreparationTest);

}  // namespace
}  // namespace kalvex
