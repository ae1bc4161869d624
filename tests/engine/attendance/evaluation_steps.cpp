/*
 * Builds day rule R and drives a result through the evaluation steps in two fixed blocks.
 * RunBoundarySteps works on the section boundaries and the day plan; RunLineSteps then makes the
 * lines, deducts breaks and counts days. Both change the one result passed in, so the boundary
 * block belongs before the line block.
 */
#include "tests/engine/attendance/evaluation_steps.h"

#include "engine/attendance/attendance_lines.h"
#include "engine/attendance/boundaries.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/breaks.h"
#include "engine/attendance/frame_checks.h"
#include "engine/attendance/planned_values.h"
#include "engine/attendance/rounding.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

tTagesregeln_Abschnitt ClockWindow(const tObTime& from, const tObTime& to) {
  tTagesregeln_Abschnitt a;
  a.Kind.SetAll(true, true, false, false);
  a.Range.Start = from;
  a.Range.End = to;
  a.CalcDuration();
  return a;
}

tTagesregeln_Abschnitt Duration(const tObTime& duration, const tObTime& maximum) {
  tTagesregeln_Abschnitt a;
  a.Kind.SetAll(false, true, false, false);
  // Range carries lengths here, not clock times: Start is the duration and End the maximum.
  a.Range.Start = duration;
  a.Range.End = maximum;
  a.CalcDuration();
  return a;
}

tTagesregeln RuleR() {
  tTagesregeln r;
  r.SetDefaults();
  r.Nummer = kRuleR;
  r.Abschnitte[1] = ClockWindow(T(8, 0), T(16, 30));
  r.GleitBeginn.Start = T(6, 0);
  r.GleitBeginn.End = T(9, 0);
  r.GleitEnde.Start = T(15, 0);
  r.GleitEnde.End = T(19, 0);
  r.Pausen[1].Kind.Defined = true;
  // Break 1 lies inside section 1, so a full day of 510 minutes leaves 480 after it.
  r.Pausen[1].Abschnitt = ClockWindow(T(12, 0), T(12, 30));
  r.Pausen[1].Schwelle = T(6, 0);
  return r;
}

void RunBoundarySteps(tErgebnis_PZE& result) {
  CloseSimulatedSections(result);
  AddPlannedBookings(result);
  AutoStartStopLeaveReasons(result);
  ApplyTravelTime(result);
  RoundBoundaries(result);
  CapAndSnap(result);
  MarkSurcharges(result);
  PlanDayMinutes(result);
  CheckFrameAndCore(result);
  ClampIntoFrame(result);
}

void RunLineSteps(tErgebnis_PZE& result) {
  PlanDayBreaks(result);
  MeasureSections(result);
  MeasureLeaveReasons(result);
  MakeAttendanceLines(result);
  DeductBreaks(result);
  CapAttendance(result);
  CountDays(result);
}

}  // namespace kalvex::testing
