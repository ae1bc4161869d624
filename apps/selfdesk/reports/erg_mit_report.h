// The production evaluation ("BDE Auswertung Mitarbeiter"): the stored
// production results of the selected employees and resources, one group
// each, with duration, rate and cost per row, group sums and totals.
#pragma once

#include <string>

#include "common/core/obdate.h"
#include "platform/db/query.h"
#include "platform/report/report_model.h"

namespace kalvex::selfdesk {

struct ErgMitVariables {
  std::string aVon, aBis;
  std::string pHeader;       // the capture levels 3, 2 and 1, joined by ", "
  bool ShowAmounts = false;  // rates and costs
  std::string Version;
  double printTime = 0;  // 0: now
};

// The request's order selection made of the orders of the selected
// employees' results in the range, then SelectBDEReportData by name without
// the free bookings into query, and the report's variables. False when the
// data cannot be selected.
bool PrepareBDEMitReport(const tObDateRange& range, db::Database& db, db::Query& query, ErgMitVariables& vars);

report::Report RepErgMit(db::Query& ergProj, const ErgMitVariables& vars);

}  // namespace kalvex::selfdesk
