// An employee's working week as the attendance evaluation reads it from the
// database, for tests that run the whole evaluation: one day rule with a
// clock window on Monday to Friday (no value lines, no rounding), an empty
// day rule on the weekend unless everyDay, the week rule holding both,
// assigned to the employee from a day on; and clock bookings.
#pragma once

#include <cstdint>

#include "common/core/obdate.h"
#include "platform/db/database.h"

namespace kalvex::testing {

struct WorkWeek {
  int fromHour = 8;
  int toHour = 16;
  // A fixed break inside the window (its start hour; 0: none) of 30 minutes.
  int breakHour = 0;
  // The window on Saturday and Sunday too (a test that runs on any day).
  bool everyDay = false;
};

// Writes the rules (day rules 1 and 2, week rule 1, once per database) and
// assigns week rule 1 to the employee from `from` on; answers the week
// rule's RecNo.
std::int32_t InsertWorkWeek(db::Database& db, std::int32_t mitID, const tObDate& from, const WorkWeek& week = {});

// A clock booking 'K' (come) or 'G' (go) of the employee.
void InsertClockBooking(db::Database& db, std::int32_t mitID, const tObDate& day, int hour, int minute, char kind);

}  // namespace kalvex::testing
