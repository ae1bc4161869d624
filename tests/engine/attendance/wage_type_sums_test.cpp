// Statistics wage types, the undertime offset, follow-up and load wage
// types, the wage-type sums with job links, the marks filter and the
// payroll wage types.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/wage_type_sums.h"
#include "platform/trace.h"
#include "tests/engine/attendance/evaluation_week.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;
using Strings = std::vector<std::string>;

// A line's number finds the sum a search by its text finds: after sums were
// put in front of it, after its sum was taken out and another took its
// place, and with duplicates, where a search answers the first of them.
TEST(WageTypeSumList, ALinesNumberFindsWhatASearchFinds) {
  tLASummenListe list;
  const WageTypeNumber a("A");
  const WageTypeNumber b("B");
  AddWageTypeSum(list, b, 0, 10);
  AddWageTypeSum(list, b, 0, 5);
  ASSERT_NE(list.FindSum(b), nullptr);
  EXPECT_EQ(list.FindSum(b)->Minutes, 15);
  AddWageTypeSum(list, a, 3, 1);  // in front of B, which moves
  AddWageTypeSum(list, b, 0, 1);
  EXPECT_EQ(list.FindSum("A")->Minutes, 1);
  EXPECT_EQ(list.FindSum("A")->Flag, 3);
  EXPECT_EQ(list.FindSum("B")->Minutes, 16);
  EXPECT_EQ(list.FindSum(b), list.FindSum("B"));

  ASSERT_NE(list.DeleteByKey("B"), nullptr);
  AddWageTypeSum(list, "C", 0, 7);  // may reuse B's place and storage
  EXPECT_EQ(list.FindSum(b), nullptr);
  AddWageTypeSum(list, b, 0, 2);
  EXPECT_EQ(list.FindSum("B")->Minutes, 2);
  EXPECT_EQ(list.FindSum(b), list.FindSum("B"));

  list.SetDuplicates(true);
  auto second = std::make_unique<tLASummenEintrag>();
  second->WageType = "B";
  second->Minutes = 4;
  ASSERT_TRUE(list.Insert(std::move(second)));  // a second sum of B, in front
  EXPECT_EQ(list.FindSum(b), list.FindSum("B"));
  EXPECT_EQ(list.FindSum(b)->Minutes, 4);
  EXPECT_EQ(list.Count(), 4);
}

// Monday 3.6.2024 is index 1, Sunday 9.6. index 7; the slots run from
// Monday 27.5. (index -6).
using testing::Mo, testing::Tu, testing::We, testing::Su;

class WageTypeSumsTest : public testing::EvaluationWeekTest {
 protected:
  // Points a wage-type reference column of `recNo` at another wage type.
  void Refer(std::int32_t recNo, const std::string& column, std::int32_t target) {
    Exec("UPDATE tbl_lohnart SET " + column + " = " + std::to_string(target) + " WHERE RecNo = " +
         std::to_string(recNo));
  }
  static std::int32_t Sum(const tErgebnis_PZE& r, const std::string& wageType) {
    const tLASummenEintrag* sum = r.WageTypeSums.FindSum(wageType);
    return sum != nullptr ? sum->Minutes : -1;  // -1: no sum at all
  }
  static tBewertungsEintrag& FirstLine(tErgebnis_PZE& r, std::int32_t index, const std::string& wageType) {
    for (tBewertungsEintrag& line : r.Day(index).Lines) {
      if (line.WageType == wageType) return line;
    }
    throw std::runtime_error("no line " + wageType);
  }
};

// ---- statistics wage types ----

