// The target time of each day and the working-day count.
//
// TargetTime sums the day rule's sections (less its planned breaks and the
// automatic account amount), keeps that as ProfileTarget and reduces the
// target for holidays, sickness, rest days and absences; a non-zero target
// becomes a "99999010" line from the first section's start. Days of a week
// rule evaluated by the week get no daily target. It leaves CurDayRule
// unloaded (number -1) after a deployment day's base rule.
//
// CountWorkingDays marks the days 1..DayCount that owe work and sets
// StopRequested, which ends a run that only counts days.
//
// Needs the planned minutes and breaks, the calendar and absence steps and
// the automatic account amount of the day. A reason without a row leaves
// its item out.
#pragma once

#include <cstdint>

#include "common/rules/tagesregeln.h"
#include "common/core/obtime.h"
#include "engine/attendance/ergebnis.h"

namespace kalvex {

// The minutes the rule's sections give and the start of the target line.
std::int32_t SectionTarget(const tTagesregeln& rule, tObTime& start);

void TargetTime(tErgebnis_PZE_Vorstufe& result);
void CountWorkingDays(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
