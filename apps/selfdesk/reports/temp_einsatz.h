// The deployment days of one employee for the deployment plan
// ("##EinTage"), with the events of the client's event calendar and the
// presence states of days without a deployment.
#pragma once

#include <cstdint>
#include <string>

#include "apps/selfdesk/reports/temp_pze_tables.h"
#include "common/core/obdate.h"

namespace kalvex::selfdesk {

// Empties "##EinTage" and fills it for the employee and range: one row per
// active slot of each deployment day, then (with Opt_78 or Opt_79) the days
// without a deployment whose presence state the options ask for. True when
// the employee uses the deployment plan and has deployments in the range.
// Texts are cut to their columns in characters. A database error ends the
// fill and reaches the caller (the rows filled so far stay).
bool FillTempEinsatz(std::int32_t mitID, const tObDateRange& range, TempEinsatzTables& tables);

bool HasTempEinsatzDay(db::Database& db, std::int32_t mitID, const tObDate& date);
// The location's name; empty for 0 or no row.
std::string GetLocationBezeichnung(std::int32_t locID, db::Database* db = nullptr);
// The first (second) event of the client's event calendar covering the day;
// empty without an event calendar or such an event.
std::string GetEventKalBezeichnung(bool second, db::Database* db, const tObDate& date);

}  // namespace kalvex::selfdesk
