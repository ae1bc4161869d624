// Three loads of the roster readers that an evaluation run repeats, on each
// engine:
//
// The exception cache of an employee with 500 exceptions: OpenAusnahmeCache
// (one query for all rows), and the way of one query for the keys and one
// per exception, each beside the yardstick of the same rows read once raw
// without making records.
//
// The deployment plans of twelve months (ReadEinsatzPlan per month), beside
// the yardstick of the year's rows read raw in one statement.
//
// The calendar kind of every day of a year (GetKalEntryByDate) on a
// calendar of 1 000 entries, on the table and on the copy, beside the
// yardstick of the year's entries read raw in one statement.
//
// Every yardstick runs in the same iterations as ours, after untimed
// warm-ups, reading by sqlite3_step or COPY (bench/support/raw_read.h,
// side_by_side.h); "ratio" is the median of the iterations' own ratios.
//
// PostgreSQL needs the test cluster (see bench/support/bench_db.h); without
// it the PostgreSQL cases report an error and the SQLite ones still run.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "common/core/obdate.h"
#include "model/roster/ausnahme_io.h"
#include "model/roster/einsatz_io.h"
#include "model/roster/kalender_io.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"

namespace {

using namespace kalvex;

constexpr std::int32_t kAusnahmeMit = 1;
constexpr int kAusnahmen = 500;
constexpr std::int32_t kEinsatzMit = 2;
constexpr std::int32_t kKalID = 1;
constexpr int kKalEntries = 1000;
constexpr int kYear = 2024;

// 500 exceptions of employee 1 in 2024 (every kind, one to five days each,
// every tenth without end) and 200 of other employees; deployments of
// employee 2 on every day of 2024 and of employee 3 on every other day; a
// calendar of 1 000 entries (public holidays of 1990 to 2039, company
// holidays and shorter days) and another calendar of 1 000.
void Fill(db::Database& d) {
  d.StartTransaction();
  const TDateTime jan1 = EncodeDate(kYear, 1, 1);
  db::Query ausn(d);
  ausn.SetSQL(
      "INSERT INTO tbl_ausnahme (MitID, Von, Bis, Art, Kommentar, alt_Pause, Bonus_From, Sim_Time1)"
      " VALUES (:mit, :von, :bis, :art, 'Ausnahme', 0.75, 22.0, :t)");
  for (int i = 0; i < kAusnahmen + 200; ++i) {
    const std::int32_t mit = i < kAusnahmen ? kAusnahmeMit : 10 + i % 20;
    const TDateTime von = jan1 + (i * 7) % 360;
    ausn.SetParam("mit", mit).SetParam("art", i % 18).SetParam("von", Value::Date(von));
    ausn.SetParam("bis", i % 10 == 9 ? Value::Null() : Value::Date(von + i % 5));
    ausn.SetParam("t", Value::Time(EncodeTime(7, 30, 0, 0))).ExecSQL();
  }
  db::Query ein(d);
  ein.SetSQL(
      "INSERT INTO tbl_einsatz (MitID, Datum, WocheID, Active1, Von1, Bis1, TaetID1, Kommentar1,"
      " Active2, Von2, Bis2, TaetID2)"
      " VALUES (:mit, :d, 1, TRUE, :v1, :b1, 4, 'Frühschicht', TRUE, :v2, :b2, 5)");
  for (int day = 0; day < 366; ++day) {
    for (std::int32_t mit : {kEinsatzMit, kEinsatzMit + 1}) {
      if (mit != kEinsatzMit && day % 2 == 1) continue;
      ein.SetParam("mit", mit).SetParam("d", Value::Date(jan1 + day));
      ein.SetParam("v1", Value::Time(EncodeTime(6, 0, 0, 0))).SetParam("b1", Value::Time(EncodeTime(10, 0, 0, 0)));
      ein.SetParam("v2", Value::Time(EncodeTime(10, 30, 0, 0))).SetParam("b2", Value::Time(EncodeTime(14, 0, 0, 0)));
      ein.ExecSQL();
    }
  }
  db::Query kal(d);
  kal.SetSQL(
      "INSERT INTO tbl_bkal_entry (KalID, Art, Von, Bis, Bezeichnung, Stufe, FestSoll)"
      " VALUES (:kal, :art, :von, :bis, :text, 1, 0)");
  for (std::int32_t k : {kKalID, kKalID + 1}) {
    for (int i = 0; i < kKalEntries; ++i) {
      // 20 entries a year over 50 years: days spread over the year, some
      // spanning a week (kind 2), some only an afternoon (kind 8).
      const int year = 1990 + i / 20;
      const TDateTime von = EncodeDate(year, 1, 1) + (i % 20) * 18 + k;
      const int art = i % 20 == 5 ? 2 : i % 20 == 11 ? 8 : 0;
      const TDateTime start = art == 8 ? von + 0.5 : von;
      const TDateTime end = art == 2 ? von + 6 + 0.999 : von + 0.999;
      kal.SetParam("kal", k).SetParam("art", art).SetParam("von", Value::DateTime(start));
      kal.SetParam("bis", Value::DateTime(end)).SetParam("text", "Eintrag " + std::to_string(i)).ExecSQL();
    }
  }
  d.Commit();
}

// One prepared database per engine for the whole run, the process's main
// database while a benchmark runs.
db::Database* Prepared(db::Engine engine, benchmark::State& state) {
  db::Database* d = bench::PreparedDatabase(engine, "kxroster", state, [](db::Database& fresh) {
    testing::CreateSchemaTables(fresh, {"tbl_ausnahme", "tbl_einsatz", "tbl_bkal_entry"});
    Fill(fresh);
  });
  if (d != nullptr) db::SetProcessMainDatabase(d);
  return d;
}

db::Engine EngineOf(const benchmark::State& state) {
  return state.range(0) == 0 ? db::Engine::SQLite : db::Engine::PostgreSQL;
}

const tObDate kFrom(1, 1, kYear);
const tObDate kTo(31, 12, kYear);

// ---- Exception cache ----

// The yardstick of the exception cache: its rows read raw
// (bench/support/raw_read.h), without records.
std::function<void()> RawAusnahmeRows(bench::RawReader& raw) {
  return [&raw] {
    benchmark::DoNotOptimize(raw.Read("SELECT * FROM tbl_ausnahme WHERE MitID = " + std::to_string(kAusnahmeMit)));
  };
}

void BM_OpenAusnahmeCache(benchmark::State& state) {
  if (Prepared(EngineOf(state), state) == nullptr) return;
  bench::RawReader raw(EngineOf(state), "kxroster");
  const auto ours = [&] {
    if (!OpenAusnahmeCache(kAusnahmeMit, kFrom, kTo) || AusnahmeCacheListe()->Count() != kAusnahmen) {
      state.SkipWithError("exception cache not loaded");
    }
  };
  bench::SideBySide(state, ours, RawAusnahmeRows(raw));
  CloseAusnahmeCache();
  state.SetItemsProcessed(state.iterations() * kAusnahmen);
}
BENCHMARK(BM_OpenAusnahmeCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// The same cache built with one query for the keys and one per exception.
void BM_AusnahmeCache_QueryPerRow(benchmark::State& state) {
  db::Database* d = Prepared(EngineOf(state), state);
  if (d == nullptr) return;
  bench::RawReader raw(EngineOf(state), "kxroster");
  db::Query keys(*d);
  keys.Add("SELECT RecNo FROM tbl_ausnahme WHERE MitID = :MitID");
  keys.Add(" AND (((:FromDate >= Von AND ((:FromDate <= Bis) OR (Bis IS NULL))) OR");
  keys.Add("       (:ToDate >= Von AND ((:ToDate <= Bis) OR (Bis IS NULL)))) OR");
  keys.Add("      (:FromDate <= Von AND :ToDate >= Bis))");
  keys.Add(" ORDER BY Von NULLS LAST, Bis NULLS LAST, RecNo");
  keys.SetParam("MitID", kAusnahmeMit);
  keys.SetParam("FromDate", Value::Date(kFrom.GetDateTime())).SetParam("ToDate", Value::Date(kTo.GetDateTime()));
  const auto ours = [&] {
    tAusn_Liste liste(100, 50);
    keys.Open();
    for (; !keys.Eof(); keys.Next()) {
      auto a = std::make_unique<tAusnahme>();
      if (!ReadAusnahme(*a, keys.AsInt("RecNo"))) continue;
      a->MakeSortKey();
      liste.InsertOrFree(std::move(a));
    }
    keys.Close();
    benchmark::DoNotOptimize(liste.Count());
  };
  bench::SideBySide(state, ours, RawAusnahmeRows(raw));
  state.SetItemsProcessed(state.iterations() * kAusnahmen);
}
BENCHMARK(BM_AusnahmeCache_QueryPerRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// ---- Deployment plans of a year ----

// Ours: the plan of each month read into its days. Yardstick, in the same
// iterations: the year's rows of the employee read raw in one statement.
void BM_ReadEinsatzPlan_12Months(benchmark::State& state) {
  if (Prepared(EngineOf(state), state) == nullptr) return;
  bench::RawReader raw(EngineOf(state), "kxroster");
  const std::string sql = "SELECT * FROM tbl_einsatz WHERE MitID = " + std::to_string(kEinsatzMit) +
                          " AND Datum BETWEEN " + bench::SqlDate(EngineOf(state), kFrom.GetDateTime()) + " AND " +
                          bench::SqlDate(EngineOf(state), kTo.GetDateTime());
  TEinsatzPlan plan;
  const auto ours = [&] {
    int days = 0;
    for (std::uint8_t month = 1; month <= 12; ++month) {
      if (!ReadEinsatzPlan(plan, kEinsatzMit, month, kYear)) continue;
      plan.Compact();
      for (const tEinsatzTag& day : plan.Days) days += day.IsEmpty() ? 0 : 1;
    }
    if (days != 366) state.SkipWithError("deployments not read");
  };
  bench::SideBySide(state, ours, [&] { benchmark::DoNotOptimize(raw.Read(sql)); });
  state.SetItemsProcessed(state.iterations() * 366);
}
BENCHMARK(BM_ReadEinsatzPlan_12Months)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

// ---- Calendar kind of every day of a year ----

// range(1): 0 the table, 1 the copy. Yardstick, in the same iterations:
// the calendar's entries of the year read raw in one statement.
void BM_GetKalEntryByDate_Year(benchmark::State& state) {
  if (Prepared(EngineOf(state), state) == nullptr) return;
  bench::RawReader raw(EngineOf(state), "kxroster");
  const std::string sql = "SELECT Art, Von, Bis FROM tbl_bkal_entry WHERE KalID = " + std::to_string(kKalID) +
                          " AND Von <= " + bench::SqlDateTime(EngineOf(state), kTo.GetDateTime() + 1) +
                          " AND Bis >= " + bench::SqlDateTime(EngineOf(state), kFrom.GetDateTime()) +
                          " ORDER BY Von, Bis";
  const bool copy = state.range(1) == 1;
  if (copy) OpenKalenderCache();
  tBetrKalEntry entry;
  const auto ours = [&] {
    int covered = 0;
    tObDate day = kFrom;
    for (int i = 0; i < 366; ++i, day.NextDay()) covered += GetKalEntryByDate(kKalID, day, entry) >= 0 ? 1 : 0;
    benchmark::DoNotOptimize(covered);
  };
  bench::SideBySide(state, ours, [&] { benchmark::DoNotOptimize(raw.Read(sql)); });
  if (copy) CloseKalenderCache();
  state.SetItemsProcessed(state.iterations() * 366);
}
BENCHMARK(BM_GetKalEntryByDate_Year)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
