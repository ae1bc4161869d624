// The evaluation run as its callers see it: input codes, day codes for
// missing master data, the abort flag, the day-count-only run, the day
// wage-type list, a database error in a step, the message-queue hook and
// the guard against overlapping runs.
#include "engine/attendance/evaluation_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "common/base/global_state.h"
#include "engine/attendance/calendar_absences.h"
#include "engine/attendance/day_checks.h"
#include "engine/attendance/rule_sources.h"
#include "engine/attendance/shift_cycle.h"
#include "engine/message_queue.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/zeitbuchung.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/ausnahme_io.h"
#include "model/roster/mitprofil.h"
#include "platform/debug_check.h"
#include "tests/engine/attendance/evaluation_run_fixture.h"
#include "tests/engine/attendance/result_fields.h"
#include "tests/support/schema_tables.h"

namespace kalvex {
namespace {

using testing::D;
using testing::RunFlags;
using testing::T;

constexpr const char* kBreakLine = "99999001";

tObDate DaysAfter(tObDate date, int days) {
  for (int i = 0; i < days; ++i) date.NextDay();
  return date;
}

// Installs a message-queue hook for one test and removes it afterwards.
class HookScope {
 public:
  explicit HookScope(MessageQueueHook hook) { SetMessageQueueHook(std::move(hook)); }
  ~HookScope() { SetMessageQueueHook({}); }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;
};

// Day rule 1: 08:00-16:30 with the fixed break 12:00-12:30 (target 480);
// day rule 2: free. Week rule 1: Monday to Friday rule 1. The employee
// works from 1.1.2020 with calendar 1 and week rule 1; June 2024 starts on
// a Saturday.
class CalcRunTest : public testing::EvaluationRunTest {
 protected:
  void SetUp() override {
    EvaluationRunTest::SetUp();
    if (IsSkipped()) return;
    work_ = FullDayRule(1, {}, {Section(T(8, 0), T(16, 30))}, {FixedBreak(T(12, 0), T(12, 30))});
    free_ = FullDayRule(2, {}, {}, {});
    week_ = WeekRule(1, {free_, work_, work_, work_, work_, work_, free_});
  }

  tMitarbeiter Worker(const tObDate& from = D(1, 1, 2020), const tObDate& to = {}, bool withProfile = true,
                      std::int32_t calendar = 1) {
    tMitarbeiter m = Employee(from, to, {{"DefCalendar", calendar}});
    if (withProfile) Profile(m.RecNo, kProfilArtWochenregel, week_, D(1, 1, 2020));
    return m;
  }

  // An exception day of kind 0 over the whole week that takes the rule of
  // kind manArt (1 shift plan, 2 week rule) from the row `plan`.
  void RuleByException(std::int32_t mit, std::int32_t manArt, std::int32_t plan) {
    Insert("tbl_ausnahme", {{"MitID", mit},
                            {"Art", 0},
                            {"Von", testing::DateValue(3, 6, 2024)},
                            {"Bis", testing::DateValue(9, 6, 2024)},
                            {"man_Art", manArt},
                            {"man_Plan", plan}});
  }

  // Every day code of the evaluated slots.
  static std::set<int> DayCodes(const tErgebnis_PZE& r) {
    std::set<int> codes;
    for (std::int32_t i = r.FirstIndex; i <= r.LastIndex; ++i) codes.insert(r.Day(i).DayError);
    return codes;
  }

