// The 57 columns an exception day and an exception-day request share
// (tbl_ausnahme, tbl_ausn_ess), from MitID to EventAttID, and how they
// travel: the minute fields (alt_Pause, alt_PauseAb, add_NettoZeit,
// add_BewZeit, AccChg_Amount) and the lengths PaidBreakLen, Bonus_From and
// Bonus_To are stored in hours; Sim_Time1 to Sim_Time4 are times of day.
#pragma once

#include <string>
#include <vector>

#include "model/bookings/ausnahme.h"

namespace kalvex {

namespace db {
class Query;
}

// The column names in their order.
const std::vector<std::string>& AusnahmeColumns();
// Binds the parameter of each column (named like the column) from the record.
void BindAusnahmeColumns(db::Query& query, const tBasisAusnahme& ausnahme);
// How an empty Von or Bis reads: as the null date, or as 30.12.1899, the
// date of the date-time value 0, which compares as a far end (an exception
// day without Bis reaches into every later day).
enum class EmptyAusnahmeDate { Null, DayZero };

// Copies the columns of the query's current row; raises on a field that
// cannot be read.
void ReadAusnahmeColumns(const db::Query& query, tBasisAusnahme& ausnahme,
                         EmptyAusnahmeDate emptyDate = EmptyAusnahmeDate::Null);

}  // namespace kalvex
