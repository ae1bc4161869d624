// Value lines of the day rules: each used valuation slot (up to 50) copies
// the part of the day's attendance ("99999000") in its clock window, or
// beyond an amount of attendance, into a line of its own wage type with
// its factor: surcharges, bonuses, credits to a time account.
//
//   ValueLines          every slot but the account slots used when full
//                       (value: the wage type's Wert)
//   ValueLinesWhenFull  only those, after the accounts were posted; an
//                       amount slot waits for its account to be full
//
// Of overlapping exclusive slots the later one keeps the overlap unless an
// earlier one is worth more. Only days with sections are evaluated. A slot
// without a wage type row makes no line.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void ValueLines(tErgebnis_PZE_Vorstufe& result);
void ValueLinesWhenFull(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