TEST_P(WageTypeSumsTest, StatisticsLinesCarryTheDayValuesOfTheRange) {
  for (const char* nummer : {"ANW", "SOLL", "IST", "DIFF", "PAU", "NACHT", "UEB", "ANWTG", "SOLLTG"}) {
    WageType(nummer);
  }
  GlobalSettings.LA_Anw = "ANW";
  GlobalSettings.SollLA = "SOLL";
  GlobalSettings.LA_Ist = "IST";
  GlobalSettings.LA_Diff = "DIFF";
  GlobalSettings.LA_Pausen = "PAU";
  GlobalSettings.LA_Nacht = "NACHT";
  GlobalSettings.LA_Ueber = "UEB";
  GlobalSettings.LA_AnwTg = "ANWTG";
  GlobalSettings.LA_SollTg = "SOLLTG";
  auto r = Result();
  for (std::int32_t i : {0, Mo, Tu, We}) {
    tErgebnis_Tag& day = r->Day(i);
    day.GrossMinutes = 510;
    day.BreakMinutes = 30;
    day.NetTime = 450;
    day.Target = 480;
    day.ProfileTarget = 480;
    day.Balance = -30;
    day.NightMinutes = 20;
    day.OvertimeTotal = 15;
  }
  r->Day(Tu).CalendarKind = 0;
  r->Day(We).GrossMinutes = 0;
  StatisticsWageTypes(*r);
  // The night line comes once the night minutes are counted.
  EXPECT_EQ(Minutes(r->Day(Mo), "NACHT"), 0);
  NightStatisticsLine(*r);

  const tErgebnis_Tag& mo = r->Day(Mo);
  EXPECT_EQ(Minutes(mo, "ANW"), 510);
  EXPECT_EQ(Minutes(mo, "SOLL"), 480);
  EXPECT_EQ(Minutes(mo, "IST"), 450);
  EXPECT_EQ(Minutes(mo, "DIFF"), 30);  // without NegAllow the undertime counts as its size
  EXPECT_EQ(Minutes(mo, "PAU"), 30);
  EXPECT_EQ(Minutes(mo, "NACHT"), 20);
  EXPECT_EQ(Minutes(mo, "UEB"), 15);
  EXPECT_EQ(Minutes(mo, "ANWTG"), 60);
  EXPECT_EQ(Minutes(mo, "SOLLTG"), 60);
  EXPECT_EQ(Lines(mo, "ANW"), Strings{"00:00-08:30"});
  // A holiday is no working day unless the rule works on holidays.
  EXPECT_EQ(Minutes(r->Day(Tu), "SOLLTG"), 0);
  // No attendance, no attendance day.
  EXPECT_EQ(Minutes(r->Day(We), "ANWTG"), 0);
  EXPECT_EQ(Minutes(r->Day(We), "SOLLTG"), 60);
  // The day before the range is not counted.
  EXPECT_TRUE(r->Day(0).Lines.IsEmpty());

  auto worksOnHolidays = Result();
  worksOnHolidays->Day(Tu).CalendarKind = 0;
  worksOnHolidays->Day(Tu).ProfileTarget = 480;
  worksOnHolidays->Day(Tu).WorksOnHolidays = true;
  StatisticsWageTypes(*worksOnHolidays);
  EXPECT_EQ(Minutes(worksOnHolidays->Day(Tu), "SOLLTG"), 60);
}

TEST_P(WageTypeSumsTest, TheBalanceKeepsItsSignOnlyWithNegAllow) {
  WageType("DIFF", {{"NegAllow", true}});
  GlobalSettings.LA_Diff = "DIFF";
  auto r = Result();
  r->Day(Mo).Balance = -30;
  StatisticsWageTypes(*r);
  EXPECT_EQ(Minutes(r->Day(Mo), "DIFF"), -30);
}

