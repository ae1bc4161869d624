// What the readers of a result see last: week sums, the first and last
// times of each day, the day, section and line texts, and the optional day
// wage-type list of the attendance lines.
//
//   WeekSums           day values into the week records (a week ends on the
//                      day whose weekday is CalcDOW); the week objects end
//                      at 1430, days beyond them are not summed
//   FirstAndLastTimes  FirstStart, LastEnd and their originals as date-times
//   DayTexts           Text of the days 1..DayCount
//   SectionAndLineTexts  leave-reason and wage-type names; a line booked on
//                      an account with a factor shows the account, the
//                      factor and its wage type, which it gives up
//   FillDayWageTypes   DayWageTypes from the "99999000" lines: date, start,
//                      end, the account factor as whole percent (Value1) and
//                      hundredths (Value2)
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void WeekSums(tErgebnis_PZE_Vorstufe& result);
void FirstAndLastTimes(tErgebnis_PZE_Vorstufe& result);
void DayTexts(tErgebnis_PZE_Vorstufe& result);
void SectionAndLineTexts(tErgebnis_PZE_Vorstufe& result);
void FillDayWageTypes(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
