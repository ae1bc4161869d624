// The order tree's table access and the selections on a tree of 10 112
// nodes in five levels (2, 5, 10, 10 and 9 children per node) with 100 000
// production bookings of 10 000 employees, on each engine, each beside its
// yardstick:
//   SelectProjSubtree of the root   - one INSERT ... SELECT numbering the
//                                     same rows in the database;
//   ReadProject + ExecProjUpdate of - the same reads and a one-column update
//   every node in one transaction     per node, raw, in one transaction, in
//                                     the same iterations;
//   SelectMitOfProjects of the root - its DISTINCT query alone, without
//                                     filling either selection;
//   ExpandProjSelection of all nodes- SelectProjSubtree of each top order,
//                                     without the look-ups.
//
// PostgreSQL needs the test cluster (see bench/support/bench_db.h); without
// it the PostgreSQL cases report an error and the SQLite ones still run.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "common/base/global_state.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/proj_node_io.h"
#include "model/tree/proj_tree_io.h"
#include "model/tree/selection.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "schema/drivers.h"
#include "schema/parts.h"

namespace {

using namespace kalvex;

constexpr int kChildren[] = {2, 5, 10, 10, 9};
constexpr int kEmployees = 10'000;
constexpr int kBookings = 100'000;

// One engine's data database with the tree and the bookings, built once.
struct World {
  std::unique_ptr<db::Session> session;
  db::Database* data = nullptr;
  std::int32_t root = 0;
  std::vector<std::int32_t> nodes;  // every node but the root
  std::vector<std::int32_t> tops;
};

class TreeBuilder {
 public:
  TreeBuilder(World& w, const std::vector<std::int32_t>& levels) : w_(w), levels_(levels), insert_(*w.data) {
    insert_.SetSQL(
        "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID, OPos) VALUES (:Nummer, :Bez, :Ebene, "
        ":Owner, :OPos)");
  }
  // Depth first, each node as its parent's last child: the nested set grows
  // at its right end, so each insert renumbers only the ancestors.
  void Add(std::int32_t owner, int depth, const std::string& prefix) {
    if (depth == static_cast<int>(std::size(kChildren))) return;
    for (int i = 1; i <= kChildren[depth]; ++i) {
      const std::string nummer = prefix + std::to_string(i);
      insert_.SetParam("Nummer", nummer).SetParam("Bez", "Auftrag " + nummer).SetParam("Ebene", levels_[depth]);
      insert_.SetParam("Owner", owner).SetParam("OPos", i);
      insert_.ExecSQL();
      const auto recNo = static_cast<std::int32_t>(w_.data->LastInsertId());
      w_.nodes.push_back(recNo);
      if (depth == 0) w_.tops.push_back(recNo);
      Add(recNo, depth + 1, nummer + ".");
    }
  }

