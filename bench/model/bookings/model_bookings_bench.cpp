// Two loads of the booking readers, on each engine:
//
// Wallboard's refresh: for 10 000 employees IsMitarbeiterBeschaeftigt and
// then GetAnwesenheitsStatus for today (all employed, 60 % with bookings,
// 10 % absent). Yardstick, in the same iterations: one indexed raw read per
// employee for the day's last booking, the least a per-employee refresh can
// ask of the database.
//
// 100 000 production bookings read from one open query through the field
// binding and by column name; each is the other's yardstick, and the same
// rows read raw from the database are the floor of both.
//
// PostgreSQL needs the test cluster (see bench/support/bench_db.h); without
// it the PostgreSQL cases report an error and the SQLite ones still run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "common/core/obdate.h"
#include "model/bookings/anwesenheit.h"
#include "model/bookings/zeitbuchung.h"
#include "model/bookings/zeitbuchung_io.h"
#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"

namespace {

using namespace kalvex;

constexpr int kEmployees = 10'000;
constexpr int kBdeBookings = 100'000;
constexpr std::int32_t kBdeEmployee = 1;

// Employees 1..10 000, employed since 2020; every tenth on vacation around
// today, six of ten with bookings today (come, and every other one gone);
// 100 000 production bookings of employee 1.
void Fill(db::Database& d) {
  const TDateTime today = Today();
  d.StartTransaction();
  db::Query q(d);
  q.SetSQL("INSERT INTO tbl_stamm_fehlgr (RecNo, Nummer, Bezeichnung, Art) VALUES (1, 1, 'Urlaub', 0)");
  q.ExecSQL();
  db::Query mit(d);
  mit.SetSQL("INSERT INTO tbl_mit (RecNo, Nachname) VALUES (:id, :name)");
  db::Query besch(d);
  besch.SetSQL("INSERT INTO tbl_mit_bzeiten (MitID, Eintritt) VALUES (:id, :von)");
  db::Query abw(d);
  abw.SetSQL("INSERT INTO tbl_abwesenheit (MitID, Von, Bis, Art, Tage) VALUES (:id, :von, :bis, 1, 5)");
  db::Query pze(d);
  pze.SetSQL(
      "INSERT INTO tbl_zeit_pze (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status)"
      " VALUES (:id, :d, :z, :a, 14, :d, :z, :a, 0)");
  for (int id = 1; id <= kEmployees; ++id) {
    mit.SetParam("id", id).SetParam("name", "M" + std::to_string(id)).ExecSQL();
    besch.SetParam("id", id).SetParam("von", Value::Date(EncodeDate(2020, 1, 1))).ExecSQL();
    if (id % 10 == 0) {
      abw.SetParam("id", id).SetParam("von", Value::Date(today - 2)).SetParam("bis", Value::Date(today + 2)).ExecSQL();
    } else if (id % 10 < 7) {
      pze.SetParam("id", id).SetParam("d", Value::Date(today)).SetParam("z", Value::Time(EncodeTime(8, 0, 0, 0)));
      pze.SetParam("a", static_cast<std::int32_t>('K')).ExecSQL();
      if (id % 2 == 0) {
        pze.SetParam("z", Value::Time(EncodeTime(16, 30, 0, 0))).SetParam("a", static_cast<std::int32_t>('G'));
        pze.ExecSQL();
      }
    }
  }
  db::Query bde(d);
  bde.SetSQL(
      "INSERT INTO tbl_zeit_bde (MitID, AusweisNr, MandNr, Datum, Zeit, Art, Herkunft, ProjID, EbeneID, Org_Datum,"
      " Org_Zeit, Org_Art, Changed, Changed_By, Device_ID, Status, Beschreibung, QtyGood, QtyBad, QtyRedo, Checked)"
      " VALUES (:id, 4711, 1, :d, :z, 66, 14, :p, 3, :d, :z, 66, FALSE, 0, 2, 1, 'Montage', 10, 0, 0, FALSE)");
  for (int i = 0; i < kBdeBookings; ++i) {
    const TDateTime datum = EncodeDate(2020, 1, 1) + i / 100;
    bde.SetParam("id", kBdeEmployee).SetParam("d", Value::Date(datum));
    bde.SetParam("z", Value::Time(EncodeTime(6 + (i % 100) / 10, (i % 10) * 5, 0, 0))).SetParam("p", 100 + i % 7);
    bde.ExecSQL();
  }
  d.Commit();
}

// One prepared database per engine for the whole run, the process's main
// database while a benchmark runs.
db::Database* Prepared(db::Engine engine, benchmark::State& state) {
  db::Database* d = bench::PreparedDatabase(engine, "kxbookings", state, [](db::Database& fresh) {
    testing::CreateSchemaTables(fresh, {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten", "tbl_zeit_pze",
                                        "tbl_zeit_bde", "tbl_stamm_fehlgr", "tbl_abwesenheit"});
    Fill(fresh);
  });
  if (d != nullptr) db::SetProcessMainDatabase(d);
  return d;
}

db::Engine EngineOf(const benchmark::State& state) {
  return state.range(0) == 0 ? db::Engine::SQLite : db::Engine::PostgreSQL;
}

// ---- Wallboard's refresh ----

// Ours: per employee the employment check and today's presence state.
// Yardstick, in the same iterations: per employee one indexed raw read of
// the day's last booking (prepared once; bench/support/raw_read.h), the
// least a per-employee refresh can ask.
void BM_WallboardRefresh(benchmark::State& state) {
  db::Database* d = Prepared(EngineOf(state), state);
  if (d == nullptr) return;
  bench::RawReader raw(EngineOf(state), "kxbookings");
  tObDate today;
  today.SetToday();
  const tObDateRange day{today, today};
  const auto refresh = [&] {
    int present = 0;
    for (int id = 1; id <= kEmployees; ++id) {
      if (!IsMitarbeiterBeschaeftigt(id, day, nullptr, true)) continue;
      std::string text;
      if (GetAnwesenheitsStatus(id, today, text) == 1) ++present;
    }
    benchmark::DoNotOptimize(present);
  };
  const std::string sql = "SELECT Art FROM tbl_zeit_pze WHERE MitID = $1 AND Datum = " +
                          bench::SqlDate(EngineOf(state), Today()) + " ORDER BY Zeit DESC, RecNo DESC LIMIT 1";
  const auto yardstick = [&] {
    std::size_t n = 0;
    for (int id = 1; id <= kEmployees; ++id) n += raw.ReadKey(sql, {std::to_string(id)});
    benchmark::DoNotOptimize(n);
  };
  bench::SideBySide(state, refresh, yardstick, 1);
  state.SetItemsProcessed(state.iterations() * kEmployees);
}
BENCHMARK(BM_WallboardRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// ---- 100 000 production bookings ----

std::shared_ptr<db::Query> OpenAllBde(benchmark::State& state) {
  std::shared_ptr<db::Query> q;
  const tObDateRange all{tObDate(1, 1, 2019), tObDate(31, 12, 2030)};
  if (!OpenZeitbuchungenBDE(kBdeEmployee, all, true, q) || q->RecordCount() != kBdeBookings) {
    state.SkipWithError("production bookings not readable");
    return nullptr;
  }
  return q;
}

void BM_ReadBde_BoundFields(benchmark::State& state) {
  if (Prepared(EngineOf(state), state) == nullptr) return;
  auto q = OpenAllBde(state);
  if (!q) return;
  tZeitbuchung_BDE b;
  for (auto _ : state) {
    BindZeitbuchungBDEFields(q);
    double qty = 0;
    for (q->First(); !q->Eof(); q->Next()) {
      ReadZeitbuchungBDEFromFields(b);
      qty += b.QtyGood;
    }
    benchmark::DoNotOptimize(qty);
  }
  ClearZeitbuchungBDEFields();
  state.SetItemsProcessed(state.iterations() * kBdeBookings);
}
BENCHMARK(BM_ReadBde_BoundFields)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadBde_ByName(benchmark::State& state) {
  if (Prepared(EngineOf(state), state) == nullptr) return;
  auto q = OpenAllBde(state);
  if (!q) return;
  tZeitbuchung_BDE b;
  for (auto _ : state) {
    double qty = 0;
    for (q->First(); !q->Eof(); q->Next()) {
      ReadZeitbuchungBDEFromDataSet(*q, b);
      qty += b.QtyGood;
    }
    benchmark::DoNotOptimize(qty);
  }
  state.SetItemsProcessed(state.iterations() * kBdeBookings);
}
BENCHMARK(BM_ReadBde_ByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The raw floor of both: the same 100 000 rows read raw from the database
// (bench/support/raw_read.h), where the two above walk a result already read.
void BM_ReadBde_RawFloor(benchmark::State& state) {
  if (Prepared(EngineOf(state), state) == nullptr) return;
  bench::RawReader raw(EngineOf(state), "kxbookings");
  const std::string sql = "SELECT * FROM tbl_zeit_bde WHERE MitID = " + std::to_string(kBdeEmployee) +
                          " ORDER BY Datum, Zeit, RecNo";
  benchmark::DoNotOptimize(raw.Read(sql));  // warm-up
  for (auto _ : state) benchmark::DoNotOptimize(raw.Read(sql));
  state.SetItemsProcessed(state.iterations() * kBdeBookings);
}
BENCHMARK(BM_ReadBde_RawFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
