// The wage types of the finished days and the run's wage-type sums.
//
//   StatisticsWageTypes  FehlLA, the LA_ statistics lines and KurzarbLA
//   OffsetUndertime      undertime offset against wage types by level ("99999019")
//   FollowUpWageTypes    FolgeLA copies and BelastLA cuts on the lines
//   SumWageTypes         WageTypeSums of the days 1..DayCount; job links
//   FilterByMarks        lines and sums of wage types the employee's marks exclude
//   PayrollWageTypes     sums re-keyed to their LohnLA (Opt_58)
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void StatisticsWageTypes(tErgebnis_PZE_Vorstufe& result);
void OffsetUndertime(tErgebnis_PZE_Vorstufe& result);
void FollowUpWageTypes(tErgebnis_PZE_Vorstufe& result);
void SumWageTypes(tErgebnis_PZE_Vorstufe& result);
void FilterByMarks(tErgebnis_PZE_Vorstufe& result);
void PayrollWageTypes(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