 private:
  World& w_;
  const std::vector<std::int32_t>& levels_;
  db::Query insert_;
};

World* GetWorld(db::Engine engine, benchmark::State& state) {
  static std::map<db::Engine, std::unique_ptr<World>> worlds;
  if (auto it = worlds.find(engine); it != worlds.end()) return it->second.get();
  if (!bench::FreshDatabase(engine, "kxtbench_data", state)) return nullptr;
  auto w = std::make_unique<World>();
  w->session = std::make_unique<db::Session>(bench::BenchParams(engine));
  w->data = &w->session->OpenDatabase("kxtbench_data");
  for (const schema::SchemaPart* part : schema::AllParts()) {
    if (part->database == schema::DatabaseId::Data) schema::CreateOrUpdateTables(*part, *w->data);
  }
  db::Database& d = *w->data;
  d.StartTransaction();
  std::vector<std::int32_t> levels;
  for (int n = 1; n <= static_cast<int>(std::size(kChildren)); ++n) {
    d.ExecSQL("INSERT INTO tbl_stamm_ebene (Nummer, Bezeichnung) VALUES (" + std::to_string(n) + ", 'Ebene " +
              std::to_string(n) + "')");
    levels.push_back(static_cast<std::int32_t>(d.LastInsertId()));
  }
  d.ExecSQL(
      "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, Set_LFT, Set_RGT) VALUES ('0', '<Alle "
      "Projekte>', 0, 1, 2)");
  w->root = static_cast<std::int32_t>(d.LastInsertId());
  TreeBuilder(*w, levels).Add(w->root, 0, "");

  db::Query booking(d);
  booking.SetSQL("INSERT INTO tbl_zeit_bde (MitID, Datum, Zeit, Art, ProjID) VALUES (:Mit, :Datum, :Zeit, 65, :Proj)");
  const TDateTime firstDay = EncodeDate(2026, 3, 2);
  for (int i = 0; i < kBookings; ++i) {
    booking.SetParam("Mit", i % kEmployees + 1);
    booking.SetParam("Datum", Value::Date(firstDay + i / kEmployees));
    booking.SetParam("Zeit", Value::Time(EncodeTime(8, i % 60, 0, 0)));
    booking.SetParam("Proj", w->nodes[static_cast<std::size_t>(i * 7919) % w->nodes.size()]);
    booking.ExecSQL();
  }
  d.Commit();
  return (worlds[engine] = std::move(w)).get();
}

// Makes the world the thread's main database for one benchmark.
class Use {
 public:
  explicit Use(World& w) {
    db::SetThreadMainDatabase(w.data);
    DBConnected = true;
  }
  ~Use() {
    ReleaseSelectionTables();
    DBConnected = false;
    db::SetThreadMainDatabase(nullptr);
  }
};

void BM_SelectProjSubtree(benchmark::State& state, db::Engine engine) {
  World* w = GetWorld(engine, state);
  if (!w) return;
  Use use(*w);
  std::size_t rows = 0;
  for (auto _ : state) rows = SelectProjSubtree(w->root, true);
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_SubtreeYardstick(benchmark::State& state, db::Engine engine) {
  World* w = GetWorld(engine, state);
  if (!w) return;
  Use use(*w);
  std::int32_t lft = 0, rgt = 0;
  GetProjLftRgt(w->root, lft, rgt);
  for (auto _ : state) {
    db::MemTable& sel = ProjSelTable();
    sel.Empty();
    db::Query q(*w->data);
    q.Add("INSERT INTO ##projsel (RecNo, iSortOrder)");
    q.Add(" SELECT p.RecNo, ROW_NUMBER() OVER (ORDER BY p.Set_LFT) FROM tbl_proj_level p");
    q.Add(" JOIN tbl_stamm_ebene se ON (se.RecNo = p.EbeneID) WHERE p.Set_LFT BETWEEN :l AND :r");
    q.SetParam("l", lft).SetParam("r", rgt);
    q.ExecSQL();
  }
}

// Ours: ReadProject and ExecProjUpdate of every node in one transaction.
// Yardstick, in the same iterations: per node one raw read of its row and
// one raw one-column update, prepared once, in one raw transaction
// (bench/support/raw_read.h).
void BM_ReadAndUpdateEveryNode(benchmark::State& state, db::Engine engine) {
  World* w = GetWorld(engine, state);
  if (!w) return;
  Use use(*w);
  bench::RawReader raw(engine, "kxtbench_data");
  const auto ours = [&] {
    w->data->StartTransaction();
    std::unique_ptr<db::Query> upd;
    PrepareProjUpdate(upd);
    tProject_BDE node;
    for (std::int32_t recNo : w->nodes) {
      ReadProject(node, recNo);
      node.CalcKosten();
      ExecProjUpdate(upd.get(), node, recNo);
    }
    FreeProjUpdate(upd);
    w->data->Commit();
  };
  const auto yardstick = [&] {
    raw.Exec("BEGIN");
    std::size_t n = 0;
    for (std::int32_t recNo : w->nodes) {
      const std::string key = std::to_string(recNo);
      n += raw.ReadKey("SELECT * FROM tbl_proj_level WHERE RecNo = $1", {key});
      raw.Write("UPDATE tbl_proj_level SET ChangedFlag = $1 WHERE RecNo = $2", {"1", key});
    }
    raw.Exec("COMMIT");
    benchmark::DoNotOptimize(n);
  };
  bench::SideBySide(state, ours, yardstick, 1);
}

void BM_SelectMitOfProjects(benchmark::State& state, db::Engine engine) {
  World* w = GetWorld(engine, state);
  if (!w) return;
  Use use(*w);
  for (auto _ : state) SelectMitOfProjects(w->root, true);
  state.counters["employees"] = static_cast<double>(MitSelTable().RecordCount());
}

void BM_MitOfProjectsYardstick(benchmark::State& state, db::Engine engine) {
  World* w = GetWorld(engine, state);
  if (!w) return;
  Use use(*w);
  SelectProjSubtree(w->root, true);
  for (auto _ : state) {
    db::Query q(*w->data);
    q.Add("SELECT DISTINCT MitID FROM (SELECT MitID FROM tbl_zeit_bde WHERE ProjID IN (SELECT RecNo FROM ##projsel)");
    q.Add(" UNION ALL SELECT MitID FROM tbl_stdnachweis WHERE ProjID IN (SELECT RecNo FROM ##projsel)) s");
    q.Add(" ORDER BY MitID");
    q.Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
}

void FillAllNodes(World& w) {
  db::MemTable& sel = ProjSelTable();
  sel.Empty();
  db::Query q(*w.data);
  q.Add("INSERT INTO ##projsel (RecNo, iSortOrder) SELECT RecNo, RecNo FROM tbl_proj_level WHERE EbeneID > 0");
  q.ExecSQL();
}

void BM_ExpandProjSelection(benchmark::State& state, db::Engine engine) {
  World* w = GetWorld(engine, state);
  if (!w) return;
  Use use(*w);
  for (auto _ : state) {
    state.PauseTiming();
    FillAllNodes(*w);
    state.ResumeTiming();
    ExpandProjSelection();
  }
  state.counters["rows"] = static_cast<double>(ProjSelTable().RecordCount());
}

void BM_ExpandYardstick(benchmark::State& state, db::Engine engine) {
  World* w = GetWorld(engine, state);
  if (!w) return;
  Use use(*w);
  for (auto _ : state) {
    state.PauseTiming();
    FillAllNodes(*w);
    state.ResumeTiming();
    ProjSelTable().Empty();
    for (std::int32_t top : w->tops) SelectProjSubtree(top, false);
  }
}

}  // namespace

#define KALVEX_TREE_BENCH(fn)                                                                      \
  BENCHMARK_CAPTURE(fn, SQLite, kalvex::db::Engine::SQLite)->Unit(benchmark::kMillisecond)->Iterations(3); \
  BENCHMARK_CAPTURE(fn, PostgreSQL, kalvex::db::Engine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3)

KALVEX_TREE_BENCH(BM_SelectProjSubtree);
KALVEX_TREE_BENCH(BM_SubtreeYardstick);
BENCHMARK_CAPTURE(BM_ReadAndUpdateEveryNode, SQLite, kalvex::db::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ReadAndUpdateEveryNode, PostgreSQL, kalvex::db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
KALVEX_TREE_BENCH(BM_SelectMitOfProjects);
KALVEX_TREE_BENCH(BM_MitOfProjectsYardstick);
KALVEX_TREE_BENCH(BM_ExpandProjSelection);
KALVEX_TREE_BENCH(BM_ExpandYardstick);

BENCHMARK_MAIN();
