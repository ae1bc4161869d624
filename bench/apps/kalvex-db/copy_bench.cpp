// kalvex-db copy of the plant of engine_plant_history_bench (1 000
// employees, five years: about 2.4 million bookings) from its embedded
// SQLite files into the PostgreSQL test cluster, copied and verified.
//
//   CopyPlant/<years>: RunSchemaTool("copy --ziel-leeren") as an operator
//     runs it: the source locked, the target's schema checked, emptied,
//     every table copied with COPY, the sequences set, every table read back
//     and its checksum compared, the three commits. Yardstick, in the same
//     iterations (bench/support/side_by_side.h): the same rows as CSV files
//     (written once by PostgreSQL itself from the first copy) sent with a
//     plain libpq COPY ... FROM STDIN (FORMAT csv) into the same tables, in
//     one transaction per database with the same emptying and the tables'
//     triggers switched off as the copy does, so both sides pay the server's
//     inserts and index updates alike. Counters: the rows, the rows per
//     second of ours.
//
// The years are the program's option --years=N (5 unless given; 1 for a
// quick run). The fill takes a minute or two for five years.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/kalvex-db/schema_tool.h"
#include "bench/engine/attendance/plant_history_fill.h"
#include "bench/support/side_by_side.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "schema/parts.h"
#include "tests/support/pg_test_cluster.h"

