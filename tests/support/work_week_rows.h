// Rules and bookings as the attendance evaluation reads them from the
// database, for tests and benchmarks that run it: a day rule from its three
// profiles; an employee's working week, one day rule with a clock window on
// Monday to Friday (no value lines, no rounding), an empty day rule on the
// weekend unless everyDay, the week rule holding both, assigned to the
// employee from a day on; and clock bookings.
#pragma once

#include <cstdint>
#include <vector>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "platform/db/database.h"
#include "tests/support/test_rows.h"

namespace kalvex::testing {

// A day rule (tbl_tagprofil "Tag <nummer>") from its three profiles; answers
// its RecNo. The time profile takes `zeitprofil` (rounding, frame, night)
// and one entry per section, the break profile one entry per break, the
// valuation profile `bewprofil` (continued pay, automatic account) and its
// entries; each entry gets its profile's RecNo.
std::int32_t InsertDayRule(db::Database& db, std::int32_t nummer, const Columns& zeitprofil,
                           const std::vector<Columns>& sections, const std::vector<Columns>& breaks,
                           const Columns& bewprofil = {}, const std::vector<Columns>& values = {});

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

// A clock booking of the employee: `kind` is the booking's Art ('K' come,
// 'G' go, or a leave reason's number), `status` its Status.
void InsertClockBooking(db::Database& db, std::int32_t mitID, const tObDate& day, const tObTime& time,
                        std::int32_t kind, std::int32_t status = 0);
// The same booking's columns, for InsertRows (many bookings in few statements).
Columns ClockBookingRow(std::int32_t mitID, const tObDate& day, const tObTime& time, std::int32_t kind,
                        std::int32_t status = 0);
void InsertClockBooking(db::Database& db, std::int32_t mitID, const tObDate& day, int hour, int minute, char kind);

}  // namespace kalvex::testing
