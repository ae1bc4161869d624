// What the German order of names costs: 10 000 surnames read ordered by
// GermanSortKey against the same read ordered by the engine's own order
// (bytes on SQLite, the cluster's default collation on PostgreSQL), and
// the same names sorted in memory with LessGerman against the byte order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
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

void Read(benchmark::State& state, bool german) {
  const auto engine = static_cast<db::Engine>(state.range(0));
  db::Database* d = Names(engine, state);
  if (d == nullptr) return;
  const db::Dialect dialect = d->GetDialect();
  const std::string key = german ? dialect.GermanSortKey("Nachname") : dialect.SortKey("Nachname");
  db::Query q(*d);
  q.SetSQL("SELECT RecNo, Nachname FROM names ORDER BY " + key + ", RecNo");
  for (auto _ : state) {
    q.Open();
    benchmark::DoNotOptimize(q.RecordCount());
    q.Close();
  }
  state.SetLabel(engine == db::Engine::SQLite ? "SQLite" : "PostgreSQL");
}

void BM_ReadInGermanOrder(benchmark::State& state) { Read(state, true); }
void BM_Yardstick_ReadInEngineOrder(benchmark::State& state) { Read(state, false); }

void Engines(benchmark::internal::Benchmark* b) {
  b->Arg(static_cast<int>(db::Engine::SQLite))->Arg(static_cast<int>(db::Engine::PostgreSQL));
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ReadInGermanOrder)->Apply(Engines);
BENCHMARK(BM_Yardstick_ReadInEngineOrder)->Apply(Engines);

void BM_SortInGermanOrder(benchmark::State& state) {
  const std::vector<std::string> names = Surnames();
  for (auto _ : state) {
    std::vector<std::string> copy = names;
    std::sort(copy.begin(), copy.end(), LessGerman);
    benchmark::DoNotOptimize(copy.data());
  }
}
void BM_Yardstick_SortInByteOrder(benchmark::State& state) {
  const std::vector<std::string> names = Surnames();
  for (auto _ : state) {
    std::vector<std::string> copy = names;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_SortInGermanOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yardstick_SortInByteOrder)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvex::bench

BENCHMARK_MAIN();
