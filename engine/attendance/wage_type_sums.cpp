#include "engine/attendance/wage_type_sums.h"

namespace kalvex {

void StatisticsWageTypes(tErgebnis_PZE_Vorstufe& /*result*/) {}

void OffsetUndertime(tErgebnis_PZE_Vorstufe& /*result*/) {}

void FollowUpWageTypes(tErgebnis_PZE_Vorstufe& /*result*/) {}

void SumWageTypes(tErgebnis_PZE_Vorstufe& /*result*/) {}

void FilterByMarks(tErgebnis_PZE_Vorstufe& /*result*/) {}

void PayrollWageTypes(tErgebnis_PZE_Vorstufe& /*result*/) {}


}  // namespace kalvex