TEST_P(WageTypeSumsTest, UndertimeAndShortTimeWorkTakeTheClientsWageTypes) {
  WageType("FEHL");
  WageType("KURZ");
  GlobalSettings.FehlLA = "FEHL";
  GlobalSettings.KurzarbLA = "KURZ";
  auto r = Result();
  for (std::int32_t i : {-2, Mo, Su + 1}) {
    Line(*r, i, "99999008", T(15, 0), T(16, 0));
    Line(*r, i, "99999016", T(14, 0), T(15, 0));
  }
  StatisticsWageTypes(*r);
  // Every slot, not only the range.
  for (std::int32_t i : {-2, Mo, Su + 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Lines(r->Day(i), "FEHL"), Strings{"15:00-16:00"});
    EXPECT_EQ(Lines(r->Day(i), "KURZ"), Strings{"14:00-15:00"});
    EXPECT_EQ(Minutes(r->Day(i), "99999008") + Minutes(r->Day(i), "99999016"), 0);
  }
}

// ---- undertime offset ----

TEST_P(WageTypeSumsTest, UndertimeIsOffsetLevelByLevel) {
  const std::int32_t verr = WageType("V", {{"Wert", 50}});
  WageType("L1", {{"VerrEbene", 1}});
  const std::int32_t l2 = WageType("L2", {{"VerrEbene", 2}});
  Refer(l2, "VerrLA", verr);
  auto r = Result();
  Line(*r, Mo, "99999008", T(15, 0), T(18, 0));
  // Level 2 comes first in the days, level 1 is offset first all the same.
  Line(*r, Mo, "L2", T(18, 0), T(20, 0));
  Line(*r, Tu, "L1", T(18, 0), T(20, 0));
  OffsetUndertime(*r);
  EXPECT_EQ(Lines(r->Day(Tu), "99999019"), Strings{"18:00-20:00"});
  EXPECT_EQ(Minutes(r->Day(Tu), "L1"), 0);
  EXPECT_EQ(Lines(r->Day(Mo), "99999019"), Strings{"18:00-19:00"});
  EXPECT_EQ(Lines(r->Day(Mo), "L2"), Strings{"19:00-20:00"});
  EXPECT_EQ(Lines(r->Day(Mo), "V"), Strings{"18:00-19:00"});
  EXPECT_EQ(FirstLine(*r, Mo, "V").AccountFactor, 50);
  EXPECT_EQ(Lines(r->Day(Mo), "99999008"), Strings{"15:00-18:00"});  // the undertime itself stays
  for (std::int32_t i : {Mo, Tu}) {
    for (const tBewertungsEintrag& line : r->Day(i).Lines) EXPECT_FALSE(line.Processed);
  }
}

TEST_P(WageTypeSumsTest, MoreUndertimeThanOffsetLinesEmptiesThemAll) {
  WageType("FEHL");
  WageType("L1", {{"VerrEbene", 1}});
  GlobalSettings.FehlLA = "FEHL";
  auto r = Result();
  Line(*r, Mo, "FEHL", T(8, 0), T(16, 0));
  Line(*r, Mo, "99999008", T(0, 0), T(9, 0));  // FehlLA is set: not the undertime any more
  Line(*r, Tu, "L1", T(18, 0), T(19, 0));
  Line(*r, Su + 1, "L1", T(18, 0), T(19, 0));  // after the range
  OffsetUndertime(*r);
  EXPECT_EQ(Minutes(r->Day(Tu), "99999019"), 60);
  EXPECT_EQ(Minutes(r->Day(Tu), "L1"), 0);
  EXPECT_EQ(Minutes(r->Day(Su + 1), "L1"), 60);
}

// ---- follow-up and load wage types ----

