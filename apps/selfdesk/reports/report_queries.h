// The queries two reports print from: the booking list of the time list
// and the stored production results of the production evaluation, both for
// the request's selections ("##mitsel", "##resssel", "##projsel") on the
// request's database.
#pragma once

#include <string>

#include "common/core/obdate.h"
#include "platform/db/query.h"

namespace kalvex::selfdesk {

// The clock bookings of the selected employees in the range, by sort order,
// date, time (and RecNo). The rows are put in that order as the query is
// opened here, its statement reads them unsorted: the query is read, not
// opened again. Database errors reach the caller.
void OpenZeitShortList(const tObDateRange& range, db::Query& query);

// The order of the production results: 0 by order, 1 by employee or
// resource name.
inline constexpr int kSortByOrder = 0;
inline constexpr int kSortByName = 1;

// The stored production results of the selected employees and resources on
// the selected orders, with their order and its two owners; with range only
// those starting in it, withoutKind70 leaves the free bookings ("F") out.
// False on an error.
bool SelectBDEReportData(const tObDateRange* range, int sortMode, bool withoutKind70, db::Query& query);

// The value of a number text, else 0, alike on both engines (a plain CAST
// of "A-17" fails on PostgreSQL and gives 0 on SQLite, "17a" 17 on SQLite).
std::string NumberTextValue(const std::string& expr, db::Engine engine);

}  // namespace kalvex::selfdesk
