// Two operations on a finished attendance result for the production-order
// evaluation, which books order time against attendance lines.
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

// On the days 1..DayCount every break line ("99999001") becomes attendance
// ("99999000"); with MarkenLoeschen it also leaves its account (0, factor -1).
void PausenAlsAnwesenheit(tErgebnis_PZE_Vorstufe& result, bool MarkenLoeschen);

// On the days 1..DayCount, neighbouring attendance lines that touch (within
// a second either way) with the same account and factor become one.
void AnwesenheitZusammenfassen(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
