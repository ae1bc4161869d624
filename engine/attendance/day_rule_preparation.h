// Preparation of the run's day rules once every day has its rule: the
// rules' permission to count time before or after the frame goes into the
// days, value slots that name only an account get the account's plus wage
// type, and of two neighbouring value slots the exclusive position gets the
// stronger wage type. The prepared rules replace those in DayRules, which
// every later step reads.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

// Step. Ends with the current day rule marked as not loaded, so that the
// next GetDayRule reads the prepared rule.
void PrepareDayRules(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
