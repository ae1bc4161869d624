// The plausibility code of each day (10..13, 23..30, 33), written into
// DayError directly: missing come or go bookings, no bookings on a working
// day, attendance despite an absence, unplanned deployment attendance,
// implausible results, break lengths and working times.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void PlausibilityCodes(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
