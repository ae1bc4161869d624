// Three answers about one employee that all programs need: the employed
// days of a date range (tbl_mit_bzeiten) and the presence state of a day.
// Today's department is GetAktuelleAbteilung (model/employment.h).
//
// The decisions themselves are the pure functions of presence_rules.h.
//
// Presence state: the day's last clock booking decides first (a go with a
// leave reason 0 to 9 gives 4, 'G' 2, 'K' 1); failing that the first absence
// covering the day gives 8 shifted left by its reason's category; otherwise
// 512 (no information).
#pragma once

#include <cstdint>
#include <string>

#include "common/core/obdate.h"
#include "model/bookings/presence_rules.h"

namespace kalvex {

namespace db {
class Database;
}


// The number of employed days in the range; the overlap of each employment
// period with the range is added to list (one entry per distinct span).
// Overlapping periods count their common days twice. With skipProvisional
// and the basic setting EmpTwoStep on, a provisional employee has none. A
// database error ends the walk with the days counted so far.
std::int32_t GetBeschZeitraeume(std::int32_t mitID, const tObDateRange& range, TObDateRange_List* list,
                                db::Database* db = nullptr, bool skipProvisional = false);
bool IsMitarbeiterBeschaeftigt(std::int32_t mitID, const tObDateRange& range, db::Database* db = nullptr,
                               bool skipProvisional = false);

// The presence state code of the day. text (up to 255 characters) becomes
// the end date "dd.mm.yyyy" of the absence that decided, else empty.
std::int32_t GetAnwesenheitsStatus(std::int32_t mitID, const tObDate& datum, std::string& text,
                                   db::Database* db = nullptr);

}  // namespace kalvex
