// The boundary and line steps of the attendance evaluation in the order of
// the evaluation run, and day rule R, for the step tests and the steps
// benchmark alike (so without GoogleTest): when the run's order changes,
// both follow this one list.
//
// Rule R: section 1 a clock window 08:00-16:30 on working days; frame
// 06:00-19:00, core 09:00-15:00; rounding to the minute; break 1
// 12:00-12:30, fixed, threshold 6:00.
#pragma once

#include <cstdint>

#include "engine/attendance/ergebnis.h"

namespace kalvex::testing {

inline constexpr std::int32_t kRuleR = 500;

tTagesregeln RuleR();
// A clock-window section or break window on working days.
tTagesregeln_Abschnitt ClockWindow(const tObTime& from, const tObTime& to);
// A duration section on working days: duration and maximum.
tTagesregeln_Abschnitt Duration(const tObTime& duration, const tObTime& maximum);

// The steps from closing simulated sections to frame clamping.
void RunBoundarySteps(tErgebnis_PZE& result);
// The steps from the planned breaks to the day counters.
void RunLineSteps(tErgebnis_PZE& result);

}  // namespace kalvex::testing
