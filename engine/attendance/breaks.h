// Break deduction: the breaks of the day rule taken out of the day's
// attendance. A deducted break turns the covered "99999000" into "99999001";
// a break the employee booked stays "99999002".
//
// Entry point: DeductBreaks, after the target time and the deviating break
// of an exception day, before overtime. Every slot is evaluated; the
// result's break total takes the days 1..DayCount.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

// Per day with attendance and without a deviating break, breaks 1..10 of
// the rule in order, each against the attendance left by the ones before:
// clock-window breaks (fixed, tolerant of a booked break, or shortened to
// the threshold) and duration breaks (from the first start, or from where
// the attendance reaches the threshold). BreakMinutes of every day :=
// minutes of "99999001", "99999002" and "99999009".
void DeductBreaks(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