  std::int32_t work_ = 0, free_ = 0, week_ = 0;
};

TEST_P(CalcRunTest, InputCodesStopTheRunBeforeAnyStep) {
  const tMitarbeiter worker = Worker();
  tMitarbeiter unknown = worker;
  unknown.RecNo = worker.RecNo + 100;
  const tMitarbeiter left = Worker(D(1, 1, 2020), D(31, 12, 2023));
  struct Case {
    const char* name;
    tMitarbeiter m;
    tObDate from, to;
    std::int32_t code;
  };
  const Case cases[] = {
      {"MitID 0", tMitarbeiter{}, D(3, 6, 2024), D(7, 6, 2024), kResultNotEmployed},
      {"unknown employee", unknown, D(3, 6, 2024), D(7, 6, 2024), kResultNotEmployed},
      {"left before the range", left, D(3, 6, 2024), D(7, 6, 2024), kResultNotEmployed},
      {"From after To", worker, D(7, 6, 2024), D(3, 6, 2024), kResultFromAfterTo},
      {"10001 days", worker, D(1, 1, 2021), DaysAfter(D(1, 1, 2021), 10000), kResultTooManyDays},
      {"an open From counts as 31.12.2099", worker, tObDate{}, D(30, 12, 2099), kResultFromAfterTo},
      {"an open To runs to 31.12.2099", worker, D(1, 1, 2021), tObDate{}, kResultTooManyDays},
      {"an invalid From counts as 31.12.2099", worker, D(31, 2, 2024), D(30, 12, 2099), kResultFromAfterTo},
  };
  Book(worker.RecNo, D(3, 6, 2024), T(8, 0), kBuchungKommen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Run(c.m, c.from, c.to);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Stopped);
    EXPECT_EQ(r->ResultCode, c.code);
    // No step ran: no rule, no section, no list, no cache left open.
    for (std::int32_t i = r->FirstIndex; i <= r->LastIndex; ++i) {
      EXPECT_EQ(r->Day(i).DayRuleNumber, 0);
      EXPECT_EQ(r->Day(i).Sections.Count(), 0);
    }
    EXPECT_EQ(r->DayWageTypes, nullptr);
    EXPECT_FALSE(IsAbwesenheitCacheValid());
    EXPECT_FALSE(AusnahmeCacheValid());
  }
}

TEST_P(CalcRunTest, RangeNarrowedToTheEmploymentAndOpenEnds) {
  struct Case {
    const char* name;
    tObDate entry, leaving, from, to;
    tObDate expectedFrom, expectedTo;
    std::int32_t days;
  };
  const Case cases[] = {
      {"entry within the range", D(10, 6, 2024), {}, D(1, 6, 2024), D(30, 6, 2024), D(10, 6, 2024), D(30, 6, 2024), 21},
      {"leaving within the range", D(1, 1, 2020), D(20, 6, 2024), D(1, 6, 2024), D(30, 6, 2024), D(1, 6, 2024),
       D(20, 6, 2024), 20},
      {"an open To is 31.12.2099", D(1, 1, 2020), {}, D(1, 12, 2099), {}, D(1, 12, 2099), D(31, 12, 2099), 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tMitarbeiter m = Worker(c.entry, c.leaving);
    const auto r = Run(m, c.from, c.to, {.NurTageszaehlung = true});
    EXPECT_FALSE(r->Stopped);
    EXPECT_EQ(r->ResultCode, kResultOk);
    EXPECT_EQ(r->From.Compare(c.expectedFrom), kDateEqual) << r->From.GetDateStr();
    EXPECT_EQ(r->To.Compare(c.expectedTo), kDateEqual) << r->To.GetDateStr();
    EXPECT_EQ(r->DayCount, c.days);
  }
}

TEST_P(CalcRunTest, TenThousandDaysRun) {
  const tMitarbeiter m = Worker();
  const auto r = Run(m, D(1, 1, 2021), DaysAfter(D(1, 1, 2021), 9999), {.NurTageszaehlung = true});
  EXPECT_FALSE(r->Stopped);
  EXPECT_EQ(r->ResultCode, kResultOk);
  EXPECT_EQ(r->DayCount, 10000);
  // 10000 days from a Friday: 1428 weeks and 4 days (Friday to Monday),
  // so 1428 * 5 + 2 working days.
  EXPECT_EQ(r->WorkingDayCount, 1428 * 5 + 2);
}

TEST_P(CalcRunTest, MissingMasterDataGivesDayCodes) {
  // No profile: every day says so, the run itself succeeds.
  {
    const tMitarbeiter m = Worker(D(1, 1, 2020), {}, false);
    const auto r = Run(m, D(3, 6, 2024), D(9, 6, 2024));
    EXPECT_EQ(r->ResultCode, kResultOk);
    EXPECT_FALSE(r->Stopped);
    EXPECT_EQ(DayCodes(*r), std::set<int>{kErrorNoProfile});
  }
  // No calendar: the calendar step replaces any earlier code.
  {
    const tMitarbeiter m = Worker(D(1, 1, 2020), {}, true, 0);
    const auto r = Run(m, D(3, 6, 2024), D(9, 6, 2024));
    EXPECT_EQ(r->ResultCode, kResultOk);
    EXPECT_EQ(DayCodes(*r), std::set<int>{kErrorNoCalendar});
  }
}

TEST_P(CalcRunTest, RulesThatCannotBeLoadedGiveDayCodesNotExceptions) {
  // Rules assigned by an exception day whose master row is gone, and a
  // working-day rule whose time profile is gone.
  struct Case {
    const char* name;
    std::function<void(std::int32_t mit)> damage;
    std::uint8_t monday, saturday;
  };
  const Case cases[] = {
      {"day rule without its time profile",
       [&](std::int32_t) { Exec("DELETE FROM tbl_zeitprofil WHERE Nummer = 'Z1'"); }, kErrorNoDayRule, 0},
      {"week rule of an exception day gone", [&](std::int32_t mit) { RuleByException(mit, 2, week_ + 50); },
       kErrorNoWeekRule, kErrorNoWeekRule},
      // The loader's 16 is replaced by the start-week step, which writes
      // its own code directly: an unknown plan has no weeks.
      {"shift plan of an exception day gone", [&](std::int32_t mit) { RuleByException(mit, 1, 4711); },
       kErrorEmptyShiftPlan, kErrorEmptyShiftPlan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tMitarbeiter m = Worker();
    c.damage(m.RecNo);
    std::unique_ptr<tErgebnis_PZE> r;
    EXPECT_NO_THROW(r = Run(m, D(3, 6, 2024), D(9, 6, 2024)));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->Stopped);
    EXPECT_EQ(r->ResultCode, kResultOk);
    EXPECT_EQ(r->Day(1).DayError, c.monday);
    EXPECT_EQ(r->Day(6).DayError, c.saturday);
  }
}

// A day-rule profile: its rule reaches the days through the day-rule links,
// after the planned bookings. Those must not look for the rule before:
// the days would say "Tagesprofil nicht gefunden" and keep it.
TEST_P(CalcRunTest, DayRuleProfileDaysGetTheirPlausibilityCodes) {
  const tMitarbeiter m = Worker(D(1, 1, 2020), {}, false);
  Profile(m.RecNo, kProfilArtTagesregel, work_, D(1, 1, 2020));
  Shift(m.RecNo, D(3, 6, 2024), T(8, 0), T(16, 30));
  const auto r = Run(m, D(3, 6, 2024), D(4, 6, 2024));
  ASSERT_FALSE(r->Stopped);
  EXPECT_EQ(r->Day(1).DayRuleNumber, 1);
  EXPECT_EQ(r->Day(1).DayError, 0);
  EXPECT_EQ(r->Day(1).NetTime, 480);
  EXPECT_EQ(r->Day(2).DayError, kErrorNoBookings);  // Tuesday, no bookings
}

TEST_P(CalcRunTest, AbortFlagStopsAfterTheFirstStep) {
  const tMitarbeiter m = Worker(D(1, 1, 2020), {}, false);
  CalcAbortRequested = true;
  const auto r = Run(m, D(3, 6, 2024), D(9, 6, 2024));
  EXPECT_TRUE(r->Stopped);
  EXPECT_EQ(r->ResultCode, kResultOk);
  // The profile step (the fifth) would have marked every day 17.
  EXPECT_EQ(DayCodes(*r), std::set<int>{0});
  EXPECT_FALSE(IsAbwesenheitCacheValid());
  EXPECT_FALSE(AusnahmeCacheValid());

  CalcAbortRequested = false;
  const auto again = Run(m, D(3, 6, 2024), D(9, 6, 2024));
  EXPECT_FALSE(again->Stopped);
  EXPECT_EQ(DayCodes(*again), std::set<int>{kErrorNoProfile});
}

TEST_P(CalcRunTest, DayCountOnlyStopsAfterTheWorkingDays) {
  const tMitarbeiter m = Worker();
  for (int d = 3; d <= 7; ++d) Shift(m.RecNo, D(d, 6, 2024), T(8, 0), T(16, 30));
  const auto full = Run(m, D(3, 6, 2024), D(9, 6, 2024));
  const auto count = Run(m, D(3, 6, 2024), D(9, 6, 2024), {.MitTagesLA = false, .NurTageszaehlung = true});

  EXPECT_FALSE(count->Stopped);
  EXPECT_TRUE(count->StopRequested);
  EXPECT_EQ(count->WorkingDayCount, 5);
  EXPECT_EQ(count->TargetTotal, 5 * 480);
  for (std::int32_t i = 1; i <= 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(count->Day(i).Target, i <= 5 ? 480 : 0);
    EXPECT_EQ(Minutes(count->Day(i), kBreakLine), 0);  // the break step did not run
  }
  EXPECT_EQ(count->WageTypeSums.Count(), 0);
  // The full run does deduct the break and sum, so the count run really
  // stopped.
  EXPECT_EQ(Minutes(full->Day(1), kBreakLine), 30);
  EXPECT_GT(full->WageTypeSums.Count(), 0);
  EXPECT_EQ(full->WorkingDayCount, 5);
}

TEST_P(CalcRunTest, DayWageTypeListOnlyWhenAsked) {
  const tMitarbeiter m = Worker();
  Shift(m.RecNo, D(3, 6, 2024), T(8, 0), T(16, 30));
  EXPECT_EQ(Run(m, D(3, 6, 2024), D(9, 6, 2024), {.MitTagesLA = false})->DayWageTypes, nullptr);
  const auto r = Run(m, D(3, 6, 2024), D(9, 6, 2024), {.MitTagesLA = true});
  ASSERT_NE(r->DayWageTypes, nullptr);
  EXPECT_GT(r->DayWageTypes->Count(), 0);  // the last step filled it
}

TEST_P(CalcRunTest, OpenAttendanceStaysOpenWithoutOffenBisJetzt) {
  const tMitarbeiter m = Worker();
  Book(m.RecNo, D(7, 6, 2024), T(8, 0), kBuchungKommen);
  const auto r = Run(m, D(3, 6, 2024), D(7, 6, 2024));
  const tErgebnis_Tag& friday = r->Day(5);
  ASSERT_EQ(friday.Sections.Count(), 1);
  EXPECT_TRUE(friday.Sections.At(0).Start.IsSet);
  EXPECT_FALSE(friday.Sections.At(0).End.IsSet);
}

TEST_P(CalcRunTest, DatabaseErrorReachesTheCallerWithTheResultSet) {
  const tMitarbeiter m = Worker();
  Shift(m.RecNo, D(3, 6, 2024), T(8, 0), T(16, 30));
  Exec("DROP TABLE tbl_bkal_entry");
  std::unique_ptr<tErgebnis_PZE> r;
  EXPECT_ANY_THROW(CalcErgebnisPZE(m, testing::Range(D(3, 6, 2024), D(9, 6, 2024)), true, true, false, false, false,
                                   false, false, r));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->DayCount, 7);
  EXPECT_TRUE(r->Stopped);  // half evaluated, not to be taken for a result
  EXPECT_FALSE(IsAbwesenheitCacheValid());
  EXPECT_FALSE(AusnahmeCacheValid());

  // The table back: the next run works (caches and the overlap guard freed).
  testing::CreateSchemaTables(Data(), {"tbl_bkal_entry"});
  const auto again = Run(m, D(3, 6, 2024), D(9, 6, 2024));
  EXPECT_FALSE(again->Stopped);
  EXPECT_EQ(again->Day(1).NetTime, 480);
}

TEST_P(CalcRunTest, MessageQueueRunsAtStartAndEndOnlyWithErrorDialogs) {
  const tMitarbeiter m = Worker();
  int calls = 0;
  const HookScope hook([&] { ++calls; });
  struct Case {
    const char* name;
    bool dialogs;
    tObDate from, to;
    int calls;
  };
  const Case cases[] = {
      {"a full run", true, D(3, 6, 2024), D(9, 6, 2024), 2},
      {"a stopped run", true, D(9, 6, 2024), D(3, 6, 2024), 2},
      {"without error dialogs", false, D(3, 6, 2024), D(9, 6, 2024), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls = 0;
    ShowErrorDialogs = c.dialogs;
    Run(m, c.from, c.to);
    EXPECT_EQ(calls, c.calls);
  }
  // A step that fails still lets the queue run at the end.
  ShowErrorDialogs = true;
  calls = 0;
  Exec("DROP TABLE tbl_bkal_entry");
  EXPECT_ANY_THROW(Run(m, D(3, 6, 2024), D(9, 6, 2024)));
  EXPECT_EQ(calls, 2);
}

TEST_P(CalcRunTest, FailingMessageQueueAtTheEndReachesTheCaller) {
  const tMitarbeiter m = Worker();
  int calls = 0;
  const HookScope hook([&] {
    if (++calls % 2 == 0) throw std::runtime_error("event loop");
  });
  ShowErrorDialogs = true;
  // After the steps and after a stopped start alike: an error, no ended
  // process.
  EXPECT_THROW(Run(m, D(3, 6, 2024), D(9, 6, 2024)), std::runtime_error);
  EXPECT_THROW(Run(m, D(9, 6, 2024), D(3, 6, 2024)), std::runtime_error);
  // A failed step's error wins over the event loop's.
  Exec("DROP TABLE tbl_bkal_entry");
  try {
    Run(m, D(3, 6, 2024), D(9, 6, 2024));
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()), "event loop");
  }
  EXPECT_FALSE(IsAbwesenheitCacheValid());
  // Nothing is left held: the next run works.
  testing::CreateSchemaTables(Data(), {"tbl_bkal_entry"});
  ShowErrorDialogs = false;
  EXPECT_EQ(Run(m, D(3, 6, 2024), D(9, 6, 2024))->ResultCode, kResultOk);
}

