// The time list ("Zeitbuchungen"): the clock bookings of the selected
// employees with their original values and last change, portrait.
#pragma once

#include <string>

#include "common/core/obdate.h"
#include "platform/db/query.h"
#include "platform/report/report_model.h"

namespace kalvex::selfdesk {

struct ZeitShortVariables {
  std::string aVon, aBis;
  std::string Version;
};

// The report over the rows of OpenZeitShortList, which it takes over: the
// query is closed afterwards.
report::Report RepBewListeZeitShort(db::Query& zeitShort, const ZeitShortVariables& vars);

// OpenZeitShortList on the database, then the report; false when the range
// holds no booking of the selected employees (nothing is prepared).
// Database errors reach the caller.
bool PrepareZeitShortList(const tObDateRange& range, report::Report& report, db::Database& db,
                          const std::string& version);

}  // namespace kalvex::selfdesk
