// Weekly and period comparisons of attendance with targets.
//
//   WeeklyOvertimeLevels    up to six levels of weekly overtime of a shift
//                           plan or week rule: level-1 minutes within the
//                           limit go to the offset wage type (or away),
//                           minutes beyond a higher limit to that level
//   WeeklyAttendanceTarget  weeks of a WeekBased week rule: attendance
//                           against Arbeitsstunden onto WeekBasedKto
//   PeriodTargets           SollDiffWert of shift plans, week rules and
//                           deployment days onto SollDiffKto
//   FixedTarget             the employee's FixSoll over the whole range
//   MonthlyDifference       the profile targets against MonDiff
//
// Weeks run from WeekStartWeekday to WeekEndWeekday (ergebnis.h), as the
// slots do; the first slot always starts one. A level,
// wage type or account without a row leaves its item out.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void WeeklyOvertimeLevels(tErgebnis_PZE_Vorstufe& result);
void WeeklyAttendanceTarget(tErgebnis_PZE_Vorstufe& result);
void PeriodTargets(tErgebnis_PZE_Vorstufe& result);
void FixedTarget(tErgebnis_PZE_Vorstufe& result);
void MonthlyDifference(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