// One result handed to the run for two different employees, one after the
// other, gives each what a fresh result gives, field for field.
TEST_P(CalcRunTest, AReusedResultGivesEachEmployeeWhatAFreshOneGives) {
  const tMitarbeiter anna = Worker();
  Insert("tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}});
  Insert("tbl_mit_zkto", {{"MitID", anna.RecNo}, {"Nummer", 1}, {"InUse", true}, {"Saldo", 90}});
  Shift(anna.RecNo, D(3, 6, 2024), T(7, 40), T(17, 10));
  Shift(anna.RecNo, D(4, 6, 2024), T(8, 0), T(12, 0));
  Shift(anna.RecNo, D(6, 6, 2024), T(22, 0), T(6, 0));
  // Bernd's week starts on another weekday, so his slots lie elsewhere.
  tMitarbeiter bernd = Employee(D(1, 1, 2020), {}, {{"DefCalendar", 1}, {"CalcDOW", 3}});
  Profile(bernd.RecNo, kProfilArtWochenregel, week_, D(1, 1, 2020));
  const std::int32_t vacation = Insert("tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0}});
  Absence(bernd.RecNo, vacation, D(11, 6, 2024), D(12, 6, 2024));
  Holiday(1, D(13, 6, 2024));
  Shift(bernd.RecNo, D(10, 6, 2024), T(9, 0), T(18, 0));

  const auto freshAnna = testing::ResultFields(*Run(anna, D(3, 6, 2024), D(9, 6, 2024)));
  const auto freshBernd = testing::ResultFields(*Run(bernd, D(1, 6, 2024), D(16, 6, 2024)));
  ASSERT_NE(freshAnna, freshBernd);
  std::unique_ptr<tErgebnis_PZE> reused;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CalcErgebnisPZE(anna, testing::Range(D(3, 6, 2024), D(9, 6, 2024)), true, true, false, false, false, false,
                    false, reused);
    const tErgebnis_PZE* first = reused.get();
    EXPECT_EQ(testing::ResultFields(*reused), freshAnna);
    CalcErgebnisPZE(bernd, testing::Range(D(1, 6, 2024), D(16, 6, 2024)), true, true, false, false, false, false,
                    false, reused);
    EXPECT_EQ(reused.get(), first);  // the same result, built afresh
    EXPECT_EQ(testing::ResultFields(*reused), freshBernd);
  }
}

TEST_P(CalcRunTest, OverlappingRunIsReportedInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "the overlap guard exists in debug builds only";
#else
  const tMitarbeiter m = Worker();
  // The hook runs inside a run, the place where a program's event loop
  // could start a second one.
  std::unique_ptr<tErgebnis_PZE> inner;
  const HookScope hook([&] {
    SetMessageQueueHook({});
    CalcErgebnisPZE(m, testing::Range(D(3, 6, 2024), D(9, 6, 2024)), true, true, false, false, false, false, false,
                    inner);
  });
  ShowErrorDialogs = true;
  {
    // A broken rule, not an error a caller may catch as a failure.
    const RuleThrowScope asThrow;
    EXPECT_THROW(Run(m, D(3, 6, 2024), D(9, 6, 2024)), RuleBroken);
  }
  EXPECT_EQ(inner, nullptr);
  // The guard is free again.
  EXPECT_FALSE(Run(m, D(3, 6, 2024), D(9, 6, 2024))->Stopped);
#endif
}

KALVEX_INSTANTIATE_DB_TEST(CalcRunTest);

}  // namespace
}  // namespace kalvex
