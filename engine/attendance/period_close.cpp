#include "engine/attendance/period_close.h"

namespace kalvex {

void PeriodClose(tErgebnis_PZE_Vorstufe& /*result*/) {}

void PostExcess(tErgebnis_PZE_Vorstufe& /*result*/, std::string_view /*wageType*/, std::int32_t /*minutes*/) {}


}  // namespace kalvex