namespace kalvex {
namespace {

namespace fs = std::filesystem;

int years = 5;
constexpr const char* kPrefix = "kxcopy_";
constexpr schema::DatabaseId kAll[] = {schema::DatabaseId::System, schema::DatabaseId::Data, schema::DatabaseId::Addon};

std::string DatabaseName(schema::DatabaseId id) { return std::string(kPrefix) + schema::DatabaseBaseName(id); }

PGconn* Connect(const testing::PgTestCluster& cluster, const std::string& database) {
  const std::string info = "host=" + cluster.host + " port=" + std::to_string(cluster.port) + " dbname=" + database +
                           " user=" + cluster.user + " passfile=" + cluster.passFile + " sslmode=disable";
  PGconn* c = PQconnectdb(info.c_str());
  if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
  return c;
}

void Exec(PGconn* c, const std::string& sql) {
  PGresult* r = PQexec(c, sql.c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  const std::string error = ok ? "" : PQerrorMessage(c);
  PQclear(r);
  if (!ok) throw std::runtime_error(sql + ": " + error);
}

// The tables of a database that hold rows, with their CSV file.
struct CsvTable {
  std::string table;
  std::string file;
};

// Each non-empty table of the copied target as PostgreSQL writes it.
std::vector<CsvTable> WriteCsv(const testing::PgTestCluster& cluster, schema::DatabaseId id, const fs::path& folder) {
  std::vector<CsvTable> out;
  PGconn* c = Connect(cluster, DatabaseName(id));
  for (const schema::TableDef& t : schema::BuildDatabaseTables(id)) {
    const std::string file = (folder / (t.name + ".csv")).string();
    std::ofstream csv(file, std::ios::binary);
    PGresult* r = PQexec(c, ("COPY " + t.name + " TO STDOUT (FORMAT csv)").c_str());
    PQclear(r);
    char* line = nullptr;
    std::size_t bytes = 0;
    for (int n; (n = PQgetCopyData(c, &line, 0)) > 0; PQfreemem(line)) {
      csv.write(line, n);
      bytes += static_cast<std::size_t>(n);
    }
    while (PGresult* rest = PQgetResult(c)) PQclear(rest);
    if (bytes > 0) out.push_back({t.name, file});
  }
  PQfinish(c);
  return out;
}

// The yardstick: the CSV files into their tables with plain COPY.
void CopyCsv(const testing::PgTestCluster& cluster, schema::DatabaseId id, const std::vector<CsvTable>& tables) {
  PGconn* c = Connect(cluster, DatabaseName(id));
  Exec(c, "BEGIN");
  std::string all;
  for (const CsvTable& t : tables) all += (all.empty() ? "" : ", ") + t.table;
  if (!all.empty()) Exec(c, "TRUNCATE " + all);
  for (const CsvTable& t : tables) Exec(c, "ALTER TABLE " + t.table + " DISABLE TRIGGER USER");
  std::vector<char> buffer(256 * 1024);
  for (const CsvTable& t : tables) {
    PGresult* r = PQexec(c, ("COPY " + t.table + " FROM STDIN (FORMAT csv)").c_str());
    PQclear(r);
    std::ifstream csv(t.file, std::ios::binary);
    while (csv.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || csv.gcount() > 0) {
      PQputCopyData(c, buffer.data(), static_cast<int>(csv.gcount()));
    }
    PQputCopyEnd(c, nullptr);
    while (PGresult* rest = PQgetResult(c)) {
      const bool ok = PQresultStatus(rest) == PGRES_COMMAND_OK;
      PQclear(rest);
      if (!ok) throw std::runtime_error("COPY " + t.table + ": " + PQerrorMessage(c));
    }
  }
  for (const CsvTable& t : tables) Exec(c, "ALTER TABLE " + t.table + " ENABLE TRIGGER USER");
  Exec(c, "COMMIT");
  PQfinish(c);
}

void BM_CopyPlant(benchmark::State& state) {
  const auto cluster = testing::FindPgTestCluster();
  if (!cluster) {
    state.SkipWithError("no PostgreSQL test cluster (scripts/pg_test_cluster.sh start <build>)");
    return;
  }
  const fs::path home = fs::temp_directory_path() / ("kalvex_copy_bench_" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "csv");
  ::setenv("KALVEX_HOME", home.c_str(), 1);
  ::setenv("PGPASSFILE", cluster->passFile.c_str(), 1);
  std::ofstream(home / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\nUseAliasPrefix=1\nAliasPrefix=" << kPrefix
                                         << "\nConnectStr=" << cluster->host << "\nServerPort=" << cluster->port
                                         << "\nSecurePort=" << cluster->port << "\n";
  {
    db::Session admin(testing::PgClusterParams(*cluster, cluster->adminUser));
    for (schema::DatabaseId id : kAll)
      admin.OpenDatabase("postgres").ExecRaw("DROP DATABASE IF EXISTS " + DatabaseName(id) + " WITH (FORCE)");
  }
  std::ostringstream out, err;
  if (schema::RunSchemaTool({"create"}, out, err) != 0) {
    state.SkipWithError(("create: " + err.str()).c_str());
    return;
  }
  {
    db::ConnectionParams p;
    p.engine = db::Engine::SQLite;
    p.folder = (home / "LocalData" / kPrefix).string();
    p.database = DatabaseName(schema::DatabaseId::Data);
    db::Session session(p);
    bench::FillPlantHistory(session.OpenDatabase(p.database), years, bench::kLastYear, nullptr);
  }
  std::string failure;
  const auto copy = [&] {
    out.str("");
    err.str("");
    if (schema::RunSchemaTool({"copy", "--ziel-leeren"}, out, err) != 0) failure = err.str() + out.str();
  };
  copy();
  if (!failure.empty()) {
    state.SkipWithError(("copy: " + failure).c_str());
    return;
  }
  std::vector<CsvTable> csv[3];
  std::int64_t rows = 0;
  for (schema::DatabaseId id : kAll) {
    csv[static_cast<int>(id)] = WriteCsv(*cluster, id, home / "csv");
    for (const CsvTable& t : csv[static_cast<int>(id)]) {
      std::ifstream f(t.file, std::ios::binary);
      rows += static_cast<std::int64_t>(std::count(std::istreambuf_iterator<char>(f), {}, '\n'));
    }
  }
  const auto yardstick = [&] {
    for (schema::DatabaseId id : kAll) CopyCsv(*cluster, id, csv[static_cast<int>(id)]);
  };
  const bench::SideBySideTimes times = bench::SideBySide(state, copy, yardstick, 1);
  if (!failure.empty()) state.SkipWithError(("copy: " + failure).c_str());
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows/s"] = static_cast<double>(rows) / bench::Median(times.ours);
  fs::remove_all(home);
}

}  // namespace
}  // namespace kalvex

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--years=", 8) == 0) {
      kalvex::years = std::atoi(argv[i] + 8);
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::RegisterBenchmark(("CopyPlant/" + std::to_string(kalvex::years)).c_str(), kalvex::BM_CopyPlant)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(3);
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
