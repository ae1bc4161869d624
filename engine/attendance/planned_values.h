// What the day rule plans for a day and what the sections measure: planned
// minutes and range, planned break minutes, section minutes, leave-reason
// minutes and the day counters.
//
// Entry points in the run's order: PlanDayMinutes, PlanDayBreaks,
// MeasureSections, MeasureLeaveReasons, CountDays. Every slot is
// evaluated; the result's totals take only the days 1..DayCount.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

// The day's planned range is this one of its ten time ranges.
inline constexpr int kPlannedRange = 1;

// PlannedMinutes and the planned range from the rule's sections; on a
// planned deployment day also BasePlannedMinutes of the base rule.
void PlanDayMinutes(tErgebnis_PZE_Vorstufe& result);
// PlannedBreaks: the breaks that apply and whose threshold the planned
// minutes reach (BasePlannedBreaks likewise).
void PlanDayBreaks(tErgebnis_PZE_Vorstufe& result);
// Minutes of every section with both boundaries, GrossMinutes.
void MeasureSections(tErgebnis_PZE_Vorstufe& result);
// LeaveMinutes per leave reason of the sections that start with one.
void MeasureLeaveReasons(tErgebnis_PZE_Vorstufe& result);
// The counters the rule increments, on days with sections in the range.
void CountDays(tErgebnis_PZE_Vorstufe& result);

// The planned minutes and range of one rule (the step's core).
std::int32_t PlannedMinutesOf(const tTagesregeln& rule, tObTimeRange& range);
// The planned break minutes of one rule for the day at `index`.
std::int32_t PlannedBreaksOf(const tErgebnis_PZE_Vorstufe& result, const tTagesregeln& rule, std::int32_t index,
                             std::int32_t plannedMinutes);

}  // namespace kalvex
