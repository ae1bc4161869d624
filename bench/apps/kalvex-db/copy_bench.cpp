// kalvex-db copy of the plant of engine_plant_history_bench (1 000
// employees, five years: about 2.4 million bookings) from its embedded
// SQLite files into the PostgreSQL test cluster, copied and verified.
//
//   CopyPlant/<years>: RunSchemaTool("copy --ziel-leeren") as an operator
//     runs it: the source locked, the target's schema checked, emptied,
//     every table copied with COPY, the sequences set, every table read back
//     and its checksum compared, the three commits. Yardstick, in the same
//     iterations: the faster of two plain libpq loads of the same rows,
//     each written once by PostgreSQL itself from the first copy and sent
//     with COPY ... FROM STDIN into the same tables, in one transaction per
//     database with the same emptying and the tables' triggers switched off
//     as the copy does, so all sides pay the server's inserts and index
//     updates alike: as CSV files (FORMAT csv), and in COPY's binary form
//     (FORMAT binary), which spares the server parsing the values' texts.
//     Every iteration times the copy and both loads, in rotated order; its
//     ratio is the copy over the faster load of that iteration. Counters:
//     "csv ms" and "binary ms" (medians), "yardstick ms" (the median of the
//     iterations' faster load), "ratio" (the median of the iterations' own
//     ratios), the rows, the rows per second of ours.
//
// The years are the program's option --years=N (5 unless given; 1 for a
// quick run). The fill takes a minute or two for five years.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// COPY's two forms of a table's rows in a file: "csv" or "binary".
struct CopyFormat {
  const char* name;
  const char* extension;
  bool binary;
};
constexpr CopyFormat kCsv{"csv", ".csv", false};
constexpr CopyFormat kBinary{"binary", ".bin", true};

// The tables of a database that hold rows, with their file in one format.
struct TableFile {
  std::string table;
  std::string file;
};

// Each non-empty table of the copied target as PostgreSQL writes it. A
// binary file of an empty table still holds COPY's header and trailer, so
// a table counts as empty by its CSV file.
std::vector<TableFile> WriteTables(const testing::PgTestCluster& cluster, schema::DatabaseId id,
                                  const fs::path& folder, const CopyFormat& format) {
  std::vector<TableFile> out;
  PGconn* c = Connect(cluster, DatabaseName(id));
  for (const schema::TableDef& t : schema::BuildDatabaseTables(id)) {
    const std::string file = (folder / (t.name + format.extension)).string();
    std::ofstream rowsFile(file, std::ios::binary);
    PGresult* r = PQexec(c, ("COPY " + t.name + " TO STDOUT (FORMAT " + format.name + ")").c_str());
    PQclear(r);
    char* line = nullptr;
    std::size_t rows = 0;
    for (int n; (n = PQgetCopyData(c, &line, 0)) > 0; PQfreemem(line)) {
      rowsFile.write(line, n);
      ++rows;
    }
    while (PGresult* rest = PQgetResult(c)) PQclear(rest);
    // Binary: the header comes with the first row, the trailer alone.
    if (rows > (format.binary ? 1u : 0u)) out.push_back({t.name, file});
  }
  PQfinish(c);
  return out;
}

// A yardstick: the files into their tables with plain COPY.
void LoadTables(const testing::PgTestCluster& cluster, schema::DatabaseId id, const std::vector<TableFile>& tables,
                const CopyFormat& format) {
  PGconn* c = Connect(cluster, DatabaseName(id));
  Exec(c, "BEGIN");
  std::string all;
  for (const TableFile& t : tables) all += (all.empty() ? "" : ", ") + t.table;
  if (!all.empty()) Exec(c, "TRUNCATE " + all);
  for (const TableFile& t : tables) Exec(c, "ALTER TABLE " + t.table + " DISABLE TRIGGER USER");
  std::vector<char> buffer(256 * 1024);
  for (const TableFile& t : tables) {
    PGresult* r = PQexec(c, ("COPY " + t.table + " FROM STDIN (FORMAT " + format.name + ")").c_str());
    PQclear(r);
    std::ifstream rowsFile(t.file, std::ios::binary);
    while (rowsFile.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || rowsFile.gcount() > 0) {
      PQputCopyData(c, buffer.data(), static_cast<int>(rowsFile.gcount()));
    }
    PQputCopyEnd(c, nullptr);
    while (PGresult* rest = PQgetResult(c)) {
      const bool ok = PQresultStatus(rest) == PGRES_COMMAND_OK;
      PQclear(rest);
      if (!ok) throw std::runtime_error("COPY " + t.table + ": " + PQerrorMessage(c));
    }
  }
  for (const TableFile& t : tables) Exec(c, "ALTER TABLE " + t.table + " ENABLE TRIGGER USER");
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
  fs::create_directories(home / "rows");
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
  std::vector<TableFile> csv[3], binary[3];
  std::int64_t rows = 0;
  for (schema::DatabaseId id : kAll) {
    csv[static_cast<int>(id)] = WriteTables(*cluster, id, home / "rows", kCsv);
    binary[static_cast<int>(id)] = WriteTables(*cluster, id, home / "rows", kBinary);
    for (const TableFile& t : csv[static_cast<int>(id)]) {
      std::ifstream f(t.file, std::ios::binary);
      rows += static_cast<std::int64_t>(std::count(std::istreambuf_iterator<char>(f), {}, '\n'));
    }
  }
  const auto loadCsv = [&] {
    for (schema::DatabaseId id : kAll) LoadTables(*cluster, id, csv[static_cast<int>(id)], kCsv);
  };
  const auto loadBinary = [&] {
    for (schema::DatabaseId id : kAll) LoadTables(*cluster, id, binary[static_cast<int>(id)], kBinary);
  };
  const std::function<void()> sides[] = {copy, loadCsv, loadBinary};
  for (const auto& side : sides) side();  // the warm-up
  std::vector<double> seconds[3], faster, ratios;
  int iteration = 0;
  for (auto _ : state) {
    double t[3] = {};
    for (int i = 0; i < 3; ++i) {
      const int side = (i + iteration) % 3;  // each side first in turn
      const auto start = std::chrono::steady_clock::now();
      sides[side]();
      t[side] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ++iteration;
    for (int side = 0; side < 3; ++side) seconds[side].push_back(t[side]);
    faster.push_back(std::min(t[1], t[2]));
    ratios.push_back(t[0] / faster.back());
    state.SetIterationTime(t[0]);
  }
  if (!failure.empty()) state.SkipWithError(("copy: " + failure).c_str());
  state.counters["csv ms"] = 1e3 * bench::Median(seconds[1]);
  state.counters["binary ms"] = 1e3 * bench::Median(seconds[2]);
  state.counters["yardstick ms"] = 1e3 * bench::Median(faster);
  state.counters["ratio"] = bench::Median(ratios);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows/s"] = static_cast<double>(rows) / bench::Median(seconds[0]);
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
