// Attendance minutes, the minimum snippet and continued pay ("Lfz") of
// each day.
//
// AttendanceAndCredits: NetTime from the "99999000" lines, the minimum
// snippet of a short come-go pair, then the credit of sickness, holiday or
// absence (the first that applies decides): SickPay, HolidayPay and
// VacationPay, the credited minutes in NetTime and CreditedMinutes, the
// half-day simulation ("99999013", Opt_11), absence postings to accounts.
//
// ContinuedPayWageTypes: the continued-pay wage-type lines of sickness,
// holidays (by holiday level) and absences, in hours and in days.
//
// Needs the target time (target_time.h). A reason, wage type or level
// without a row leaves its item out.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void AttendanceAndCredits(tErgebnis_PZE_Vorstufe& result);
void ContinuedPayWageTypes(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
