#include "engine/attendance/day_checks.h"

namespace kalvex {

void PlausibilityCodes(tErgebnis_PZE_Vorstufe& /*result*/) {}


}  // namespace kalvex
