// What the German order of names costs: 10 000 surnames read ordered by
// GermanSortKey through our layer against the same rows read raw in the
// engine's own order (bytes on SQLite, the cluster's default collation on
// PostgreSQL), and the same names sorted in memory with LessGerman against
// the byte order; each pair in the same iterations, the median of their
// own ratios reported (bench/support/side_by_side.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "platform/german_order.h"

namespace kalvex::bench {
namespace {

constexpr int kNames = 10000;

// Surnames as a plant has them: umlauts, ß, prefixes and case mixed.
std::vector<std::string> Surnames() {
  static const char* const kStems[] = {"M\xC3\xBCller", "Mueller", "Schmidt", "Sch\xC3\xA4" "fer", "Wei\xC3\x9F",
                                       "Weiss",         "\xC3\x96zt\xC3\xBCrk", "van Beek",  "de la Cruz",
                                       "Kr\xC3\xBCger",        "K\xC3\xB6nig",         "Zander",    "abel", "\xC3\x84" "bel"};
  std::mt19937 random(7);
  std::vector<std::string> names;
  names.reserve(kNames);
  for (int i = 0; i < kNames; ++i) {
    names.push_back(std::string(kStems[random() % std::size(kStems)]) + "-" + std::to_string(random() % 5000));
  }
  return names;
}

db::Database* Names(db::Engine engine, benchmark::State& state) {
  return PreparedDatabase(engine, "kx_bench_german_order", state, [](db::Database& d) {
    d.ExecSQL("CREATE TABLE names (RecNo INTEGER PRIMARY KEY, Nachname VARCHAR(50))");
    d.StartTransaction();
    db::Query ins(d);
    ins.SetSQL("INSERT INTO names (RecNo, Nachname) VALUES (:r, :n)");
    int recNo = 0;
    for (const std::string& name : Surnames()) ins.SetParam("r", ++recNo).SetParam("n", name).ExecSQL();
    d.Commit();
  });
}

// Ours: the names read through our layer ordered by the German order.
// Yardstick, in the same iterations: the same rows read raw (sqlite3_step or
// COPY, bench/support/raw_read.h) in the engine's own order. For contrast,
// the German order read raw, which tells the order's own cost from the
// layer's.
void BM_ReadInGermanOrder(benchmark::State& state) {
  const auto engine = static_cast<db::Engine>(state.range(0));
  db::Database* d = Names(engine, state);
  if (d == nullptr) return;
  RawReader raw(engine, "kx_bench_german_order");
  const db::Dialect dialect = d->GetDialect();
  const std::string german = "SELECT RecNo, Nachname FROM names ORDER BY " + dialect.GermanSortKey("Nachname") + ", RecNo";
  const std::string own = "SELECT RecNo, Nachname FROM names ORDER BY " + dialect.SortKey("Nachname") + ", RecNo";
  db::Query q(*d);
  q.SetSQL(german);
  const auto ours = [&] {
    q.Open();
    std::size_t n = 0;
    for (; !q.Eof(); q.Next()) n += q.AsString("Nachname").size();
    benchmark::DoNotOptimize(n);
    q.Close();
  };
  SideBySide(state, ours, [&] { benchmark::DoNotOptimize(raw.Read(own)); }, 2,
             {{"German order raw", [&] { benchmark::DoNotOptimize(raw.Read(german)); }}});
  state.SetLabel(engine == db::Engine::SQLite ? "SQLite" : "PostgreSQL");
}

void Engines(benchmark::internal::Benchmark* b) {
  b->Arg(static_cast<int>(db::Engine::SQLite))->Arg(static_cast<int>(db::Engine::PostgreSQL));
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
}
BENCHMARK(BM_ReadInGermanOrder)->Apply(Engines);

// Ours: the names sorted in memory by the German order. Yardstick, in the
// same iterations: the same names sorted by bytes.
void BM_SortInGermanOrder(benchmark::State& state) {
  const std::vector<std::string> names = Surnames();
  const auto sorted = [&](bool german) {
    return [&names, german] {
      std::vector<std::string> copy = names;
      if (german) {
        std::sort(copy.begin(), copy.end(), LessGerman);
      } else {
        std::sort(copy.begin(), copy.end());
      }
      benchmark::DoNotOptimize(copy.data());
    };
  };
  SideBySide(state, sorted(true), sorted(false));
}
BENCHMARK(BM_SortInGermanOrder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

}  // namespace
}  // namespace kalvex::bench

BENCHMARK_MAIN();
