// The wage types of the finished days and the run's wage-type sums.
//
//   StatisticsWageTypes  FehlLA, the LA_ statistics lines and KurzarbLA
//   NightStatisticsLine  the LA_Nacht line, once the night minutes are known
//   OffsetUndertime      undertime offset against wage types by level ("99999019")
//   FollowUpWageTypes    FolgeLA copies and BelastLA cuts on the lines
//   SumWageTypes         WageTypeSums of the days 1..DayCount; job links
//   FilterByMarks        lines and sums of wage types the employee's marks exclude
//   PayrollWageTypes     sums re-keyed to their LohnLA (Opt_58)
//
// Wage types are looked up in the run's list; a number without a record
// adds to its sum like any other but gets no line, copy or cut of its own.
//
// Follow-up chains (FolgeLA1/2) are walked per line and never return to a
// wage type they passed: a wage type that follows itself, or two that follow
// each other, would otherwise copy lines without end. The cut chain is
// traced once per run.
//
// Account lines: a line with an account adds to a sum only when it is a
// credit or debit (or has Flag3) and has a pair wage type; then its pair
// wage type is summed: a debit and an automatic credit (the first of the
// line's marks) with a plus sign, any other with a minus sign. The
// account's own "(+)" and "(-)" lines are not summed.
//
// Payroll: each sum is re-keyed once, by the minutes it had before the
// step; a sum whose payroll number is its own wage type stays.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void StatisticsWageTypes(tErgebnis_PZE_Vorstufe& result);
// The statistics line of LA_Nacht. It runs after the night minutes of the
// day are counted (NightMinutesOfDay), where the other statistics lines run
// before the period close: in their place it would read night minutes that
// no step has counted yet and never carry any.
void NightStatisticsLine(tErgebnis_PZE_Vorstufe& result);
void OffsetUndertime(tErgebnis_PZE_Vorstufe& result);
void FollowUpWageTypes(tErgebnis_PZE_Vorstufe& result);
void SumWageTypes(tErgebnis_PZE_Vorstufe& result);
void FilterByMarks(tErgebnis_PZE_Vorstufe& result);
void PayrollWageTypes(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
