// Speed of the master-data readers on SQLite and, when the test cluster is
// there (see bench/support/bench_db.h), on PostgreSQL. Each reader runs
// beside its yardstick in the same iterations: the same rows fetched raw by
// sqlite3 or libpq without any conversion (bench/support/raw_read.h).
//
//   ReadEmployees: 10 000 employees with their ten accounts, the way the
//     evaluation reads them (employee, then account RecNo by number and the
//     account row), against one query per table.
//   Lohnart lookups: 100 000 look-ups by Nummer and by RecNo, with and
//     without the wage-type cache, against the same number of raw queries.
//   ReadDayRule: one day rule with 10 sections, 3 breaks and 20 value slots.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "common/base/global_state.h"
#include "model/lookups/lohnart_cache.h"
#include "model/lookups/lohnart_io.h"
#include "model/master/mitarbeiter_table.h"
#include "model/master/tagesregeln_io.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/model/master/model_test_db.h"

namespace kalvex {
namespace {

constexpr int kEmployees = 10000;
constexpr int kWageTypes = 200;
constexpr int kLookups = 100000;

struct Engine {
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::Database> data;
  std::int32_t dayRule = 0;
};

void Fill(db::Database& d, Engine& e) {
  testing::CreateMasterTables(d);
  d.StartTransaction();
  for (int i = 1; i <= kWageTypes; ++i) testing::Insert(d, "tbl_lohnart", {{"Nummer", std::to_string(1000 + i)}});
  for (int m = 1; m <= kEmployees; ++m) {
    const std::int32_t mit = testing::Insert(d, "tbl_mit", {{"Nachname", "Name" + std::to_string(m)}});
    for (int k = 1; k <= 10; ++k) testing::Insert(d, "tbl_mit_zkto", {{"MitID", mit}, {"Nummer", k}, {"Saldo", 1.5}});
  }
  const std::int32_t z = testing::Insert(d, "tbl_zeitprofil", {{"Nummer", "Z"}});
  const std::int32_t p = testing::Insert(d, "tbl_pausprofil", {{"Nummer", "P"}});
  const std::int32_t b = testing::Insert(d, "tbl_bewprofil", {{"Nummer", "B"}});
  for (int i = 0; i < 10; ++i) {
    testing::Insert(d, "tbl_zeitprof_entry", {{"ProfID", z}, {"Typ", 1}, {"Normal", true}, {"Lohnart", 1 + i},
                                              {"Von", testing::TimeValue(i, 0)}, {"Bis", testing::TimeValue(i, 30)}});
  }
  for (int i = 0; i < 3; ++i) {
    testing::Insert(d, "tbl_pausprof_entry", {{"ProfID", p}, {"pTyp", 1}, {"zTyp", 1}, {"Normal", true},
                                              {"Von", testing::TimeValue(12 + i, 0)}});
  }
  for (int i = 0; i < 20; ++i) {
    testing::Insert(d, "tbl_bewprof_entry", {{"ProfID", b}, {"Typ", 2}, {"Normal", true}, {"Lohnart", 1 + i},
                                             {"Ab", 0.25 * i}});
  }
  e.dayRule = testing::Insert(d, "tbl_tagprofil", {{"Nummer", 1}, {"ZProfID", z}, {"PProfID", p}, {"BProfID", b}});
  d.Commit();
}

// The database's name on the engine (one per process).
std::string DataName() { return "kalvex_bench_" + std::to_string(::getpid()) + "_data"; }

Engine* MakeEngine(db::Engine which) {
  auto* e = new Engine;
  const std::string name = DataName();
  bench::RecreateDatabase(which, name);
  e->session = std::make_unique<db::Session>(bench::BenchParams(which));
  e->data = std::make_unique<db::Database>(*e->session, name);
  e->data->Open();
  Fill(*e->data, *e);
  return e;
}

Engine& Get(db::Engine which) {
  static Engine* engines[2] = {nullptr, nullptr};
  Engine*& e = engines[which == db::Engine::SQLite ? 0 : 1];
  if (e == nullptr) e = MakeEngine(which);
  db::SetThreadMainDatabase(e->data.get());
  DBConnected = true;
  return *e;
}

// Ours: every employee and their ten accounts read as the evaluation reads
// them. Yardstick, in the same iterations: the two tables read raw
// (bench/support/raw_read.h).
void ReadEmployees(benchmark::State& state, db::Engine which) {
  Get(which);
  bench::RawReader raw(which, DataName());
  const auto ours = [] {
    tMitarbeiterAusw m;
    for (int recNo = 1; recNo <= kEmployees; ++recNo) {
      ReadMitarbeiter(m, recNo);
      for (std::uint8_t k = 1; k <= 10; ++k) {
        const std::int32_t kto = GetMitZeitkontoRecNoByNummer(recNo, k);
        if (kto != 0) ReadMitZeitkonto(m.Zeitkonto[k], kto);
      }
    }
    benchmark::DoNotOptimize(m.Zeitkonto[10].Saldo);
  };
  bench::SideBySide(state, ours, [&] {
    benchmark::DoNotOptimize(raw.Read("SELECT * FROM tbl_mit") + raw.Read("SELECT * FROM tbl_mit_zkto"));
  }, 1);
  state.counters["employees/s"] = benchmark::Counter(kEmployees, benchmark::Counter::kIsIterationInvariantRate);
}

// Ours: 100 000 look-ups by Nummer and by RecNo, on the table or through
// the wage-type cache. Yardstick, in the same iterations: the same pairs of
// key reads raw, each statement prepared once.
void LohnartLookups(benchmark::State& state, db::Engine which, bool cached) {
  Get(which);
  bench::RawReader raw(which, DataName());
  if (cached) OpenLohnartCache();
  std::int64_t sum = 0;
  const auto ours = [&] {
    for (int i = 0; i < kLookups / 2; ++i) {
      const std::int32_t recNo = GetLohnartRecNoByNummer(std::to_string(1001 + i % kWageTypes));
      sum += recNo + static_cast<std::int64_t>(GetLohnartNummerByRecNo(recNo).size());
    }
  };
  const auto yardstick = [&] {
    for (int i = 0; i < kLookups / 2; ++i) {
      // The wage types were inserted in Nummer order from RecNo 1.
      sum += static_cast<std::int64_t>(
          raw.ReadKey("SELECT RecNo FROM tbl_lohnart WHERE Nummer = $1", {std::to_string(1001 + i % kWageTypes)}) +
          raw.ReadKey("SELECT Nummer FROM tbl_lohnart WHERE RecNo = $1", {std::to_string(1 + i % kWageTypes)}));
    }
  };
  bench::SideBySide(state, ours, yardstick, 1);
  benchmark::DoNotOptimize(sum);
  CloseLohnartCache();
  state.counters["lookups/s"] = benchmark::Counter(kLookups, benchmark::Counter::kIsIterationInvariantRate);
}

// Ours: one day rule read whole. Yardstick: its seven tables read raw.
void ReadDayRule(benchmark::State& state, db::Engine which) {
  Engine& e = Get(which);
  bench::RawReader raw(which, DataName());
  const auto ours = [&] {
    tTagesregeln r;
    benchmark::DoNotOptimize(ReadTagesregeln(r, e.dayRule));
  };
  const auto yardstick = [&] {
    std::size_t n = 0;
    for (const char* t : {"tbl_tagprofil", "tbl_zeitprofil", "tbl_pausprofil", "tbl_bewprofil", "tbl_zeitprof_entry",
                          "tbl_pausprof_entry", "tbl_bewprof_entry"}) {
      n += raw.Read(std::string("SELECT * FROM ") + t);
    }
    benchmark::DoNotOptimize(n);
  };
  bench::SideBySide(state, ours, yardstick);
}

void Register(db::Engine which) {
  const std::string n = db::EngineName(which);
  benchmark::RegisterBenchmark(("ReadEmployees/" + n).c_str(), ReadEmployees, which)
      ->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark(("LohnartLookups_Table/" + n).c_str(), LohnartLookups, which, false)
      ->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark(("LohnartLookups_Cache/" + n).c_str(), LohnartLookups, which, true)
      ->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark(("ReadDayRule/" + n).c_str(), ReadDayRule, which)
      ->Iterations(200)->Unit(benchmark::kMicrosecond)->UseManualTime();
}

}  // namespace
}  // namespace kalvex

int main(int argc, char** argv) {
  kalvex::Register(kalvex::db::Engine::SQLite);
  if (kalvex::testing::FindPgTestCluster()) kalvex::Register(kalvex::db::Engine::PostgreSQL);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
