// Preparation of the run's day rules once every day has its rule: the
// rules' permission to count time before or after the frame goes into the
// days, value slots that name only an account get the account's plus wage
// type, and of two neighbouring value slots the exclusive position gets the
// stronger wage type. The prepared rules replace those in DayRules, which
// every later step reads.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

// Exchanges the whole content of value slots i and j (1..50), then gives
// the exclusive mark back to the position that had it: when exactly one of
// the two was exclusive, it stays so and the other does not.
void SwapValueSlots(tTagesregeln& rule, int i, int j);

// Step. Ends with the current day rule marked as not loaded, so that the
// next GetDayRule reads the prepared rule.
void PrepareDayRules(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
