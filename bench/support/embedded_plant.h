// A large embedded plant, shared by the programs' memory benchmarks: 10 000
// employees with half a year of come and go bookings (some 2.6 million
// rows), inserted in date order as a plant books them (every employee's
// bookings of one day, then the next). One employee's bookings of a day then
// lie on a page of their own, so the order decides how many pages a read
// touches; a fixture built employee by employee would hide that.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/datetime.h"
#include "platform/db/database.h"

namespace kalvex::bench {

inline constexpr int kPlantEmployees = 10000;
// Employee n (0-based) has PersNr kPlantFirstPersNr + n.
inline constexpr int kPlantFirstPersNr = 100000;
inline constexpr const char* kPlantData = "kalvex_data_plant";
inline constexpr const char* kPlantSys = "kalvex_sys_plant";

// The data tables, the employees with their employment, and their come
// (7:00) and go (15:30) bookings of every weekday from `first` to `last`,
// day by day.
void FillEmbeddedPlant(db::Database& db, TDateTime first, TDateTime last);

// The plant's data database (kPlantData, filled from `first` to `last`) and
// its system database (kPlantSys, with the system flags), on SQLite, made
// once for the run (bench_db.h). The fill's own connection stays open with
// its page cache given back, so what a benchmark measures afterwards is its
// own. False, with the benchmark marked as failed, when that did not work.
bool PrepareEmbeddedPlant(benchmark::State& state, TDateTime first, TDateTime last);

// The data modules' system and main databases opened on the plant, as a
// desktop program's connect leaves them; DestroyDataModules lets go.
void ConnectEmbeddedPlant();

// The half year of bookings up to today, for the programs that read today's
// rows (on a Saturday or Sunday the day itself has none).
TDateTime HalfYearBeforeToday();

}  // namespace kalvex::bench
