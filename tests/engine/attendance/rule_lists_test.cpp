// The rule lists of a run and the process-wide caches, on both engines.
#include "engine/attendance/rule_lists.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/attendance/ergebnis.h"
#include "engine/attendance/internal_wage_types.h"
#include "tests/engine/attendance/attendance_test_db.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;

class RuleListsTest : public testing::AttendanceDbTest {
 protected:
  void SetUp() override {
    AttendanceDbTest::SetUp();
    if (IsSkipped()) return;
    Insert("tbl_lohnart", {{"Nummer", "7"}, {"Bezeichnung", "alt"}, {"Wert", 150.0}});
    Insert("tbl_lohnart", {{"Nummer", "8"}, {"Wert", 125.0}});
    Insert("tbl_lohnart", {{"Nummer", "9"}, {"Wert", 125.0}, {"StfWert", 2.0}});
    Insert("tbl_lohnart", {{"Nummer", "0012"}, {"Bezeichnung", "mit Nullen"}});
    DayRule(5, T(8, 0), T(16, 0));
  }
};

TEST_P(RuleListsTest, WageTypesAreFoundWithoutLeadingZeros) {
  for (const bool cached : {false, true}) {
    if (cached) OpenCalcCaches();
    tLohnartListe list(60, 10);
    tLohnart w;
    w.Nummer = "stale";
    // Read by the number as given: "007" is no row, but finds a held "7".
    EXPECT_FALSE(list.FindOrLoad("007", w)) << cached;
    ASSERT_TRUE(list.FindOrLoad("7", w)) << cached;
    w.Nummer = "stale";
    ASSERT_TRUE(list.FindOrLoad("007", w)) << cached;
    EXPECT_EQ(w.Nummer, "7");
    EXPECT_TRUE(list.FindOrLoad(" 7", w)) << cached;
    EXPECT_EQ(list.Count(), 1);
    // A number stored with leading zeros keeps them: found by itself only.
    EXPECT_TRUE(list.FindOrLoad("0012", w));
    EXPECT_EQ(w.Bezeichnung, "mit Nullen");
    EXPECT_TRUE(list.FindOrLoad("0012", w));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.FindOrLoad("4711", w)) << cached;
    EXPECT_TRUE(w.Nummer.empty());
    EXPECT_EQ(w.Faktor(), 1.0);
    CloseCalcCaches();
  }
}

TEST(WageTypeSearchKey, TenCharactersNeverHalfAnUmlaut) {
  EXPECT_EQ(WageTypeRules::SearchKey("00ÜÄÖÜÄÖÜÄÖÜX"), "ÜÄÖÜÄÖÜÄÖÜ");
  EXPECT_EQ(WageTypeRules::SearchKey("0042"), "42");
}

TEST_P(RuleListsTest, RulesOfTheRunAndUnknownNumbers) {
  for (const bool cached : {false, true}) {
    if (cached) OpenCalcCaches();
    tTagesregelnListe days(50, 10);
    tTagesregeln rule;
    ASSERT_TRUE(days.FindOrLoad(5, rule)) << cached;
    EXPECT_EQ(rule.Abschnitte[1].Range.Start, T(8, 0));
    const tTagesregeln* lent = days.Lend(5);
    EXPECT_EQ(lent, days.Lend(5));  // one address for the run
    // A time-model day rule exists only once the run built it.
    EXPECT_FALSE(days.FindOrLoad(99900121, rule));
    EXPECT_EQ(rule.Nummer, 0);
    auto built = std::make_unique<tTagesregeln>();
    built->Nummer = 99900121;
    EXPECT_TRUE(days.InsertRecord(std::move(built)));
    EXPECT_TRUE(days.FindOrLoad(99900121, rule));
    auto again = std::make_unique<tTagesregeln>();
    again->Nummer = 99900121;
    EXPECT_FALSE(days.InsertRecord(std::move(again)));
    EXPECT_EQ(lent, days.Lend(5));
    tWochenregelnListe weeks(20, 5);
    tWochenregeln week;
    EXPECT_FALSE(weeks.FindOrLoad(3, week));
    tSchichtplanListe plans(20, 5);
    TSchichtPlanAusw plan;
    EXPECT_FALSE(plans.FindOrLoad(3, plan));
    CloseCalcCaches();
  }
}

TEST_P(RuleListsTest, OpenCachesHideDatabaseChanges) {
  OpenCalcCaches();
  tLohnartListe first(60, 10);
  tLohnart w;
  ASSERT_TRUE(first.FindOrLoad("7", w));
  EXPECT_EQ(WageTypeCache()->Count(), 1);
  Exec("UPDATE tbl_lohnart SET Bezeichnung = 'neu' WHERE Nummer = '7'");
  tLohnartListe second(60, 10);
  ASSERT_TRUE(second.FindOrLoad("7", w));
  EXPECT_EQ(w.Bezeichnung, "alt");
  // A second open starts afresh.
  OpenCalcCaches();
  EXPECT_EQ(WageTypeCache()->Count(), 0);
  CloseCalcCaches();
  EXPECT_FALSE(CachesActive());
  EXPECT_EQ(WageTypeCache(), nullptr);
  CloseCalcCaches();
  tLohnartListe third(60, 10);
  ASSERT_TRUE(third.FindOrLoad("7", w));
  EXPECT_EQ(w.Bezeichnung, "neu");
}

