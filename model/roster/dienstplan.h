// The duty roster of one employee for one month: a day rule per day of the
// month and two flags that go with every day taken from it. No table holds
// duty rosters, so the reader never delivers one (ReadDienstplan); the
// evaluation's roster step keeps its contract for the day one does.
#pragma once

#include <cstdint>

#include "common/core/indexed_array.h"

namespace kalvex {

class TDienstplan {
 public:
  IndexedArray<std::int32_t, 1, 31> Tag{};  // day-rule Nummer; 0 or less: none
  // Copied onto every day the roster gives a day rule to.
  bool WorksOnHolidays = false;
  bool WorksOnHolidaysUpToLevel = false;
};

}  // namespace kalvex
