// What the production data's triggers cost: 10 000 nodes inserted into an
// order tree of depth 5 (the nested set renumbered on every insert) and
// 100 000 bookings on them (each stamping its order), against the same
// inserts with the part's SQL objects dropped, on each engine.
//
// PostgreSQL needs the test cluster (see bench/support/bench_db.h); without
// it the PostgreSQL cases report an error and the SQLite ones still run.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "schema/drivers.h"
#include "schema/parts.h"
#include "schema/sql/production_sql_objects.h"

namespace {

using namespace kalvex;

constexpr int kNodes = 10'000;
constexpr int kBookings = 100'000;
// Children per node on levels 1 to 4 below the root; level 5 takes the rest.
constexpr int kFanOut[] = {10, 4, 5, 7};

// A fresh data database with the production part, with or without its SQL objects.
bool FreshDatabase(db::Engine engine, bool withTriggers, benchmark::State& state) {
  if (!bench::FreshDatabase(engine, "kxtree", state)) return false;
  db::Session s(bench::BenchParams(engine));
  db::Database& d = s.OpenDatabase("kxtree");
  schema::CreateOrUpdateTables(schema::BdePart(), d);
  if (!withTriggers) {
    d.StartTransaction();
    schema::production::DropSQLObjects(d);
    d.Commit();
  }
  return true;
}

// The levels, the root and a tree of depth 5 inserted order by order, as an
// import writes them; answers the nodes of the lowest level.
std::vector<std::int64_t> InsertTree(db::Database& d) {
  db::Query q(d);
  std::vector<std::int64_t> levels{0};
  for (int n = 1; n <= 5; ++n) {
    q.SetSQL("INSERT INTO tbl_stamm_ebene (Nummer, Bezeichnung) VALUES (:n, :b)");
    q.SetParam("n", n).SetParam("b", "Ebene " + std::to_string(n));
    q.ExecSQL();
    levels.push_back(d.LastInsertId());
  }
  q.SetSQL("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, Set_LFT, Set_RGT) VALUES ('0', 'Alle', 0, 1, 2)");
  q.ExecSQL();
  const std::int64_t root = d.LastInsertId();

  db::Query node(d);
  node.SetSQL("INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES (:n, :b, :e, :o)");
  int count = 0, leavesToGo = kNodes - 10 - 40 - 200 - 1400;
  std::vector<std::int64_t> leaves;
  auto add = [&](int level, std::int64_t owner) {
    ++count;
    node.SetParam("n", "N" + std::to_string(count)).SetParam("b", "Knoten " + std::to_string(count));
    node.SetParam("e", levels[level]).SetParam("o", owner);
    node.ExecSQL();
    return d.LastInsertId();
  };
  // Depth first; the level-4 nodes share the leaves evenly.
  int level4 = 0;
  std::function<void(int, std::int64_t)> grow = [&](int level, std::int64_t owner) {
    if (level == 5) {
      const int here = leavesToGo / (1400 - level4++);
      leavesToGo -= here;
      for (int i = 0; i < here; ++i) leaves.push_back(add(5, owner));
      return;
    }
    for (int i = 0; i < kFanOut[level - 1]; ++i) grow(level + 1, add(level, owner));
  };
  d.StartTransaction();
  grow(1, root);
  d.Commit();
  return leaves;
}

void InsertBookings(db::Database& d, const std::vector<std::int64_t>& orders) {
  db::Query q(d);
  q.SetSQL("INSERT INTO tbl_zeit_bde (MitID, Datum, Zeit, Art, ProjID) VALUES (:m, :d, :z, 65, :p)");
  d.StartTransaction();
  for (int i = 0; i < kBookings; ++i) {
    q.SetParam("m", 1 + i % 50).SetParam("p", orders[static_cast<std::size_t>(i) % orders.size()]);
    q.SetParam("d", Value::Date(EncodeDate(2026, 1, 1) + i / 5000));
    q.SetParam("z", Value::Time((i % 5000) * 10 * kOneSecond));
    q.ExecSQL();
  }
  d.Commit();
}

void BM_Tree(benchmark::State& state, db::Engine engine, bool withTriggers) {
  for (auto _ : state) {
    state.PauseTiming();
    if (!FreshDatabase(engine, withTriggers, state)) return;
    db::Session s(bench::BenchParams(engine));
    db::Database& d = s.OpenDatabase("kxtree");
    state.ResumeTiming();
    const auto leaves = InsertTree(d);
    benchmark::DoNotOptimize(leaves.size());
  }
  state.counters["nodes"] = kNodes;
}

void BM_Bookings(benchmark::State& state, db::Engine engine, bool withTriggers) {
  for (auto _ : state) {
    state.PauseTiming();
    if (!FreshDatabase(engine, withTriggers, state)) return;
    db::Session s(bench::BenchParams(engine));
    db::Database& d = s.OpenDatabase("kxtree");
    const auto leaves = InsertTree(d);
    state.ResumeTiming();
    InsertBookings(d, leaves);
  }
  state.counters["bookings"] = kBookings;
}

}  // namespace

BENCHMARK_CAPTURE(BM_Tree, SQLite_triggers, db::Engine::SQLite, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Tree, SQLite_no_triggers, db::Engine::SQLite, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Tree, PostgreSQL_triggers, db::Engine::PostgreSQL, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Tree, PostgreSQL_no_triggers, db::Engine::PostgreSQL, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Bookings, SQLite_triggers, db::Engine::SQLite, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Bookings, SQLite_no_triggers, db::Engine::SQLite, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Bookings, PostgreSQL_triggers, db::Engine::PostgreSQL, true)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Bookings, PostgreSQL_no_triggers, db::Engine::PostgreSQL, false)
    ->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
