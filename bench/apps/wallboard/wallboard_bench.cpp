// The board's read, on each engine: from the queries to the finished cards
// (60 % with bookings today, 10 % absent, 5 % hidden from the board). The
// second argument is the number of employees: 1 000 unless others are given
// with --sizes=1000,10000,50000 (bench/support/sizes.h); the board's read
// runs at each, the per-employee contrast only at the first (at 50 000 it
// takes a second a read).
//
// Yardstick, in the same iterations: the same four queries with their rows
// read raw by sqlite3_step or COPY (every field touched, nothing decided;
// bench/support/raw_read.h). For contrast, the board's original
// per-employee read (an employment and a presence-state read per employee).
//
// PostgreSQL needs the test cluster (see bench/support/bench_db.h); without
// it the PostgreSQL cases report an error and the SQLite ones still run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "apps/wallboard/board_read.h"
#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "bench/support/sizes.h"
#include "common/core/obdate.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"

namespace {

using namespace kalvex;

int SizeOf(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void Fill(db::Database& d, int employees) {
  const TDateTime today = Today();
  d.StartTransaction();
  db::Query q(d);
  q.SetSQL("INSERT INTO tbl_stamm_fehlgr (RecNo, Nummer, Bezeichnung, Art) VALUES (1, 1, 'Urlaub', 0)");
  q.ExecSQL();
  q.SetSQL("INSERT INTO tbl_stamm_fehlgr (RecNo, Nummer, Bezeichnung, Art) VALUES (2, 2, 'Krankheit', 1)");
  q.ExecSQL();
  db::Query mit(d);
  mit.SetSQL(
      "INSERT INTO tbl_mit (RecNo, PersNr, Nachname, Vorname, NoDororaz) VALUES (:id, :nr, :name, 'Vorname', :hidden)");
  db::Query besch(d);
  besch.SetSQL("INSERT INTO tbl_mit_bzeiten (MitID, Eintritt) VALUES (:id, :von)");
  db::Query abw(d);
  abw.SetSQL("INSERT INTO tbl_abwesenheit (MitID, Von, Bis, Art, Tage) VALUES (:id, :von, :bis, :art, 5)");
  db::Query pze(d);
  pze.SetSQL(
      "INSERT INTO tbl_zeit_pze (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status)"
      " VALUES (:id, :d, :z, :a, 14, :d, :z, :a, 0)");
  for (int id = 1; id <= employees; ++id) {
    mit.SetParam("id", id).SetParam("nr", std::to_string(id)).SetParam("name", "Name" + std::to_string(id % 97));
    mit.SetParam("hidden", id % 20 == 0).ExecSQL();
    besch.SetParam("id", id).SetParam("von", Value::Date(EncodeDate(2020, 1, 1))).ExecSQL();
    if (id % 10 == 1) {
      abw.SetParam("id", id).SetParam("von", Value::Date(today - 2)).SetParam("bis", Value::Date(today + 2));
      abw.SetParam("art", 1 + id % 2).ExecSQL();
    } else if (id % 10 < 8) {
      pze.SetParam("id", id).SetParam("d", Value::Date(today)).SetParam("z", Value::Time(EncodeTime(8, 0, 0, 0)));
      pze.SetParam("a", static_cast<std::int32_t>('K')).ExecSQL();
      if (id % 2 == 0) {
        pze.SetParam("z", Value::Time(EncodeTime(16, 30, 0, 0))).SetParam("a", static_cast<std::int32_t>('G'));
        pze.ExecSQL();
      }
    }
  }
  d.Commit();
}

std::string DatabaseName(const benchmark::State& state) { return "kxwallboard" + std::to_string(SizeOf(state)); }

db::Database* Prepared(db::Engine engine, benchmark::State& state) {
  const int employees = SizeOf(state);
  db::Database* d = bench::PreparedDatabase(engine, DatabaseName(state), state, [employees](db::Database& fresh) {
    testing::CreateSchemaTables(fresh, {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten", "tbl_zeit_pze",
                                        "tbl_stamm_fehlgr", "tbl_abwesenheit"});
    Fill(fresh, employees);
  });
  if (d != nullptr) db::SetProcessMainDatabase(d);
  return d;
}

db::Engine EngineOf(const benchmark::State& state) {
  return state.range(0) == 0 ? db::Engine::SQLite : db::Engine::PostgreSQL;
}

tObDate Today_() {
  tObDate today;
  today.SetToday();
  return today;
}

// The board's four queries with today as a literal (the yardstick's COPY
// takes no parameters).
std::vector<std::string> FourQueries(const db::Database& d) {
  const std::string today = bench::SqlDate(d.GetEngine(), Today());
  return {"SELECT RecNo,PersNr,Nachname,Vorname FROM tbl_mit WHERE COALESCE(NoDororaz,FALSE) IS FALSE"
          " ORDER BY " + d.GetDialect().GermanSortKey("Nachname") + ",RecNo",
          "SELECT MitID,Eintritt,Austritt FROM tbl_mit_bzeiten"
          " WHERE Eintritt <= " + today + " AND (Austritt IS NULL OR Austritt >= " + today + ")",
          "SELECT MitID,Art FROM tbl_zeit_pze WHERE (Datum BETWEEN " + today + " AND " + today +
              ") ORDER BY Datum,Zeit,RecNo",
          "SELECT a.RecNo,a.MitID,a.Bis,g.RecNo AS ReasonRecNo,g.Art AS Kategorie FROM tbl_abwesenheit a"
          " LEFT JOIN tbl_stamm_fehlgr f ON f.RecNo = a.Art"
          " LEFT JOIN tbl_stamm_fehlgr g ON g.RecNo ="
          "  (SELECT MIN(h.RecNo) FROM tbl_stamm_fehlgr h WHERE h.Nummer = f.Nummer AND h.Nummer > 0)"
          " WHERE (a.Von <= " + today + ") AND (a.Bis >= " + today + " OR (a.Bis IS NULL)) ORDER BY a.RecNo"};
}

// Ours: the board's read to the finished cards. Yardstick, in the same
// iterations: the four queries read raw by sqlite3_step or COPY
// (bench/support/raw_read.h).
void BM_BoardRead(benchmark::State& state) {
  db::Database* d = Prepared(EngineOf(state), state);
  if (d == nullptr) return;
  bench::RawReader raw(EngineOf(state), DatabaseName(state));
  const int employees = SizeOf(state);
  const std::vector<std::string> queries = FourQueries(*d);
  const tObDate today = Today_();
  const auto board = [&] {
    const auto cards = wallboard::ReadBoardCards(*d, today);
    const auto shown = static_cast<std::size_t>(employees - employees / 20);
    if (cards.size() != shown) state.SkipWithError("wrong number of cards");
    benchmark::DoNotOptimize(cards.data());
  };
  const auto rawRead = [&] {
    std::size_t n = 0;
    for (const std::string& sql : queries) n += raw.Read(sql);
    benchmark::DoNotOptimize(n);
  };
  const bench::SideBySideTimes times = bench::SideBySide(state, board, rawRead);
  state.counters["us/employee"] = 1e6 * bench::Median(times.ours) / employees;
  state.SetItemsProcessed(state.iterations() * employees);
}

void BM_Contrast_PerEmployeeRead(benchmark::State& state) {
  db::Database* d = Prepared(EngineOf(state), state);
  if (d == nullptr) return;
  const tObDate today = Today_();
  for (auto _ : state) {
    const auto cards = wallboard::ReadBoardCardsPerEmployee(*d, today);
    benchmark::DoNotOptimize(cards.data());
  }
  state.SetItemsProcessed(state.iterations() * SizeOf(state));
}

// Both engines (0 SQLite, 1 PostgreSQL) at each size. Fewer iterations as
// the plant grows keep a run of 50 000 within a minute or so.
void Register(const std::vector<int>& sizes) {
  for (int size : sizes) {
    for (int engine : {0, 1}) {
      benchmark::RegisterBenchmark("BM_BoardRead", BM_BoardRead)
          ->Args({engine, size})
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(size <= 1'000 ? 30 : size <= 10'000 ? 10 : 5);
    }
  }
  for (int engine : {0, 1}) {
    benchmark::RegisterBenchmark("BM_Contrast_PerEmployeeRead", BM_Contrast_PerEmployeeRead)
        ->Args({engine, sizes.front()})
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register(kalvex::bench::TakeSizes(argc, argv, {1'000}));
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
