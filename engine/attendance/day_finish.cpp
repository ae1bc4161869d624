#include "engine/attendance/day_finish.h"

namespace kalvex {

void WeekSums(tErgebnis_PZE_Vorstufe& /*result*/) {}

void FirstAndLastTimes(tErgebnis_PZE_Vorstufe& /*result*/) {}

void DayTexts(tErgebnis_PZE_Vorstufe& /*result*/) {}

void SectionAndLineTexts(tErgebnis_PZE_Vorstufe& /*result*/) {}

void FillDayWageTypes(tErgebnis_PZE_Vorstufe& /*result*/) {}


}  // namespace kalvex
