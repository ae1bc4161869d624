// 100 000 rows inserted in one transaction and read back one by one by key,
// through the layer and through the raw engine API, on each engine.
//
// Each case first runs once untimed, so that neither side pays for a cold
// page cache, a cold server or the first connection; the databases are made
// and the connections opened outside the timed part of every iteration.
//
// PostgreSQL needs the test cluster (see bench/support/bench_db.h); without
// it the PostgreSQL cases report an error and the SQLite ones still run.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/bench_db.h"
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

// One untimed run of the case, then the timed iterations; prepare makes the
// fresh database and connects (answers false when it cannot), measure is
// the timed work.
template <typename Prepare, typename Measure>
void Timed(benchmark::State& state, Prepare prepare, Measure measure) {
  if (!prepare()) return;
  measure();
  for (auto _ : state) {
    state.PauseTiming();
    const bool prepared = prepare();
    state.ResumeTiming();
    if (!prepared) return;
    measure();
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

double LayerRead(db::Database& d) {
  db::Query q(d);
  q.SetSQL("SELECT Name, Wert, Datum FROM bench WHERE RecNo = :RecNo");
  double sum = 0;
  for (int i = 1; i <= kRows; ++i) {
    q.SetParam("RecNo", i);
    q.Open();
    sum += q.AsDouble("Wert") + q.AsDateTime("Datum") + static_cast<double>(q.AsString("Name").size());
  }
  return sum;
}

void BM_Layer(benchmark::State& state, db::Engine engine) {
  std::unique_ptr<db::Session> s;
  db::Database* d = nullptr;
  Timed(
      state,
      [&] {
        s.reset();  // the last iteration's connection goes before its database
        if (!FreshDatabase(engine, state)) return false;
        s = std::make_unique<db::Session>(bench::BenchParams(engine));
        d = &s->OpenDatabase("kxbench");
        return true;
      },
      [&] {
        LayerInsert(*d);
        benchmark::DoNotOptimize(LayerRead(*d));
      });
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

void BM_RawSqlite(benchmark::State& state) {
  sqlite3* h = nullptr;
  Timed(
      state,
      [&] {
        sqlite3_close(h);
        h = nullptr;
        if (!FreshDatabase(db::Engine::SQLite, state)) return false;
        sqlite3_open_v2((bench::SqliteFolder() + "/kxbench.sqlite3").c_str(), &h,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        return true;
      },
      [&] { RawSqliteRun(h, state); });
  sqlite3_close(h);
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

void BM_RawPg(benchmark::State& state) {
  PGconn* c = nullptr;
  Timed(
      state,
      [&] {
        PQfinish(c);  // before its database is dropped
        c = nullptr;
        if (!FreshDatabase(db::Engine::PostgreSQL, state)) return false;
        const auto pg = testing::FindPgTestCluster();
        const std::string port = std::to_string(pg->port);
        const char* keys[] = {"host", "port", "dbname", "user", "passfile", "sslmode", nullptr};
        const char* values[] = {pg->host.c_str(), port.c_str(), "kxbench", bench::kBenchUser,
                                pg->passFile.c_str(), "disable", nullptr};
        c = PQconnectdbParams(keys, values, 0);
        return true;
      },
      [&] { RawPgRun(c, state); });
  PQfinish(c);
}

// One read of all 100 000 rows on PostgreSQL: the layer takes them row by
// row from libpq, the yardstick as one result.

db::Database* ScanDatabase(benchmark::State& state) {
  return bench::PreparedDatabase(db::Engine::PostgreSQL, "kxscan", state, [](db::Database& d) {
    d.ExecSQL(kCreate);
    LayerInsert(d);
  });
}

void BM_LayerScan(benchmark::State& state) {
  db::Database* d = ScanDatabase(state);
  if (d == nullptr) return;
  auto scan = [&] {
    db::Query q(*d);
    q.SetSQL("SELECT RecNo, Name, Wert, Datum FROM bench ORDER BY RecNo");
    q.Open();
    double sum = 0;
    for (; !q.Eof(); q.Next()) {
      sum += q.AsDouble("Wert") + q.AsDateTime("Datum") + static_cast<double>(q.AsString("Name").size());
    }
    benchmark::DoNotOptimize(sum);
  };
  scan();  // warm-up
  for (auto _ : state) scan();
}

void BM_RawPgScan(benchmark::State& state) {
  if (ScanDatabase(state) == nullptr) return;
  const auto pg = testing::FindPgTestCluster();
  const std::string port = std::to_string(pg->port);
  const char* keys[] = {"host", "port", "dbname", "user", "passfile", "sslmode", nullptr};
  const char* values[] = {pg->host.c_str(), port.c_str(), "kxscan", bench::kBenchUser, pg->passFile.c_str(),
                          "disable", nullptr};
  PGconn* c = PQconnectdbParams(keys, values, 0);
  PQclear(PQprepare(c, "scan", "SELECT RecNo, Name, Wert, Datum FROM bench ORDER BY RecNo", 0, nullptr));
  auto scan = [&] {
    PGresult* r = PQexecPrepared(c, "scan", 0, nullptr, nullptr, nullptr, 0);
    double sum = 0;
    for (int row = 0; row < PQntuples(r); ++row) {
      const std::string name(PQgetvalue(r, row, 1), static_cast<std::size_t>(PQgetlength(r, row, 1)));
      sum += std::strtod(PQgetvalue(r, row, 2), nullptr) + ParseIsoDateTime(PQgetvalue(r, row, 3)).value_or(0) +
             static_cast<double>(name.size());
    }
    PQclear(r);
    benchmark::DoNotOptimize(sum);
  };
  scan();  // warm-up
  for (auto _ : state) scan();
  PQfinish(c);
}

BENCHMARK_CAPTURE(BM_Layer, SQLite, db::Engine::SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Layer, PostgreSQL, db::Engine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawPg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayerScan)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RawPgScan)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