TEST_P(RuleListsTest, CompareWageTypes) {
  tLohnartListe list(60, 10);
  EXPECT_EQ(CompareWageTypes(list, "7", "8"), 1);
  EXPECT_EQ(CompareWageTypes(list, "8", "7"), 2);
  EXPECT_EQ(CompareWageTypes(list, "9", "8"), 1);  // equal Wert, higher StfWert
  EXPECT_EQ(CompareWageTypes(list, "8", "8"), 0);
  EXPECT_EQ(CompareWageTypes(list, "7", "4711"), 0);
  EXPECT_EQ(CompareWageTypes(list, "", "7"), 0);
}

TEST_P(RuleListsTest, InternalWageTypes) {
  Insert("tbl_stamm_zkto", {{"Nummer", 3}, {"Bezeichnung", "Gleitzeit"}});
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  tErgebnis_PZE r;
  r.Create(testing::Range(D(3, 6, 2024), D(3, 6, 2024)), m);
  RegisterInternalWageTypes(r);
  RegisterInternalWageTypes(r);
  ASSERT_EQ(r.WageTypes.Count(), 40);
  struct Case {
    std::string_view nummer;
    const char* text;
    double wert;
  };
  const Case cases[] = {{kLA_Anwesenheit, "Anwesenheit (bewertet)", 100},
                        {kLA_PauseErfasst, "erfaßte Pause", 100},
                        {kLA_FehlZugeordnet, "Fehlstunden (zugeordnet)", -100},
                        {kLA_FehlOffen, "Fehlstunden (nicht zugeordnet)", -100},
                        {kLA_LfzWochenUeb, "für Wochenüberstunden relevante Lfz.", 100},
                        {"99999103", "Gleitzeit (+)", 100},
                        {"99999203", "Gleitzeit (-)", -100},
                        {"99999110", "Zeitkonto 10 (+)", 100}};
  for (const Case& c : cases) {
    const tLohnart* w = r.WageTypes.Lend(c.nummer);
    ASSERT_NE(w, nullptr) << c.nummer;
    EXPECT_EQ(w->Bezeichnung, c.text);
    EXPECT_EQ(w->Wert, c.wert);
    EXPECT_TRUE(w->Intern);
  }
  EXPECT_EQ(kPlusLA[10], "99999110");
  EXPECT_EQ(kMinusLA[1], "99999201");
}

TEST_P(RuleListsTest, AccountNamesOfInternalWageTypesWithCachesOpen) {
  Insert("tbl_stamm_zkto", {{"Nummer", 3}, {"Bezeichnung", "Gleitzeit"}});
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  const auto name = [&](std::string_view nummer) {
    tErgebnis_PZE r;
    r.Create(testing::Range(D(3, 6, 2024), D(3, 6, 2024)), m);
    RegisterInternalWageTypes(r);
    const tLohnart* w = r.WageTypes.Lend(nummer);
    return w == nullptr ? std::string("?") : w->Bezeichnung;
  };
  OpenCalcCaches();
  EXPECT_EQ(name("99999103"), "Gleitzeit (+)");
  EXPECT_EQ(WageTypeCache()->Count(), 40);
  OtherProgram().ExecSQL("UPDATE tbl_stamm_zkto SET Bezeichnung = 'Flexi' WHERE Nummer = 3");
  EXPECT_EQ(name("99999103"), "Gleitzeit (+)");
  CloseCalcCaches();
  EXPECT_EQ(name("99999103"), "Flexi (+)");
}

TEST_P(RuleListsTest, InternalWageTypeNamesAreCutToFifty) {
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  tErgebnis_PZE r;
  r.Create(testing::Range(D(3, 6, 2024), D(3, 6, 2024)), m);
  RegisterInternalWageType("999990001234", std::string(49, 'x') + "ßü", 100, r);
  const tLohnart* w = r.WageTypes.Lend("9999900012");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Bezeichnung, std::string(49, 'x') + "ß");
}

TEST_P(RuleListsTest, AnUnknownNumberIsAskedOncePerList) {
  tTagesregelnListe days(50, 10);
  EXPECT_EQ(days.Lend(77), nullptr);
  DayRule(77, T(8, 0), T(9, 0));
  EXPECT_EQ(days.Lend(77), nullptr);  // the run does not ask again
  tTagesregelnListe next(50, 10);
  EXPECT_NE(next.Lend(77), nullptr);  // the next run does
  tLohnartListe wageTypes(60, 10);
  tLohnart w;
  EXPECT_FALSE(wageTypes.FindOrLoad("0007", w));  // no row "0007" ...
  EXPECT_TRUE(wageTypes.FindOrLoad("7", w));      // ... does not hide "7"
}

