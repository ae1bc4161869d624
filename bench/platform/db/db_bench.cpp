// 100 000 rows inserted in one transaction and read back one by one by key,
// through the layer and through the raw engine API, on each engine; the
// layer reads with one query run again and again, and with a query built
// for every read.
//
// The layer and its yardstick take turns within each iteration, so that a
// shared machine's changing load falls on both alike; the reported time is
// the layer's, with the yardstick's and the ratios (wall time and this
// process's CPU time; "ratio_median" is the median of the iterations' own
// wall-time ratios, which one slow moment moves least) as counters. Each
// side first runs once untimed, so that neither pays for a cold page
// cache, a cold server or the first connection; the databases are made
// and the connections opened outside the timed part.
//
// SQLite's memory statistics are process-wide and can only be switched off
// before the library starts: the layer does that on its first open, which
// comes first here (the layer's warm-up runs before the yardstick's), so
// both sides run without them, as the programs do.
//
// PostgreSQL needs the test cluster (see bench/support/bench_db.h); without
// it the PostgreSQL cases report an error and the SQLite ones still run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

namespace {

using namespace kalvex;

constexpr int kRows = 100'000;
const char* kCreate =
    "CREATE TABLE bench (RecNo INTEGER PRIMARY KEY, Name VARCHAR(40), Wert DOUBLE PRECISION, Datum TIMESTAMP(3))";

std::string NameOf(int i) { return "Mitarbeiter " + std::to_string(i); }
TDateTime DateOf(int i) { return 45000.0 + i * kOneSecond; }

// One side of a comparison: prepare makes its fresh database and connects
// (answers false when it cannot), measure is the timed work, release lets
// go of its connection (before the other side makes the database anew).
struct Side {
  std::function<bool()> prepare;
  std::function<void()> measure;
  std::function<void()> release;
};

struct Clocks {
  std::chrono::steady_clock::time_point wall;
  std::clock_t cpu;
  static Clocks Now() { return {std::chrono::steady_clock::now(), std::clock()}; }
};

void SideBySide(benchmark::State& state, const Side& layer, const Side& raw) {
  // The untimed warm-up of each, the layer's first (see the top).
  for (const Side* side : {&layer, &raw}) {
    if (!side->prepare()) return;
    side->measure();
    side->release();
  }
  double layerWall = 0, rawWall = 0, layerCpu = 0, rawCpu = 0;
  std::vector<double> ratios;  // each iteration's own, wall time
  // One side's run: answers false when it could not be prepared.
  auto run = [&](const Side& side, double& wall, double& cpu) {
    if (!side.prepare()) return false;
    const Clocks start = Clocks::Now();
    side.measure();
    const Clocks end = Clocks::Now();
    side.release();
    wall += std::chrono::duration<double>(end.wall - start.wall).count();
    cpu += static_cast<double>(end.cpu - start.cpu) / CLOCKS_PER_SEC;
    return true;
  };
  for (auto _ : state) {
    const double before = layerWall;
    const double rawBefore = rawWall;
    if (!run(layer, layerWall, layerCpu) || !run(raw, rawWall, rawCpu)) return;
    state.SetIterationTime(layerWall - before);
    ratios.push_back((layerWall - before) / (rawWall - rawBefore));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["yardstick_ms"] = 1000 * rawWall / n;
  state.counters["ratio"] = layerWall / rawWall;
  state.counters["cpu_ratio"] = layerCpu / rawCpu;
  std::sort(ratios.begin(), ratios.end());
  if (!ratios.empty()) {
    const std::size_t n = ratios.size();
    state.counters["ratio_median"] = n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
  }
}

// A fresh database "kxbench" with the empty table, made through the layer.
bool FreshDatabase(db::Engine engine, benchmark::State& state) {
  if (!bench::FreshDatabase(engine, "kxbench", state)) return false;
  db::Session s(bench::BenchParams(engine));
  s.OpenDatabase("kxbench").ExecSQL(kCreate);
  return true;
}

// Through the layer.

void LayerInsert(db::Database& d) {
  db::Query q(d);
  q.SetSQL("INSERT INTO bench (RecNo, Name, Wert, Datum) VALUES (:RecNo, :Name, :Wert, :Datum)");
  d.StartTransaction();
  for (int i = 1; i <= kRows; ++i) {
    q.SetParam("RecNo", i).SetParam("Name", NameOf(i)).SetParam("Wert", i * 0.5);
    q.SetParam("Datum", Value::DateTime(DateOf(i)));
    q.ExecSQL();
  }
  d.Commit();
}

// With fresh set, a query is built for every read, as the model's readers do.
double LayerRead(db::Database& d, bool fresh) {
  const char* sql = "SELECT Name, Wert, Datum FROM bench WHERE RecNo = :RecNo";
  db::Query reused(d);
  reused.SetSQL(sql);
  double sum = 0;
  for (int i = 1; i <= kRows; ++i) {
    db::Query own;
    if (fresh) {
      own.SetDatabase(d);
      own.SetSQL(sql);
    }
    db::Query& q = fresh ? own : reused;
    q.SetParam("RecNo", i);
    q.Open();
    sum += q.AsDouble("Wert") + q.AsDateTime("Datum") + static_cast<double>(q.AsString("Name").size());
  }
  return sum;
}

Side LayerSide(db::Engine engine, bool fresh, benchmark::State& state) {
  auto session = std::make_shared<std::unique_ptr<db::Session>>();
  auto database = std::make_shared<db::Database*>(nullptr);
  return {[=, &state] {
            if (!FreshDatabase(engine, state)) return false;
            *session = std::make_unique<db::Session>(bench::BenchParams(engine));
            *database = &(*session)->OpenDatabase("kxbench");
            return true;
          },
          [=] {
            LayerInsert(**database);
            benchmark::DoNotOptimize(LayerRead(**database, fresh));
          },
          [=] { session->reset(); }};
}

// Raw sqlite3.

void RawSqliteRun(sqlite3* h, benchmark::State& state) {
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(h, "INSERT INTO bench (RecNo, Name, Wert, Datum) VALUES (?1, ?2, ?3, ?4)", -1, &ins, nullptr);
  sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (int i = 1; i <= kRows; ++i) {
    const std::string name = NameOf(i);
    sqlite3_bind_int64(ins, 1, i);
    sqlite3_bind_text(ins, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(ins, 3, i * 0.5);
    sqlite3_bind_double(ins, 4, DateOf(i));
    if (sqlite3_step(ins) != SQLITE_DONE) state.SkipWithError("insert failed");
    sqlite3_reset(ins);
  }
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(ins);

  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(h, "SELECT Name, Wert, Datum FROM bench WHERE RecNo = ?1", -1, &sel, nullptr);
  double sum = 0;
  for (int i = 1; i <= kRows; ++i) {
    sqlite3_bind_int64(sel, 1, i);
    while (sqlite3_step(sel) == SQLITE_ROW) {
      const std::string name(reinterpret_cast<const char*>(sqlite3_column_text(sel, 0)),
                             static_cast<std::size_t>(sqlite3_column_bytes(sel, 0)));
      sum += sqlite3_column_double(sel, 1) + sqlite3_column_double(sel, 2) + static_cast<double>(name.size());
    }
    sqlite3_reset(sel);
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(sel);
}

void BM_KeyReads_SQLite(benchmark::State& state, bool fresh) {
  auto h = std::make_shared<sqlite3*>(nullptr);
  const Side raw{[=, &state] {
                   if (!FreshDatabase(db::Engine::SQLite, state)) return false;
                   sqlite3_open_v2((bench::SqliteFolder() + "/kxbench.sqlite3").c_str(), h.get(),
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
                   sqlite3_exec(*h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
                   return true;
                 },
                 [=, &state] { RawSqliteRun(*h, state); },
                 [=] {
                   sqlite3_close(*h);
                   *h = nullptr;
                 }};
  SideBySide(state, LayerSide(db::Engine::SQLite, fresh, state), raw);
}

// Raw libpq.

void RawPgRun(PGconn* c, benchmark::State& state) {
  PQclear(PQprepare(c, "ins", "INSERT INTO bench (RecNo, Name, Wert, Datum) VALUES ($1, $2, $3, $4)", 0, nullptr));
  PQclear(PQexec(c, "BEGIN"));
  for (int i = 1; i <= kRows; ++i) {
    const std::string recNo = std::to_string(i);
    const std::string name = NameOf(i);
    char wert[40];
    std::snprintf(wert, sizeof wert, "%.17g", i * 0.5);
    const std::string datum = FormatIsoDateTime(DateOf(i));
    const char* p[] = {recNo.c_str(), name.c_str(), wert, datum.c_str()};
    PGresult* r = PQexecPrepared(c, "ins", 4, p, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError("insert failed");
    PQclear(r);
  }
  PQclear(PQexec(c, "COMMIT"));

  PQclear(PQprepare(c, "sel", "SELECT Name, Wert, Datum FROM bench WHERE RecNo = $1", 0, nullptr));
  double sum = 0;
  for (int i = 1; i <= kRows; ++i) {
    const std::string recNo = std::to_string(i);
    const char* p[] = {recNo.c_str()};
    PGresult* r = PQexecPrepared(c, "sel", 1, p, nullptr, nullptr, 0);
    for (int row = 0; row < PQntuples(r); ++row) {
      const std::string name(PQgetvalue(r, row, 0), static_cast<std::size_t>(PQgetlength(r, row, 0)));
      sum += std::strtod(PQgetvalue(r, row, 1), nullptr) + ParseIsoDateTime(PQgetvalue(r, row, 2)).value_or(0) +
             static_cast<double>(name.size());
    }
    PQclear(r);
  }
  benchmark::DoNotOptimize(sum);
}

// A raw libpq connection to the database `name` of the test cluster.
PGconn* RawPgConnect(const char* name) {
  const auto pg = testing::FindPgTestCluster();
  const std::string port = std::to_string(pg->port);
  const char* keys[] = {"host", "port", "dbname", "user", "passfile", "sslmode", nullptr};
  const char* values[] = {pg->host.c_str(), port.c_str(), name, bench::kBenchUser, pg->passFile.c_str(),
                          "disable", nullptr};
  return PQconnectdbParams(keys, values, 0);
}

void BM_KeyReads_PostgreSQL(benchmark::State& state, bool fresh) {
  auto c = std::make_shared<PGconn*>(nullptr);
  const Side raw{[=, &state] {
                   if (!FreshDatabase(db::Engine::PostgreSQL, state)) return false;
                   *c = RawPgConnect("kxbench");
                   return true;
                 },
                 [=, &state] { RawPgRun(*c, state); },
                 [=] {
                   PQfinish(*c);
                   *c = nullptr;
                 }};
  SideBySide(state, LayerSide(db::Engine::PostgreSQL, fresh, state), raw);
}

// One read of all 100 000 rows on PostgreSQL: the layer beside the fastest
// of libpq's three plain ways (bench/support/raw_read.h), chosen on this
// database in the warm-up; all three are timed beside it as contrasts, so
// that this program shows which raw read is the fastest here: COPY text,
// rows one by one in single-row mode, and the whole result as one PGresult.
// The label names the way the yardstick took.
//
// The layer keeps every row it reads (a query is a dataset: First, Last,
// RecordCount), the raw ways keep none. The contrast "rows kept" builds
// the same 100 000 rows in the layer's containers without any database
// (the names made beforehand): the cost of keeping them, which no raw way
// pays. The contrast "raw, rows kept" reads the same rows raw in single-row
// mode on a libpq connection of its own and keeps them in the layer's
// shape: a vector of values per row, each text copied, the number and the
// date decoded from libpq's text. It is what the layer's read can be
// checked against: a raw read that keeps what the layer keeps.

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The rows of the scan read raw in single-row mode, kept as the layer keeps
// them; answers the rows kept.
std::size_t RawReadKept(PGconn* c, const std::string& sql) {
  if (PQsendQuery(c, sql.c_str()) != 1 || PQsetSingleRowMode(c) != 1) {
    std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c));
    std::abort();
  }
  std::vector<std::vector<Value>> rows;
  while (PGresult* r = PQgetResult(c)) {
    if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
      std::vector<Value>& row = rows.emplace_back(4);
      row[0].SetInteger(std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10));
      row[1].AssignText(std::string_view(PQgetvalue(r, 0, 1), static_cast<std::size_t>(PQgetlength(r, 0, 1))));
      row[2].SetNumber(std::strtod(PQgetvalue(r, 0, 2), nullptr));
      row[3].SetNumber(ParseIsoDateTime(PQgetvalue(r, 0, 3)).value_or(0), ValueKind::DateTime);
    }
    PQclear(r);
  }
  benchmark::DoNotOptimize(rows.data());
  return rows.size();
}

db::Database* ScanDatabase(benchmark::State& state) {
  return bench::PreparedDatabase(db::Engine::PostgreSQL, "kxscan", state, [](db::Database& d) {
    d.ExecSQL(kCreate);
    LayerInsert(d);
  });
}

void BM_Scan_PostgreSQL(benchmark::State& state) {
  db::Database* d = ScanDatabase(state);
  if (d == nullptr) return;
  const std::string sql = "SELECT RecNo, Name, Wert, Datum FROM bench ORDER BY RecNo";
  bench::RawReader raw(db::Engine::PostgreSQL, "kxscan");
  // Each read of the layer's own page faults and processor time, warm-ups
  // included: what tells a slow state of the process (pages met afresh, the
  // allocator) from one of the server.
  std::vector<double> layerFaults, layerCpu, layerSys, layerSwitches;
  const auto layer = [&] {
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const double cpuStart = ThreadCpuSeconds();
    {
      db::Query q(*d);
      q.SetSQL(sql);
      q.Open();
      double sum = 0;
      for (; !q.Eof(); q.Next()) {
        // The name's length where it lies, as the raw ways take it: a copy
        // would time the caller's string, not the layer.
        const std::string* name = q.FieldByName("Name").TextIf();
        sum += q.AsDouble("Wert") + q.AsDateTime("Datum") + static_cast<double>(name != nullptr ? name->size() : 0);
      }
      benchmark::DoNotOptimize(sum);
    }
    layerCpu.push_back(ThreadCpuSeconds() - cpuStart);
    getrusage(RUSAGE_THREAD, &after);
    layerFaults.push_back(static_cast<double>(after.ru_minflt - before.ru_minflt));
    layerSys.push_back(Seconds(after.ru_stime) - Seconds(before.ru_stime));
    layerSwitches.push_back(static_cast<double>(after.ru_nvcsw - before.ru_nvcsw + after.ru_nivcsw - before.ru_nivcsw));
  };
  using Way = bench::RawReader::PgWay;
  std::vector<bench::Contrast> ways;
  for (const Way way : {Way::Copy, Way::BinaryCopy, Way::SingleRow, Way::Whole}) {
    ways.push_back({bench::RawReader::WayName(way), [&raw, &sql, way] { benchmark::DoNotOptimize(raw.ReadBy(way, sql)); }});
  }
  std::vector<std::string> names;
  names.reserve(kRows);
  for (int i = 1; i <= kRows; ++i) names.push_back(NameOf(i));
  // The kept raw read's own connection, with the session settings the
  // layer and the raw reader use, and its server process warmed as the raw
  // reader's is (bench/support/raw_read.h).
  std::unique_ptr<PGconn, void (*)(PGconn*)> kept(RawPgConnect("kxscan"), PQfinish);
  PQclear(PQexec(kept.get(), "SET datestyle = ISO, YMD; SET intervalstyle = iso_8601; SET client_encoding = 'UTF8'; SET jit = off"));
  bench::WarmServerAllocator(kept.get());
  ways.push_back({"raw, rows kept", [&kept, &sql] { benchmark::DoNotOptimize(RawReadKept(kept.get(), sql)); }});
  std::vector<double> keptCpu;
  ways.push_back({"rows kept", [&names, &keptCpu] {
                    const double cpuStart = ThreadCpuSeconds();
                    std::vector<std::vector<Value>> rows;
                    for (int i = 1; i <= kRows; ++i) {
                      std::vector<Value>& row = rows.emplace_back(4);
                      row[0].SetInteger(i);
                      row[1].AssignText(names[static_cast<std::size_t>(i - 1)]);
                      row[2].SetNumber(i * 0.5);
                      row[3].SetNumber(DateOf(i), ValueKind::DateTime);
                    }
                    benchmark::DoNotOptimize(rows.data());
                    keptCpu.push_back(ThreadCpuSeconds() - cpuStart);
                  }});
  bench::SideBySide(state, layer, [&] { benchmark::DoNotOptimize(raw.Read(sql)); }, 1, ways);
  state.counters["layer faults/read"] = bench::Median(layerFaults);
  state.counters["layer faults/read max"] = *std::max_element(layerFaults.begin(), layerFaults.end());
  state.counters["layer cpu ms min"] = 1e3 * *std::min_element(layerCpu.begin(), layerCpu.end());
  state.counters["layer cpu ms max"] = 1e3 * *std::max_element(layerCpu.begin(), layerCpu.end());
  // The layer's processor time over that of "rows kept" in the same
  // iteration, a read's worth of work in memory alone: when the machine
  // slows both alike this stays, when the layer slows alone it moves.
  std::vector<double> perKept;
  const std::size_t skip = layerCpu.size() - std::min(layerCpu.size(), keptCpu.size());
  for (std::size_t i = 0; i + skip < layerCpu.size(); ++i) perKept.push_back(layerCpu[i + skip] / keptCpu[i]);
  state.counters["layer cpu/rows kept cpu min"] = *std::min_element(perKept.begin(), perKept.end());
  state.counters["layer cpu/rows kept cpu max"] = *std::max_element(perKept.begin(), perKept.end());
  // Where a slow read's processor time went: the kernel's share (the
  // socket's reads and wake-ups) and the thread's switches.
  std::size_t slowest = 0;
  for (std::size_t i = 1; i < layerCpu.size(); ++i) {
    if (layerCpu[i] > layerCpu[slowest] && layerFaults[i] < 100) slowest = i;
  }
  std::size_t fastest = 0;
  for (std::size_t i = 1; i < layerCpu.size(); ++i) {
    if (layerCpu[i] < layerCpu[fastest]) fastest = i;
  }
  state.counters["layer slowest cpu ms"] = 1e3 * layerCpu[slowest];
  state.counters["layer slowest sys ms"] = 1e3 * layerSys[slowest];
  state.counters["layer slowest switches"] = layerSwitches[slowest];
  state.counters["layer fastest cpu ms"] = 1e3 * layerCpu[fastest];
  state.counters["layer fastest sys ms"] = 1e3 * layerSys[fastest];
  state.counters["layer fastest switches"] = layerSwitches[fastest];
  state.counters["rows kept cpu ms min"] = 1e3 * *std::min_element(keptCpu.begin(), keptCpu.end());
  state.counters["rows kept cpu ms max"] = 1e3 * *std::max_element(keptCpu.begin(), keptCpu.end());
  state.SetLabel(std::string("yardstick: ") + bench::RawReader::WayName(raw.FastestWay(sql)));
}

BENCHMARK_CAPTURE(BM_KeyReads_SQLite, one_query, false)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK_CAPTURE(BM_KeyReads_SQLite, query_per_read, true)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK_CAPTURE(BM_KeyReads_PostgreSQL, one_query, false)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_KeyReads_PostgreSQL, query_per_read, true)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Scan_PostgreSQL)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