TEST_P(WageTypeSumsTest, FollowUpsCopyAndLoadsCutOut) {
  const std::int32_t a = WageType("A");
  const std::int32_t b = WageType("B");
  const std::int32_t c = WageType("C");
  const std::int32_t d = WageType("D");
  const std::int32_t e = WageType("E");
  Refer(a, "FolgeLA1", b);
  Refer(a, "FolgeLA2", c);
  Refer(a, "BelastLA1", d);
  Refer(b, "FolgeLA1", e);
  auto r = Result();
  Line(*r, Mo, "A", T(8, 0), T(10, 0));
  Line(*r, Mo, "D", T(7, 0), T(12, 0));
  Line(*r, -3, "A", T(8, 0), T(9, 0));  // before the range too
  FollowUpWageTypes(*r);
  EXPECT_EQ(Lines(r->Day(Mo), "A"), Strings{"08:00-10:00"});
  EXPECT_EQ(Lines(r->Day(Mo), "B"), Strings{"08:00-10:00"});
  EXPECT_EQ(Lines(r->Day(Mo), "C"), Strings{"08:00-10:00"});
  EXPECT_EQ(Lines(r->Day(Mo), "E"), Strings{"08:00-10:00"});  // the follow-up of the follow-up
  EXPECT_EQ(Lines(r->Day(Mo), "D"), (Strings{"07:00-08:00", "10:00-12:00"}));
  EXPECT_EQ(Lines(r->Day(-3), "B"), Strings{"08:00-09:00"});
  EXPECT_EQ(FirstLine(*r, Mo, "B").Faktor(), 1.0);
}

struct CycleCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> follows;  // wage type -> its FolgeLA1
  Strings lines;  // wage types of Monday's lines after the step, sorted
};

TEST_P(WageTypeSumsTest, FollowUpChainsEndWhereTheyWouldComeBack) {
  const CycleCase cases[] = {
      {"a wage type following itself", {{"A", "A"}}, {"A"}},
      {"two following each other", {{"A", "B"}, {"B", "A"}}, {"A", "B"}},
      {"a longer circle", {{"A", "B"}, {"B", "C"}, {"C", "A"}}, {"A", "B", "C"}},
  };
  std::vector<std::string> traced;
  SetTraceSink([&](std::string_view line) { traced.emplace_back(line); });
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM tbl_lohnart");
    std::map<std::string, std::int32_t> recNos;
    for (const char* nummer : {"A", "B", "C"}) recNos[nummer] = WageType(nummer);
    for (const auto& [from, to] : c.follows) Refer(recNos[from], "FolgeLA1", recNos[to]);
    traced.clear();
    auto r = Result();
    Line(*r, Mo, "A", T(8, 0), T(10, 0));
    FollowUpWageTypes(*r);
    Strings wageTypes;
    for (const tBewertungsEintrag& line : r->Day(Mo).Lines) wageTypes.push_back(line.WageType.Str());
    std::sort(wageTypes.begin(), wageTypes.end());
    EXPECT_EQ(wageTypes, c.lines);
    // No early return: the sink writes into `traced` until it is reset below.
    EXPECT_EQ(traced.size(), 1u);
    if (!traced.empty()) {
      EXPECT_NE(traced[0].find("follow-up wage type A "), std::string::npos) << traced[0];
    }
  }
  SetTraceSink({});
}

// ---- sums ----

TEST_P(WageTypeSumsTest, SumsCountTheRangeAndLeaveOutExcludedLines) {
  WageType("A");
  auto r = Result();
  Line(*r, Mo, "A", T(8, 0), T(10, 0));
  Line(*r, Tu, "A", T(8, 0), T(9, 0));
  Line(*r, Tu, "A", T(12, 0), T(12, 30));
  Line(*r, 0, "A", T(8, 0), T(9, 0));       // before the range
  Line(*r, Su + 1, "A", T(8, 0), T(9, 0));  // after it
  Line(*r, We, "A", T(8, 0), T(9, 0));
  MarkWageTypeNumber(r->Day(We).Lines, "A");  // the exclusion mark
  Line(*r, We, "99999102", T(9, 0), T(11, 0), 2);  // an account's "(+)" line
  SumWageTypes(*r);
  EXPECT_EQ(Sum(*r, "A"), 210);
  EXPECT_EQ(Sum(*r, "99999102"), -1);
  EXPECT_EQ(r->WageTypeSums.Count(), 1);
  for (const tBewertungsEintrag& line : r->Day(Tu).Lines) EXPECT_EQ(line.Mark2, 0);
}

