// The plant of engine_plant_history_bench: 1 000 employees with the
// given years of clock bookings and absences, ending on 31 December of
// lastYear (about 2.4 million bookings for five years), written into a
// database whose attendance tables exist. Shared with the copy benchmark
// of kalvex-db, which moves the same plant to PostgreSQL.
//
// The plant: 80 % day shift (07:00-16:00, a fixed break 12:00-12:30), 20 %
// part-time (08:00-12:00), Monday to Friday. On each working day a come and
// a go with a few minutes' jitter, on every twentieth a trip (a go with a
// leave reason and a come back); a week of vacation in about one of nine
// weeks and three sick days in about one of fifty, one absence row each.
#pragma once

#include <vector>

#include "model/master/mitarbeiter.h"
#include "platform/db/database.h"

namespace kalvex::bench {

inline constexpr int kPlantEmployees = 1'000;
inline constexpr int kLastYear = 2024;

// Fills the plant in one transaction (VACUUM ANALYZE after it on
// PostgreSQL); with employees given, reads them back into it.
void FillPlantHistory(db::Database& d, int years, int lastYear, std::vector<tMitarbeiter>* employees);

}  // namespace kalvex::bench
