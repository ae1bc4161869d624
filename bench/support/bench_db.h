// The databases of the benchmarks: where they live on each engine and how
// a benchmark gets a fresh one.
//
// SQLite: files in one temp folder of the run, removed when the run ends.
// PostgreSQL: databases in the test cluster (tests/support/pg_test_cluster.h),
// owned by the role kalvex_regular. Start the cluster of the build folder
// first (scripts/pg_test_cluster.sh start build/release) or set
// KALVEX_PG_PORT, KALVEX_PG_HOST and KALVEX_PG_PASSFILE; without one the
// PostgreSQL cases report an error and the SQLite ones still run.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "platform/db/connection_params.h"
#include "platform/db/database.h"
#include "tests/support/pg_test_cluster.h"
#include "tests/support/schema_tables.h"

namespace kalvex::bench {

// The role that owns the benchmarks' PostgreSQL databases.
inline constexpr const char* kBenchUser = "kalvex_regular";

// The run's folder of SQLite databases.
const std::string& SqliteFolder();

// Session parameters for the benchmarks' databases on the engine: SQLite
// files in SqliteFolder(), made when missing; the test cluster as `user`.
db::ConnectionParams BenchParams(db::Engine engine, const std::string& user = kBenchUser);

// Makes the database `name` fresh and empty: on SQLite removes its file
// with its journal files; on PostgreSQL drops and creates it as the
// cluster's superuser, owned by kBenchUser. Throws db::DbError when the
// cluster cannot be reached.
void RecreateDatabase(db::Engine engine, const std::string& name);

// RecreateDatabase, but without a cluster marks the benchmark as failed and
// answers false.
bool FreshDatabase(db::Engine engine, const std::string& name, benchmark::State& state);

// The database `name` on the engine, made fresh and handed to `prepare`
// once for the whole run, on a session that lasts as long as the run.
// Without a cluster marks the benchmark as failed and answers nullptr.
db::Database* PreparedDatabase(db::Engine engine, const std::string& name, benchmark::State& state,
                               const std::function<void(db::Database&)>& prepare);

}  // namespace kalvex::bench