struct PairCase {
  const char* name;
  bool credit, debit, flag3, automatic;
  std::int32_t sum;  // of the pair wage type
};

TEST_P(WageTypeSumsTest, AccountChangesSumTheirPairWageType) {
  const std::int32_t p = WageType("P", {{"FolBelZKto", true}});
  Refer(p, "FolgeLA1", WageType("F"));
  Refer(p, "BelastLA1", WageType("G"));
  const PairCase cases[] = {
      {"manual credit: taken from the pair wage type", true, false, false, false, -60},
      {"manual debit: paid out", false, true, false, false, 60},
      {"automatic credit", true, false, false, true, 60},
      {"Flag3 alone", false, false, true, false, -60},
      {"neither: not summed", false, false, false, false, -1},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Result();
    Line(*r, Mo, "99999005", T(0, 0), T(1, 0), 2);
    tBewertungsEintrag& line = FirstLine(*r, Mo, "99999005");
    line.Credit = c.credit;
    line.Debit = c.debit;
    line.Flag3 = c.flag3;
    line.Marks[1] = c.automatic;  // set by the automatic account postings
    line.PairWageType = "P";
    SumWageTypes(*r);
    EXPECT_EQ(Sum(*r, "P"), c.sum);
    EXPECT_EQ(Sum(*r, "99999005"), -1);
    if (c.sum == -1) continue;
    EXPECT_EQ(Minutes(r->Day(Mo), "P"), c.sum);
    EXPECT_EQ(Lines(r->Day(Mo), "P"), Strings{"48:00-49:00"});
    EXPECT_EQ(Sum(*r, "F"), c.sum);
    EXPECT_EQ(Sum(*r, "G"), -c.sum);
  }
}

// The follow-up and load wage types of a pair wage type get its minutes
// only with FolBelZKto, both of each.
TEST_P(WageTypeSumsTest, PairWageTypesPassTheirMinutesOnOnlyWithFolBelZKto) {
  for (const bool folBel : {true, false}) {
    SCOPED_TRACE(folBel);
    const std::string tag = folBel ? "Y" : "N";  // wage types of their own per case
    const std::int32_t p = WageType("P" + tag, {{"FolBelZKto", folBel}});
    Refer(p, "FolgeLA1", WageType("F1" + tag));
    Refer(p, "FolgeLA2", WageType("F2" + tag));
    Refer(p, "BelastLA1", WageType("B1" + tag));
    Refer(p, "BelastLA2", WageType("B2" + tag));
    auto r = Result();
    Line(*r, Mo, "99999005", T(0, 0), T(1, 0), 2);
    tBewertungsEintrag& line = FirstLine(*r, Mo, "99999005");
    line.Debit = true;
    line.PairWageType = "P" + tag;
    SumWageTypes(*r);
    EXPECT_EQ(Sum(*r, "P" + tag), 60);
    for (const char* follow : {"F1", "F2"}) EXPECT_EQ(Sum(*r, follow + tag), folBel ? 60 : -1) << follow;
    for (const char* load : {"B1", "B2"}) EXPECT_EQ(Sum(*r, load + tag), folBel ? -60 : -1) << load;
  }
}

