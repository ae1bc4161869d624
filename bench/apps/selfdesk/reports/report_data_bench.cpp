// The report data on both engines, beside its yardstick, over 100 employees
// and one month (3 sections, 2 account rows, 4 wage-type lines and 4 clock
// bookings a day):
//
//   Reports/<engine>  FillTempErgebnis and OpenZeitShortList for all 100,
//                     then the journal's and the time list's builders walk
//                     the rows into their page models; beside it in the
//                     same iterations its yardstick, the same stored rows
//                     read raw as they are, one query per table (sqlite3_step
//                     or COPY, bench/support/raw_read.h), after two untimed
//                     warm-ups; "ratio" is the median of the iterations'
//                     own ratios; "fill ms" is the median time of
//                     FillTempErgebnis alone within ours, and "fill share"
//                     the median of its share of ours per iteration.
//   ReportsYear/SQLite  the same over a year (365 days, some 370 000 rows
//                     in the report's tables, more than a pooled
//                     connection's temporary cache holds: they spill to
//                     its temporary file).
//   Pdf/<engine>      the journal's PDF painted from the model (reported
//                     beside, not part of the ratio).
//
// The reports run on a session of a pool, as the server's report workers
// do, with its page cache (kPooledSqlitePageCache); the yardstick's
// connection has the same.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/selfdesk/reports/journal_report.h"
#include "apps/selfdesk/reports/report_queries.h"
#include "apps/selfdesk/reports/temp_ergebnis.h"
#include "apps/selfdesk/reports/zeit_short_report.h"
#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "model/tree/selection.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/read_scope.h"
#include "platform/db/session.h"
#include "platform/report/report_painter.h"
#include "tests/support/test_rows.h"

