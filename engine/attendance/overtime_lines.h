// Lines of wage types marked as overtime or night hours.
//
//   RoundOvertimeLines      RundUeber on each overtime line without account;
//                           with Opt_14 the gain is debited from account 1
//   AssignedOutOfUnassigned lines booked elsewhere are cut out of
//                           "99999004"; the day's OvertimeTotal
//   NightMinutesOfDay       minutes of night-marked lines
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void RoundOvertimeLines(tErgebnis_PZE_Vorstufe& result);
void AssignedOutOfUnassigned(tErgebnis_PZE_Vorstufe& result);
void NightMinutesOfDay(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
