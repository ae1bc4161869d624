// What the readers of a result see last: week sums, the first and last
// times of each day, the day, section and line texts, and the optional day
// wage-type list of the attendance lines.
//
//   WeekSums           day values into the week records (week ends on CalcDOW)
//   FirstAndLastTimes  FirstStart, LastEnd and their originals as date-times
//   DayTexts           Text of the days 1..DayCount
//   SectionAndLineTexts  leave-reason and wage-type names, account factor texts
//   FillDayWageTypes   DayWageTypes from the "99999000" lines
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void WeekSums(tErgebnis_PZE_Vorstufe& result);
void FirstAndLastTimes(tErgebnis_PZE_Vorstufe& result);
void DayTexts(tErgebnis_PZE_Vorstufe& result);
void SectionAndLineTexts(tErgebnis_PZE_Vorstufe& result);
void FillDayWageTypes(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