TEST_P(WageTypeSumsTest, AJobRelabelsOrCopiesTheLinkedWageType) {
  const std::int32_t a = WageType("A");
  const std::int32_t j = WageType("J");
  const std::int32_t job = Insert("tbl_stamm_jobdescr", {{"Nummer", 7}, {"Bezeichnung", "Schweißen"}});
  Insert("tbl_la_job", {{"LAID", a}, {"JobID", job}, {"JobLAID", j}});
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "Opt_22" : "relabelled");
    GlobalOptions.Opt_22 = keep;
    auto r = Result();
    r->Day(Mo).JobDescr[1] = 7;
    Line(*r, Mo, "A", T(8, 0), T(10, 0));
    Line(*r, Tu, "A", T(8, 0), T(9, 0));  // no job on Tuesday
    SumWageTypes(*r);
    EXPECT_EQ(Sum(*r, "J"), 120);
    EXPECT_EQ(Sum(*r, "A"), keep ? 180 : 60);
    EXPECT_EQ(Lines(r->Day(Mo), "J"), Strings{"08:00-10:00"});
    EXPECT_EQ(Lines(r->Day(Mo), "A"), keep ? Strings{"08:00-10:00"} : Strings{});
    if (!keep) {
      EXPECT_EQ(FirstLine(*r, Mo, "J").AccountFactor, 100);
    }
  }
}

// ---- marks filter ----

TEST_P(WageTypeSumsTest, WageTypesTheMarksExcludeLoseLinesAndSums) {
  WageType("OUT", {{"AusMkm", "X"}});
  WageType("ONLY", {{"EinMkm", "Y"}});
  WageType("IN", {{"EinMkm", "X"}});
  WageType("NEG");
  WageType("NEGOK", {{"NegAllow", true}});
  auto r = Result();
  r->Employee.Merkmale = "XZ";
  for (const char* nummer : {"OUT", "ONLY", "IN"}) {
    Line(*r, Mo, nummer, T(8, 0), T(9, 0));
    Line(*r, -1, nummer, T(8, 0), T(9, 0));
    AddWageTypeSum(r->WageTypeSums, nummer, 0, 60);
  }
  AddWageTypeSum(r->WageTypeSums, "NEG", 0, -30);
  AddWageTypeSum(r->WageTypeSums, "NEGOK", 0, -30);
  FilterByMarks(*r);
  for (std::int32_t i : {-1, Mo}) {
    EXPECT_EQ(Lines(r->Day(i), "OUT"), Strings{});
    EXPECT_EQ(Lines(r->Day(i), "ONLY"), Strings{});
    EXPECT_EQ(Lines(r->Day(i), "IN"), Strings{"08:00-09:00"});
  }
  EXPECT_EQ(Sum(*r, "OUT"), 0);
  EXPECT_EQ(Sum(*r, "ONLY"), 0);
  EXPECT_EQ(Sum(*r, "IN"), 60);
  EXPECT_EQ(Sum(*r, "NEG"), 0);
  EXPECT_EQ(Sum(*r, "NEGOK"), -30);
}

// ---- payroll wage types ----

TEST_P(WageTypeSumsTest, SumsMoveOnceToTheirPayrollWageType) {
  WageType("A", {{"LohnLA", " 0042"}});
  WageType("42", {{"LohnLA", "042"}});  // its own number: stays
  WageType("B", {{"LohnLA", "C"}});
  WageType("C", {{"LohnLA", "D"}});
  WageType("D");
  auto r = Result();
  AddWageTypeSum(r->WageTypeSums, "A", 0, 60);
  AddWageTypeSum(r->WageTypeSums, "42", 0, 10);
  AddWageTypeSum(r->WageTypeSums, "B", 0, 100);
  AddWageTypeSum(r->WageTypeSums, "C", 0, 20);
  AddWageTypeSum(r->WageTypeSums, "D", 0, 1);
  r->WageTypeSums.SetDuplicates(true);  // as the marks filter leaves the list
  PayrollWageTypes(*r);
  EXPECT_EQ(Sum(*r, "A"), 0);
  EXPECT_EQ(Sum(*r, "42"), 70);
  // B moves to C and C to D, each with what it had before: B's minutes
  // do not travel on to D.
  EXPECT_EQ(Sum(*r, "B"), 0);
  EXPECT_EQ(Sum(*r, "C"), 100);
  EXPECT_EQ(Sum(*r, "D"), 21);
}

KALVEX_INSTANTIATE_DB_TEST(WageTypeSumsTest);

}  // namespace
}  // namespace kalvex
