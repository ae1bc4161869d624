// The plausibility codes of a day, one case each.
#include <gtest/gtest.h>

#include <functional>

#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/day_checks.h"
#include "model/bookings/zeitbuchung.h"
#include "tests/engine/attendance/evaluation_week.h"
#include "tests/engine/attendance/short_names.h"

namespace kalvex {
namespace {

using testing::T;

// Monday 3.6.2024 is index 1.
using testing::Mo, testing::Tu;

// The helpers put sections and totals on the day without running the whole evaluation, so a case
// supplies the minutes it needs itself.
class DayChecksTest : public testing::EvaluationWeekTest {
 protected:
  // A section from..to (either may be unset) with the kind of its start.
  static TZeitAbschnitt& Section(tErgebnis_PZE& r, std::int32_t index, const tObTime* from, const tObTime* to,
                                 std::uint8_t startKind = 'K') {
    TZeitAbschnitt s;
    if (from != nullptr) {
      s.Start.IsSet = true;
      s.Start.Time = *from;
      s.Start.Kind = startKind;
    }
    if (to != nullptr) {
      s.End.IsSet = true;
      s.End.Time = *to;
      s.End.Kind = 'G';
    }
    // The key orders the sections by their start, so it has to be made after the times are set and
    // before the insert.
    s.MakeKey();
    tErgebnis_Tag& day = r.Day(index);
    // Hands out the stored section, not the local one, so that a case can still change its
    // minutes, origin or day offset.
    return day.Sections.At(day.Sections.Insert(s));
  }
  // An attended day: 08:00-16:30 with its times.
  static void Worked(tErgebnis_PZE& r, std::int32_t index) {
    Work(r, index, T(8, 0), T(16, 30));
    // Set by hand, as the steps that derive them do not run here: 510 minutes less a break of 30,
    // equal to the target.
    r.Day(index).NetTime = 480;
    r.Day(index).Target = 480;
  }
  // Goes through AddBookingToDay instead of inserting a section, so the comes and goes are paired
  // by the engine's own code.
  static void Book(tErgebnis_PZE& r, const tObTime& time, std::uint8_t kind) {
    tZeitbuchung_PZE booking;
    booking.Zeit = time;
    booking.Art = kind;
    AddBookingToDay(r.Day(Mo), booking, true);
  }
};

struct CodeCase {
  const char* name;
  std::function<void(tErgebnis_PZE&)> prepare;  // Monday and the options
  std::uint8_t code;
};

TEST_P(DayChecksTest, OneCodePerDay) {
  // Static, so that the lambdas can name them without a capture; Section takes addresses, which
  // rules out passing temporaries.
  static const tObTime k8 = T(8, 0), g12 = T(12, 0), k14 = T(14, 0), g17 = T(17, 0), g8 = T(8, 0);
  const CodeCase cases[] = {
      {"a plausible day", [](tErgebnis_PZE& r) { Worked(r, Mo); }, 0},
      {"10: a go without its come",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         Section(r, Mo, nullptr, &g17);
       },
       kErrorNoCome},
      {"11: two comes and one go",
       [](tErgebnis_PZE& r) {
         Book(r, T(8, 0), 'K');
         Book(r, T(9, 0), 'K');
         Book(r, T(17, 0), 'G');
         r.Day(Mo).GrossMinutes = 540;
       },
       kErrorNoGo},
      {"11 replaces an earlier code of the day",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         Section(r, Mo, &k14, nullptr);
         r.Day(Mo).DayError = 19;
       },
       kErrorNoGo},
      // The lone go sorts first (its start counts as 00:00), the open come last.
      {"the last section's code wins",
       [](tErgebnis_PZE& r) {
         // Inserted against their sorted order: if the order of insertion counted, the lone go
         // would be last and give kErrorNoCome.
         Section(r, Mo, &k8, nullptr);
         Section(r, Mo, nullptr, &g17);
       },
       kErrorNoGo},
      {"an earlier code stays when the sections are complete",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         // The 19 outlasts even 2000 break minutes, more than a day has, whereas the open come two
         // cases above replaced it.
         r.Day(Mo).DayError = 19;
         r.Day(Mo).BreakMinutes = 2000;
       },
       19},
      {"12: no day rule", [](tErgebnis_PZE& r) { r.Day(Mo).DayRuleNumber = 0; }, kErrorNoDayProfile},
      {"13: no bookings on a working day", [](tErgebnis_PZE& r) { r.Day(Mo).Target = 480; }, kErrorNoBookings},
      {"13 not for an employee without attendance errors",
       [](tErgebnis_PZE& r) {
         r.Day(Mo).Target = 480;
         r.Employee.NoAnwError = true;
       },
       0},
      {"13 not for a day compensated automatically",
       [](tErgebnis_PZE& r) {
         r.Day(Mo).Target = 480;
         r.Day(Mo).AutoCompensation = true;
       },
       0},
      {"13 not for a day of absence",
       [](tErgebnis_PZE& r) {
         r.Day(Mo).Target = 480;
         r.Day(Mo).ReasonNumber = 1;
       },
       0},
      {"23: unplanned on a deployment day",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         // No deployment times are set, which makes the attended day an unplanned one.
         r.Day(Mo).RuleKind = kRuleDeployment;
       },
       kErrorUnplanned},
      {"24: more come-go pairs than deployed shifts",
       [](tErgebnis_PZE& r) {
         GlobalOptions.Opt_51 = true;
         Section(r, Mo, &k8, &g12);
         Section(r, Mo, &k14, &g17);
         // Two pairs of four and three hours, 420 minutes, stand against the single shift of
         // 08:00-17:00.
         r.Day(Mo).GrossMinutes = 420;
         r.Day(Mo).NetTime = 420;
         r.Day(Mo).RuleKind = kRuleDeployment;
         r.Day(Mo).DeployKind = 1;
         r.Day(Mo).DeployTimes[1].Start = T(8, 0);
         r.Day(Mo).DeployTimes[1].End = T(17, 0);
       },
       kErrorDeployMismatch},
      {"no 24 when the pairs match the shifts",
       [](tErgebnis_PZE& r) {
         GlobalOptions.Opt_51 = true;
         Attendance(r, Mo, T(8, 0), T(16, 30));
         r.Day(Mo).NetTime = 510;
         r.Day(Mo).RuleKind = kRuleDeployment;
         r.Day(Mo).DeployKind = 1;
         r.Day(Mo).DeployTimes[1].Start = T(8, 0);
         r.Day(Mo).DeployTimes[1].End = T(16, 30);
       },
       0},
      {"25: absence and sickness",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         r.Day(Mo).ReasonNumber = 1;
         // The day is attended too and so also meets the conditions of 26 and 27; 25 takes
         // precedence over both.
         r.Day(Mo).ReasonNumber2 = 2;
       },
       kErrorSeveralReasons},
      {"26: present despite an absence",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         r.Day(Mo).ReasonNumber = 1;
       },
       kErrorPresentDespiteAbsence},
      {"26 not on half a day",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         r.Day(Mo).ReasonNumber = 1;
         r.Day(Mo).HalfDay = true;
       },
       0},
      {"27: present despite sickness",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         r.Day(Mo).ReasonNumber2 = 2;
       },
       kErrorPresentDespiteSickness},
      {"27 not for a reason that allows attendance",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         r.Day(Mo).ReasonNumber2 = 2;
         r.Day(Mo).NoCollectiveAttendance = true;
       },
       0},
      {"28: more than a day of attendance",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         // One minute above 24 * 60 = 1440.
         r.Day(Mo).GrossMinutes = 1441;
       },
       kErrorImplausibleResults},
      {"28: net time above the client's maximum",
       [](tErgebnis_PZE& r) {
         // The limit is in minutes and lies below the 480 net that Worked sets.
         GlobalOptions.Opt_23 = 420;
         Worked(r, Mo);
       },
       kErrorImplausibleResults},
      {"28 not for generated times",
       [](tErgebnis_PZE& r) {
         GlobalOptions.Opt_23 = 420;
         Worked(r, Mo);
         r.Day(Mo).HasGeneratedTime = true;
       },
       0},
      {"28: a come and a go without attendance",
       [](tErgebnis_PZE& r) { Section(r, Mo, &k8, &g8); },
       kErrorImplausibleResults},
      {"29: the end before the start",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         Section(r, Mo, &g17, &k14);
       },
       kErrorImplausibleWorkingTime},
      {"29 not with Opt_27",
       [](tErgebnis_PZE& r) {
         GlobalOptions.Opt_27 = true;
         Worked(r, Mo);
         Section(r, Mo, &g17, &k14);
       },
       0},
      {"29: a start on the day before, more than a day earlier",
       [](tErgebnis_PZE& r) {
         Worked(r, Mo);
         TZeitAbschnitt& s = Section(r, Mo, &k14, &g17);
         // From 14:00 on the day before to 17:00 is 27 hours; without the offset the section would
         // last three.
         s.Start.DayOffset = -1;
       },
       kErrorImplausibleWorkingTime},
      {"29: a shift split at midnight longer than a day",
       [](tErgebnis_PZE& r) {
         static const tObTime midnight = T(24, 0), zero = T(0, 0), g9 = T(9, 0);
         // The midnight origin on both sides joins the two sections into one shift: 16 hours on
         // Monday and 9 on Tuesday make 25. Neither part alone exceeds a day, and the code falls
         // on Monday.
         Section(r, Mo, &k8, &midnight).End.Origin = kOriginMidnight;
         r.Day(Mo).GrossMinutes = r.Day(Mo).NetTime = 960;
         Section(r, Tu, &zero, &g9).Start.Origin = kOriginMidnight;
       },
       kErrorImplausibleWorkingTime},
      {"30: breaks above the client's maximum",
       [](tErgebnis_PZE& r) {
         GlobalOptions.Opt_24 = 45;
         Worked(r, Mo);
         r.Day(Mo).BreakMinutes = 46;
       },
       kErrorImplausibleBreaks},
      {"33: a leave longer than its reason allows",
       [](tErgebnis_PZE& r) {
         GlobalSettings.Gehtgruende[5].PlausLimit = T(1, 0);
         Worked(r, Mo);
         // The start kind 5 is the index of the leave reason whose limit applies. Section fills in
         // only the times, so the 120 minutes of 12:00-14:00 are set here; they exceed the limit
         // of 60.
         Section(r, Mo, &g12, &k14, 5).Minutes = 120;
       },
       kErrorLeaveTooLong},
      {"no 33 within the limit",
       [](tErgebnis_PZE& r) {
         GlobalSettings.Gehtgruende[5].PlausLimit = T(2, 0);
         Worked(r, Mo);
         // 120 minutes meet the limit of 2:00 exactly, which still gives no code.
         Section(r, Mo, &g12, &k14, 5).Minutes = 120;
       },
       0},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The options are global and outlive a case: an Opt_23 of 420 left over would give the last
    // case, with its 480 net minutes, a 28 instead of 0. The resets have to come before prepare,
    // which sets options of its own.
    GlobalOptions = tGlobalOptions{};
    GlobalSettings = tGlobalSettings{};
    auto r = Result();
    c.prepare(*r);
    PlausibilityCodes(*r);
    EXPECT_EQ(r->Day(Mo).DayError, c.code);
  }
}

// TEST_P only defines the tests; they run once the suite is instantiated.
KALVEX_INSTANTIATE_DB_TEST(DayChecksTest);

}  // namespace
}  // namespace kalvex