// While the caches are open, a rule or wage type missing once stays
// missing for every run of that opening, also when its row is written in
// between; the next opening reads it.
TEST_P(RuleListsTest, AMissingRuleStaysMissingWhileTheCachesAreOpen) {
  OpenCalcCaches();
  tTagesregelnListe firstRun(50, 10);
  tLohnartListe firstWageTypes(60, 10);
  EXPECT_EQ(firstRun.Lend(77), nullptr);
  EXPECT_EQ(firstWageTypes.Lend("L77"), nullptr);
  DayRuleIn(OtherProgram(), 77, T(8, 0), T(9, 0));
  testing::Insert(OtherProgram(), "tbl_lohnart", {{"Nummer", "L77"}});
  tTagesregelnListe nextRun(50, 10);
  tLohnartListe nextWageTypes(60, 10);
  EXPECT_EQ(nextRun.Lend(77), nullptr);
  EXPECT_EQ(nextWageTypes.Lend("L77"), nullptr);
  CloseCalcCaches();

  OpenCalcCaches();
  tTagesregelnListe afterReopen(50, 10);
  tLohnartListe wageTypesAfterReopen(60, 10);
  EXPECT_NE(afterReopen.Lend(77), nullptr);
  EXPECT_NE(wageTypesAfterReopen.Lend("L77"), nullptr);
  CloseCalcCaches();
}

// A result built again for the next employee keeps the wage types it
// copied from the caches while they stay open; anything else starts afresh.
TEST_P(RuleListsTest, AReusedResultKeepsOnlyCopiesOfTheSameOpening) {
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  tErgebnis_PZE r;
  const auto rebuild = [&] { r.Create(testing::Range(D(3, 6, 2024), D(3, 6, 2024)), m); };
  rebuild();
  ASSERT_NE(r.WageTypes.Lend("7"), nullptr);
  rebuild();
  EXPECT_EQ(r.WageTypes.Count(), 0);  // read by the run itself, caches closed

  OpenCalcCaches();
  rebuild();
  ASSERT_NE(r.WageTypes.Lend("7"), nullptr);
  EXPECT_EQ(r.WageTypes.Lend("4711"), nullptr);
  rebuild();
  EXPECT_EQ(r.WageTypes.Count(), 1);
  ASSERT_NE(r.WageTypes.Lend("7"), nullptr);
  EXPECT_EQ(r.WageTypes.Lend("7")->Bezeichnung, "alt");

  // The next opening of the caches reads the row again.
  Exec("UPDATE tbl_lohnart SET Bezeichnung = 'neu' WHERE Nummer = '7'");
  OpenCalcCaches();
  rebuild();
  EXPECT_EQ(r.WageTypes.Count(), 0);
  ASSERT_NE(r.WageTypes.Lend("7"), nullptr);
  EXPECT_EQ(r.WageTypes.Lend("7")->Bezeichnung, "neu");

  // A record the run inserted itself belongs to that employee only.
  auto own = std::make_unique<tLohnart>();
  own->Nummer = "L1";
  ASSERT_TRUE(r.WageTypes.InsertRecord(std::move(own)));
  rebuild();
  EXPECT_EQ(r.WageTypes.Count(), 0);
  EXPECT_EQ(r.WageTypes.Lend("L1"), nullptr);

  // So does the list of one that ran while the caches were closed.
  ASSERT_NE(r.WageTypes.Lend("8"), nullptr);
  CloseCalcCaches();
  rebuild();
  EXPECT_EQ(r.WageTypes.Count(), 0);
}

// Each opening of the caches gets the internal wage types, also when the
// opening before had them already.
TEST_P(RuleListsTest, EveryOpeningOfTheCachesGetsTheInternalWageTypes) {
  const tMitarbeiter m = Employee(D(1, 1, 2024), tObDate{});
  tErgebnis_PZE r;
  r.Create(testing::Range(D(3, 6, 2024), D(3, 6, 2024)), m);
  for (int opening = 0; opening < 2; ++opening) {
    OpenCalcCaches();
    EXPECT_EQ(WageTypeCache()->Count(), 0) << opening;
    RegisterInternalWageTypes(r);
    RegisterInternalWageTypes(r);
    EXPECT_EQ(WageTypeCache()->Count(), 40) << opening;
    EXPECT_NE(r.WageTypes.Lend(kLA_Anwesenheit), nullptr) << opening;
  }
  CloseCalcCaches();
  tErgebnis_PZE closed;
  closed.Create(testing::Range(D(3, 6, 2024), D(3, 6, 2024)), m);
  RegisterInternalWageTypes(closed);
  EXPECT_EQ(closed.WageTypes.Count(), 40);
}

KALVEX_INSTANTIATE_DB_TEST(RuleListsTest);

}  // namespace
}  // namespace kalvex