namespace kalvex {
namespace {

using namespace selfdesk;

constexpr int kEmployees = 100;

// The days a report covers, and the database that holds them.
struct Span {
  tObDateRange range;
  int days;
  std::string sqliteName;
  std::string pgName;
  const std::string& Name(db::Engine engine) const { return engine == db::Engine::SQLite ? sqliteName : pgName; }
};

const Span& Month() {
  static const Span month{{tObDate(1, 3, 2026), tObDate(31, 3, 2026)}, 31, "kalvex_data", "kalvex_data_rep"};
  return month;
}

const Span& Year() {
  static const Span year{{tObDate(1, 1, 2026), tObDate(31, 12, 2026)}, 365, "kalvex_data_year", "kalvex_data_rep_year"};
  return year;
}

Value Time(int minutes) { return Value::Time(minutes / 1440.0); }

void Fill(db::Database& db, const Span& span) {
  testing::CreateSchemaTables(db, {"tbl_mit", "tbl_abt", "tbl_stamm_abrkr", "tbl_erg_tage", "tbl_erg_tage_zeiten",
                                   "tbl_erg_tage_zkto", "tbl_erg_tage_werte", "tbl_mit_zkto", "tbl_stamm_zkto",
                                   "tbl_lohnart", "tbl_zeit_pze"});
  testing::Insert(db, "tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}, {"Kurz", "GZ"}});
  testing::Insert(db, "tbl_stamm_zkto", {{"Nummer", 2}, {"Bezeichnung", "Überstunden"}, {"Kurz", "ÜS"}});
  std::int32_t la[4];
  for (int i = 0; i < 4; ++i) {
    la[i] = testing::Insert(db, "tbl_lohnart", {{"Nummer", std::to_string(100 + i)}, {"Bezeichnung", "Lohnart"}});
  }
  db::Query day(db), section(db), account(db), wage(db), booking(db);
  day.SetSQL("INSERT INTO tbl_erg_tage (RecNo, MandNr, MitID, Datum, h_Gesamt, h_Pausen_Ist, h_Ist_Eff, h_Soll_Eff, "
             "h_Diff, Nr_Fehlercode, Nr_Profilart, Nr_Profil) VALUES (:r, 1, :m, :d, 8.5, 0.5, 8, 7.75, 0.25, 0, 5, 1)");
  section.SetSQL("INSERT INTO tbl_erg_tage_zeiten (DayID, Start_Kind, Start_Eff, Start_Org, Start_Eff_Valid, "
                 "Start_Eff_Dist, Stop_Kind, Stop_Eff, Stop_Org, Stop_Eff_Valid, Stop_Eff_Dist, Stunden) "
                 "VALUES (:d, 75, :a, :a, :t, 0, 71, :b, :b, :t, 0, 2.5)");
  account.SetSQL("INSERT INTO tbl_erg_tage_zkto (DayID, Zeitkonto, Differenz, Vortrag, NeuSaldo) "
                 "VALUES (:d, :k, 0.25, 10, 10.25)");
  wage.SetSQL("INSERT INTO tbl_erg_tage_werte (DayID, LohnartID, Stunden, Wert, Startzeit, Stopzeit) "
              "VALUES (:d, :l, 2, 100, :a, :b)");
  booking.SetSQL("INSERT INTO tbl_zeit_pze (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status) "
                 "VALUES (:m, :d, :z, :art, 1, :d, :z, :art, 0)");
  db.StartTransaction();
  std::int32_t dayID = 0;
  for (int e = 0; e < kEmployees; ++e) {
    const std::int32_t mit = testing::Insert(
        db, "tbl_mit", {{"PersNr", std::to_string(1000 + e)}, {"Nachname", "Name" + std::to_string(e)}, {"Vorname", "V"}});
    const std::int32_t k1 = testing::Insert(db, "tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 1}});
    const std::int32_t k2 = testing::Insert(db, "tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 2}});
    tObDate date = span.range.From;
    for (int d = 0; d < span.days; ++d, date.NextDay()) {
      const Value datum = Value::Date(date.GetDateTime());
      day.SetParam("r", ++dayID).SetParam("m", mit).SetParam("d", datum);
      day.ExecSQL();
      for (int s = 0; s < 3; ++s) {
        section.SetParam("d", dayID).SetParam("a", Time(420 + s * 180)).SetParam("b", Time(570 + s * 180));
        section.SetParam("t", true);
        section.ExecSQL();
      }
      for (std::int32_t k : {k1, k2}) {
        account.SetParam("d", dayID).SetParam("k", k);
        account.ExecSQL();
      }
      for (int w = 0; w < 4; ++w) {
        wage.SetParam("d", dayID).SetParam("l", la[w]).SetParam("a", Time(420 + w * 120)).SetParam("b", Time(540 + w * 120));
        wage.ExecSQL();
      }
      for (int b = 0; b < 4; ++b) {
        booking.SetParam("m", mit).SetParam("d", datum).SetParam("z", Time(420 + b * 180)).SetParam("art", b % 2 ? 71 : 75);
        booking.ExecSQL();
      }
    }
  }
  db.Commit();
  db.ExecSQL(db.GetDialect().ResetIdentity("tbl_erg_tage", "RecNo"));
}

// The request's employee selection with all 100, as a worker's own.
struct Request {
  explicit Request(db::Database& db) : scope(db) {
    MitSelTable().Open();
    MitSelTable().Empty();
    for (int e = 1; e <= kEmployees; ++e) MitSelTable().Append({e, e});
  }
  ~Request() { ReleaseSelectionTables(); }
  db::ThreadMainDatabaseScope scope;
};

// The stored rows the reports are made of, as they are, one query per table.
std::vector<std::string> StoredRowQueries(db::Engine engine, const Span& span) {
  const std::string between = " BETWEEN " + bench::SqlDate(engine, span.range.From.GetDateTime()) + " AND " +
                              bench::SqlDate(engine, span.range.To.GetDateTime());
  return {"SELECT * FROM tbl_mit", "SELECT * FROM tbl_erg_tage WHERE Datum" + between,
          "SELECT * FROM tbl_erg_tage_zeiten", "SELECT * FROM tbl_erg_tage_zkto", "SELECT * FROM tbl_erg_tage_werte",
          "SELECT * FROM tbl_zeit_pze WHERE Datum" + between};
}

// Ours: the fill, the list and both walks. Yardstick, in the same
// iterations: the stored rows read raw by sqlite3_step or COPY
// (bench/support/raw_read.h). The same reads through our own layer are a
// contrast, not the yardstick.
void ReportsOver(benchmark::State& state, db::Engine engine, const Span& span) {
  const std::string& name = span.Name(engine);
  if (bench::PreparedDatabase(engine, name, state, [&span](db::Database& filled) { Fill(filled, span); }) == nullptr) {
    return;
  }
  db::SessionPool pool(bench::BenchParams(engine), 1);
  db::PooledSession session = pool.Acquire();
  db::Database* db = &session->OpenDatabase(name);
  Request request(*db);
  bench::RawReader raw(engine, name, db::kPooledSqlitePageCache);
  const std::vector<std::string> queries = StoredRowQueries(engine, span);
  std::size_t bands = 0;
  std::vector<double> fillSeconds;  // one per run of ours, warm-ups first
  const auto reports = [&] {
    const db::ReadScope reading(*db);  // as the report workers read
    const auto fillStart = std::chrono::steady_clock::now();
    TempErgebnisTables tables(*db);
    if (!FillTempErgebnis(span.range, false, false, tables)) state.SkipWithError("fill failed");
    fillSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - fillStart).count());
    bands = RepJourA4(tables, {}).body.size();
    db::Query zeit(*db);
    OpenZeitShortList(span.range, zeit);
    bands += RepBewListeZeitShort(zeit, {}).body.size();
  };
  const auto rawRead = [&] {
    std::size_t touched = 0;
    for (const std::string& sql : queries) touched += raw.Read(sql);
    benchmark::DoNotOptimize(touched);
  };
  const bench::Contrast layerRead{"layer read", [&] {
                                    std::size_t rows = 0;
                                    for (const std::string& sql : queries) {
                                      db::Query q(*db);
                                      q.SetSQL(sql);
                                      q.Open();
                                      for (; !q.Eof(); q.Next()) ++rows;
                                    }
                                    benchmark::DoNotOptimize(rows);
                                  }};
  constexpr int kWarmups = 2;
  const bench::SideBySideTimes times = bench::SideBySide(state, reports, rawRead, kWarmups, {layerRead});
  state.counters["bands"] = static_cast<double>(bands);
  // The fill's time and share of ours, of the timed runs only.
  const std::vector<double> timedFills(fillSeconds.begin() + std::min<std::ptrdiff_t>(kWarmups, std::ssize(fillSeconds)),
                                       fillSeconds.end());
  std::vector<double> shares;
  for (std::size_t i = 0; i < timedFills.size() && i < times.ours.size(); ++i) shares.push_back(timedFills[i] / times.ours[i]);
  state.counters["fill ms"] = 1e3 * bench::Median(timedFills);
  state.counters["fill share"] = bench::Median(shares);
}

void BM_Reports(benchmark::State& state, db::Engine engine) { ReportsOver(state, engine, Month()); }
void BM_ReportsYear(benchmark::State& state, db::Engine engine) { ReportsOver(state, engine, Year()); }

// The two halves of Reports, to see where its time goes.
void BM_FillOnly(benchmark::State& state, db::Engine engine) {
  db::Database* db = bench::PreparedDatabase(engine, Month().Name(engine), state,
                                             [](db::Database& filled) { Fill(filled, Month()); });
  if (db == nullptr) return;
  Request request(*db);
  for (auto _ : state) {
    TempErgebnisTables tables(*db);
    FillTempErgebnis(Month().range, false, false, tables);
  }
}

void BM_WalkOnly(benchmark::State& state, db::Engine engine) {
  db::Database* db = bench::PreparedDatabase(engine, Month().Name(engine), state,
                                             [](db::Database& filled) { Fill(filled, Month()); });
  if (db == nullptr) return;
  Request request(*db);
  TempErgebnisTables tables(*db);
  FillTempErgebnis(Month().range, false, false, tables);
  for (auto _ : state) benchmark::DoNotOptimize(RepJourA4(tables, {}).body.size());
}

void BM_Pdf(benchmark::State& state, db::Engine engine) {
  db::Database* db = bench::PreparedDatabase(engine, Month().Name(engine), state,
                                             [](db::Database& filled) { Fill(filled, Month()); });
  if (db == nullptr) return;
  Request request(*db);
  TempErgebnisTables tables(*db);
  FillTempErgebnis(Month().range, false, false, tables);
  const report::Report journal = RepJourA4(tables, {});
  int pages = 0;
  for (auto _ : state) pages = report::PaintPdf(journal).pageCount;
  state.counters["pages"] = pages;
}

BENCHMARK_CAPTURE(BM_Reports, SQLite, db::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK_CAPTURE(BM_ReportsYear, SQLite, db::Engine::SQLite)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Pdf, SQLite, db::Engine::SQLite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_FillOnly, SQLite, db::Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkOnly, SQLite, db::Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reports, PostgreSQL, db::Engine::PostgreSQL)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
}  // namespace kalvex

// The painter needs a QGuiApplication; the benchmark runs without a display.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
