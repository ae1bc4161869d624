/*
 * Runs the attendance evaluation of one employee by preparing a result and calling a fixed table
 * of steps on it, one after another. The steps take no data from each other directly: everything
 * passes through the one result object, the process-wide options and the caches that RunSteps
 * holds open. CalcErgebnisPZE must build the result before it sets the run options, and both must
 * be done before the first step. The walk ends early when IsCalcAborted turns true after a step or
 * when a step throws, and either way FinishRun still runs at the end.
 */
#include "engine/attendance/evaluation_run.h"

#include <array>
#include <atomic>
#include <stdexcept>
#include <string>

#include "common/base/global_state.h"
#include "model/settings/global_options.h"
#include "engine/attendance/attendance_lines.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/boundaries.h"
#include "engine/attendance/breaks.h"
#include "engine/attendance/calendar_absences.h"
#include "engine/attendance/continued_pay.h"
#include "engine/attendance/day_checks.h"
#include "engine/attendance/day_finish.h"
#include "engine/attendance/day_rule_preparation.h"
#include "engine/attendance/deployment_days.h"
#include "engine/attendance/exception_days.h"
#include "engine/attendance/frame_checks.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/overtime.h"
#include "engine/attendance/overtime_lines.h"
#include "engine/attendance/period_close.h"
#include "engine/attendance/planned_values.h"
#include "engine/attendance/rounding.h"
#include "engine/attendance/rule_sources.h"
#include "engine/attendance/shift_cycle.h"
#include "engine/attendance/target_time.h"
#include "engine/attendance/time_accounts.h"
#include "engine/attendance/value_lines.h"
#include "engine/attendance/wage_type_sums.h"
#include "engine/attendance/weekly_targets.h"
#include "engine/message_queue.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/roster/ausnahme_io.h"
#include "platform/debug_check.h"
#include "platform/trace.h"

namespace kalvex {

namespace {

using StepFunction = void (*)(tErgebnis_PZE_Vorstufe&);

// When a step runs; most always do.
enum class When { Always, OffenBisJetzt, FehlVerrechnen, Opt58, DayList };

// One row of the step table. The step is held as a plain function pointer, so the table can be
// constexpr; a step that needs a further argument is wrapped in a lambda without captures, which
// converts to the same pointer type.
struct Step {
  const char* name;
  StepFunction run;
  // Tested immediately before the step and not at the start of the run, so it sees the result as
  // the earlier steps left it.
  When when;
};

// The order of the run. Every step reads what the ones above it wrote, so
// the order is the evaluation's meaning: change it only with the steps.
constexpr auto kSteps = std::to_array<Step>({
    {"rules by exception", ExceptionRules, When::Always},
    {"absence numbers", EarlyAbsenceNumbers, When::Always},
    {"deployment plan", DeploymentPlan, When::Always},
    {"duty roster", [](tErgebnis_PZE_Vorstufe& r) { DutyRoster(r); }, When::Always},
    {"profiles", ProfileRules, When::Always},
    {"time-model days", TimeModelDays, When::Always},
    {"accounts off", ExceptionAccountsOff, When::Always},
    {"fixed balances", ExceptionFixedBalance, When::Always},
    {"department", ExceptionDepartment, When::Always},
    {"calendar exception", ExceptionCalendar, When::Always},
    {"business calendar", BusinessCalendar, When::Always},
    {"simulated bookings", [](tErgebnis_PZE_Vorstufe& r) { ExceptionSimulatedBookings(r, false); }, When::Always},
    {"bookings", LoadBookings, When::Always},
    {"open attendance", CloseOpenAttendance, When::OffenBisJetzt},
    {"simulated bookings on presence", [](tErgebnis_PZE_Vorstufe& r) { ExceptionSimulatedBookings(r, true); },
     When::Always},
    {"midnight", JoinOverMidnight, When::Always},
    {"simulated sections", CloseSimulatedSections, When::Always},
    {"shift start week", ShiftStartWeek, When::Always},
    {"shift week", ShiftWeekPerDay, When::Always},
    {"week rules", WeekRulesFromLinks, When::Always},
    {"deployment day rules", DeploymentDayRules, When::Always},
    {"planned bookings", AddPlannedBookings, When::Always},
    {"day rules", DayRulesFromLinks, When::Always},
    {"internal wage types", RegisterInternalWageTypes, When::Always},
    {"day rule preparation", PrepareDayRules, When::Always},
    {"leave reasons start and stop", AutoStartStopLeaveReasons, When::Always},
    {"travel time", ApplyTravelTime, When::Always},
    {"rounding", RoundBoundaries, When::Always},
    {"capping", CapAndSnap, When::Always},
    {"generated times", ExceptionGeneratedTimes, When::Always},
    {"surcharge bookings", ExceptionSurchargeMarks, When::Always},
    {"job descriptions", ExceptionJobDescr, When::Always},
    {"surcharge marks", MarkSurcharges, When::Always},
    {"start balances", StartBalances, When::Always},
    {"planned minutes", PlanDayMinutes, When::Always},
    {"frame and core time", CheckFrameAndCore, When::Always},
    {"frame clamping", ClampIntoFrame, When::Always},
    {"planned breaks", PlanDayBreaks, When::Always},
    {"section durations", MeasureSections, When::Always},
    {"leave-reason durations", MeasureLeaveReasons, When::Always},
    {"weekend marks", WeekendMarks, When::Always},
    {"absences", DayAbsences, When::Always},
    {"sickness", DaySickness, When::Always},
    {"rest days", RestDays, When::Always},
    {"attendance lines", MakeAttendanceLines, When::Always},
    {"automatic account", AutoAccountOfDay, When::Always},
    {"target time", TargetTime, When::Always},
    {"working days", CountWorkingDays, When::Always},
    {"account upper limits", AccountUpperLimits, When::Always},
    {"deviating break", ExceptionBreak, When::Always},
    {"breaks", DeductBreaks, When::Always},
    {"maximum attendance", CapAttendance, When::Always},
    {"attendance and credits", AttendanceAndCredits, When::Always},
    {"automatic postings", AutoAccountPostings, When::Always},
    {"bonus to account", BonusToAccount, When::Always},
    {"continued-pay wage types", ContinuedPayWageTypes, When::Always},
    {"day counters", CountDays, When::Always},
    {"extra net time", ExceptionExtraNet, When::Always},
    {"overtime and undertime", OvertimeAndUndertime, When::Always},
    {"automatic credit", AutoCreditOutOfOvertime, When::Always},
    {"overtime rounding", RoundOvertime, When::Always},
    {"value lines", ValueLines, When::Always},
    {"weekly overtime levels", WeeklyOvertimeLevels, When::Always},
    {"weekly attendance target", WeeklyAttendanceTarget, When::Always},
    {"period targets", PeriodTargets, When::Always},
    {"fixed target", FixedTarget, When::Always},
    {"monthly difference", MonthlyDifference, When::Always},
    {"overtime line rounding", RoundOvertimeLines, When::Always},
    {"assigned overtime", AssignedOutOfUnassigned, When::Always},
    {"manual credits", [](tErgebnis_PZE_Vorstufe& r) { ExceptionAccountChanges(r, 6); }, When::Always},
    {"manual debits", [](tErgebnis_PZE_Vorstufe& r) { ExceptionAccountChanges(r, 7); }, When::Always},
    {"account transfers", [](tErgebnis_PZE_Vorstufe& r) { ExceptionAccountChanges(r, 8); }, When::Always},
    {"account allocation", AllocateToAccounts, When::Always},
    {"account day limits", AccountDayLimits, When::Always},
    {"account postings", PostAccountLines, When::Always},
    {"statistics wage types", StatisticsWageTypes, When::Always},
    {"period close", PeriodClose, When::Always},
    {"value lines when full", ValueLinesWhenFull, When::Always},
    {"night minutes", NightMinutesOfDay, When::Always},
    {"night statistics line", NightStatisticsLine, When::Always},
    {"undertime offset", OffsetUndertime, When::FehlVerrechnen},
    {"follow-up wage types", FollowUpWageTypes, When::Always},
    {"wage-type sums", SumWageTypes, When::Always},
    {"valued time", ExceptionValuedTime, When::Always},
    {"marks filter", FilterByMarks, When::Always},
    {"payroll wage types", PayrollWageTypes, When::Opt58},
    {"plausibility", PlausibilityCodes, When::Always},
    {"week sums", WeekSums, When::Always},
    {"first and last times", FirstAndLastTimes, When::Always},
    {"day texts", DayTexts, When::Always},
    {"section and line texts", SectionAndLineTexts, When::Always},
    {"day wage-type list", FillDayWageTypes, When::DayList},
});

// Decides whether a row of the table is run. Two of the conditions look at the result, one at the
// global options and one at the caller's argument, which is passed through because the result does
// not carry it.
bool StepApplies(When when, const tErgebnis_PZE_Vorstufe& result, bool fehlVerrechnen) {
  switch (when) {
    case When::Always: return true;
    case When::OffenBisJetzt: return result.CloseAtEnd;
    case When::FehlVerrechnen: return fehlVerrechnen;
    case When::Opt58: return GlobalOptions.Opt_58;
    // CalcErgebnisPZE allocates this list before the steps when MitTagesLA is set. The pointer
    // itself is the switch, so the step that fills the list is not started without one.
    case When::DayList: return result.DayWageTypes != nullptr;
  }
  // Reached only by a value outside the enumeration. The switch has no default on purpose of the
  // check: a compiler can then warn when a new enumerator has no case here.
  return false;
}

// Closes the employee's absence and exception caches however the steps end.
class EmployeeCaches {
 public:
  // Both caches are opened for the same employee and the same dates, so steps that look up
  // absences and exceptions work on one common span.
  EmployeeCaches(std::int32_t mitID, const tObDate& from, const tObDate& to) {
    OpenAbwesenheitCache(mitID, from, to);
    OpenAusnahmeCache(mitID, from, to);
  }
  // Runs when RunSteps is left, be it after the last step, after an abort or while an error
  // travels up. The caches are therefore already closed when FinishRun lets the message queue
  // work.
  ~EmployeeCaches() {
    CloseAbwesenheitCache();
    CloseAusnahmeCache();
  }
  // A copy would close the caches a second time, or while the first object still needs them open.
  EmployeeCaches(const EmployeeCaches&) = delete;
  EmployeeCaches& operator=(const EmployeeCaches&) = delete;
};

#ifndef NDEBUG
// The steps share process-wide caches without locks; an overlapping run is
// a caller's fault that would mix two employees' data.
std::atomic<bool> runActive{false};

// Debug builds only. One flag for the whole process marks a run as active from the construction of
// the guard to its destruction, whichever thread the run is on.
class OverlapGuard {
 public:
  // The exchange sets the flag and returns its former value in one atomic step. When two threads
  // start at the same moment, only one of them reads false; a separate read and write could let
  // both pass.
  OverlapGuard() {
    // Stops the program as every broken rule does: a caller that catches
    // errors to answer "failed" must not take this for one.
    if (runActive.exchange(true)) {
      Trace("CalcErgebnisPZE: an evaluation run started while another one is running");
      BreakRule("OverlapGuard: an attendance evaluation run started while another one is running");
    }
  }
  ~OverlapGuard() { runActive = false; }
  OverlapGuard(const OverlapGuard&) = delete;
  OverlapGuard& operator=(const OverlapGuard&) = delete;
};
#else
struct OverlapGuard {};
#endif

// Replaces a null date by 31.12.2099. CalcErgebnisPZE applies it to both ends: a null To makes the
// range open, while a null From with a To in 2024, for example, becomes a range whose From lies
// after its To.
tObDate OpenEndAsFarFuture(const tObDate& date) { return date.IsNull() ? tObDate(31, 12, 2099) : date; }

void RunSteps(tErgebnis_PZE_Vorstufe& result, bool fehlVerrechnen) {
  // Must live as long as the loop below, since its destructor closes the caches the steps read.
  const EmployeeCaches caches(result.Employee.RecNo, result.FirstSlotDate, result.LastSlotDate);
  for (const Step& step : kSteps) {
    if (!StepApplies(step.when, result, fehlVerrechnen)) continue;
    step.run(result);
    // Asked after a step and not before it, so the first step that applies runs even if an abort
    // is already requested. The loop does not interrupt a running step, and the results of the
    // steps done so far stay in the result.
    if (IsCalcAborted(result)) break;
  }
}

// The end of every run. Not a destructor: the program's event processing
// may throw, and an exception leaving a destructor would end the process.
void FinishRun(tErgebnis_PZE& result) {
  // Set before the message queue runs, so the mark is in place even if event processing throws.
  // Only the process-wide flag is looked at: a stop through StopRequested ends the steps without
  // setting Stopped here.
  if (CalcAbortRequested) result.Stopped = true;
  if (ShowErrorDialogs) RunMessageQueue();
}

}  // namespace

// StopRequested counts only together with UseOwnStop, which CalcErgebnisPZE sets from
// NurTageszaehlung. In other runs a set StopRequested does not end the steps.
bool IsCalcAborted(const tErgebnis_PZE_Vorstufe& result) {
  return CalcAbortRequested || (result.UseOwnStop && result.StopRequested);
}

// Ergebnis is both input and output. It is filled before any step runs, so the caller holds the
// result even when this function throws.
void CalcErgebnisPZE(const tMitarbeiter& Mitarbeiter, const tObDateRange& Zeitraum, bool FehlVerrechnen,
                     bool MitTagesLA, bool MitAbschluss, bool AbschlussAlsLA, bool Reserve, bool OffenBisJetzt,
                     bool NurTageszaehlung, std::unique_ptr<tErgebnis_PZE>& Ergebnis) {
  // Held to the end of the function, so Create and the message queue count as part of the run too:
  // an event handler that starts another evaluation from inside RunMessageQueue trips the guard in
  // a debug build.
  [[maybe_unused]] const OverlapGuard guard;
  const tObDateRange range{OpenEndAsFarFuture(Zeitraum.From), OpenEndAsFarFuture(Zeitraum.To)};
  // A result handed in is built afresh (Create), so a batch may reuse one
  // result and its slots for all its employees.
  if (!Ergebnis) Ergebnis = std::make_unique<tErgebnis_PZE>();
  tErgebnis_PZE& result = *Ergebnis;
  // Has to come before the options below are stored, because it rebuilds the result and a reused
  // one may still carry the options of the previous employee.
  result.Create(range, Mitarbeiter);
  if (ShowErrorDialogs) RunMessageQueue();

  // A result that is Stopped after Create has nothing to evaluate. It skips the options and the
  // steps and goes straight to FinishRun.
  if (!result.Stopped) {
    if (MitTagesLA) result.DayWageTypes = std::make_unique<tLA_Tagesliste>();
    result.CloseAtEnd = OffenBisJetzt;
    result.RunOption3 = Reserve ? 1 : 0;
    result.RunOption1 = MitAbschluss ? 1 : 0;
    result.RunOption2 = AbschlussAlsLA ? 1 : 0;
    // Lets a run for the day count alone be ended through its own result, without raising the flag
    // that aborts every evaluation in the process.
    result.UseOwnStop = NurTageszaehlung;
    try {
      RunSteps(result, FehlVerrechnen);
    } catch (...) {
      // A result whose steps broke off is no evaluation: a caller that
      // catches the error and looks at the result must not take it for one.
      result.Stopped = true;
      // The end of the run belongs to a failed run too. The step's error is
      // the one the caller must see; a program's event loop failing on top
      // of it is only traced.
      try {
        FinishRun(result);
      } catch (const std::exception& e) {
        Trace(std::string("CalcErgebnisPZE: the message queue failed after a failed step: ") + e.what());
      } catch (...) {
        Trace("CalcErgebnisPZE: the message queue failed after a failed step");
      }
      // The inner handlers have ended by now, so this rethrows the step's own error with its
      // original type, not one from the message queue.
      throw;
    }
  }
  // Reached by complete, aborted and never started runs. A run with a failed step has had its
  // FinishRun in the handler above and left by the rethrow, so it does not come here.
  FinishRun(result);
}

}  // namespace kalvex
