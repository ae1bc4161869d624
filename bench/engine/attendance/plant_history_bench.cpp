// A 1 000-employee plant after one and after five years of clock bookings,
// on each engine: how large its tables and its database grow, and whether
// the history slows the evaluation of the last month.
//
// The plant: 80 % day shift (07:00-16:00, a fixed break 12:00-12:30), 20 %
// part-time (08:00-12:00), Monday to Friday. On each working day a come and
// a go with a few minutes' jitter, on every twentieth a trip (a go with a
// leave reason and a come back); a week of vacation in about one of nine
// weeks and three sick days in about one of fifty, one absence row each.
// The history ends on 31 December 2024, so both plants share their last year
// and the month evaluated: December 2024. The second argument is the years.
//
// The fill evaluates the whole history once, month by month, as Runwatch's
// recalculation would have over the years. The attendance run keeps its
// results in memory: the daily result tables (tbl_erg_tage and its three
// detail tables) are written by no program of this suite, and their
// counters show that they stay empty.
//
//   Month/<engine>/<0|1>/<years>: CalcErgebnisPZE over December 2024 for all 1 000
//     employees with Runwatch's flags, "##mitsel" and the calculation caches
//     open around all of them (as engine_evaluation_run_bench runs it).
//     Yardstick, in the same iterations (bench/support/side_by_side.h): the
//     rows the month's run reads, one query per table, read raw
//     (bench/support/raw_read.h). Counters: the rows of the booking and
//     result tables, the database's size in MB (SQLite: the file with its
//     journal; PostgreSQL: pg_database_size) and the bookings table's
//     (PostgreSQL: pg_total_relation_size, with its indexes and TOAST).
//   BookingsScan/<engine>/<0|1>/<years>: the whole bookings table read raw once
//     (PostgreSQL: COPY, whatever the warm-up would choose, so that the
//     server's scan is compared alike), its cost per row. Run the
//     PostgreSQL cases once with the cluster's shared_buffers at its
//     default and once larger to see what a table that outgrows the buffers
//     costs (docs/sizing.md).
//
// PostgreSQL needs the test cluster (bench/support/bench_db.h). The fill of
// five years writes about 2.4 million bookings and takes a minute or two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/engine/attendance/plant_history_fill.h"
#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "common/base/global_state.h"
#include "engine/attendance/evaluation_run.h"
#include "engine/production/local_calc_cache.h"
#include "model/bookings/zeitbuchung.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/mitprofil.h"
#include "model/settings/global_options.h"
#include "model/tree/mit_selection.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "tests/engine/attendance/attendance_test_db.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"
#include "tests/support/work_week_rows.h"

namespace kalvex {
namespace {

using bench::kLastYear;
using testing::D;
using testing::DateValue;
using testing::Insert;
using testing::TimeValue;

constexpr int kEmployees = bench::kPlantEmployees;
const tObDate kMonthFrom = D(1, 12, kLastYear);
const tObDate kMonthTo = D(31, 12, kLastYear);

const char* const kBookingTables[] = {"tbl_zeit_pze", "tbl_abwesenheit"};
const char* const kResultTables[] = {"tbl_erg_tage", "tbl_erg_tage_zeiten", "tbl_erg_tage_zkto",
                                     "tbl_erg_tage_werte"};

db::Engine EngineOf(const benchmark::State& state) {
  return state.range(0) == 0 ? db::Engine::SQLite : db::Engine::PostgreSQL;
}
int YearsOf(const benchmark::State& state) { return static_cast<int>(state.range(1)); }
std::string DatabaseName(const benchmark::State& state) { return "kxplant" + std::to_string(YearsOf(state)); }

struct Plant {
  std::vector<tMitarbeiter> employees;
};

std::map<std::string, Plant>& Plants() {
  static std::map<std::string, Plant> plants;
  return plants;
}

// ---- the run ----

// Runwatch's recalculation of the range for all employees: the selection in
// "##mitsel", the caches open around all of them, one result reused.
double RunRange(db::Database& d, const Plant& plant, const tObDate& from, const tObDate& to) {
  OpenMitSelTable();
  db::Query select(d);
  select.SetSQL("DELETE FROM ##mitsel; INSERT INTO ##mitsel (RecNo, iSortOrder) SELECT RecNo, RecNo FROM tbl_mit");
  select.ExecSQL();
  const tObDateRange range = testing::Range(from, to);
  std::unique_ptr<tErgebnis_PZE> result;
  double netMinutes = 0;
  OpenLocalCalcCache();
  OpenCalcCaches();
  for (const tMitarbeiter& m : plant.employees) {
    // Runwatch's flags: FehlVerrechnen; MitTagesLA, MitAbschluss,
    // AbschlussAlsLA, Reserve, OffenBisJetzt, NurTageszaehlung.
    CalcErgebnisPZE(m, range, true, true, false, false, false, true, false, result);
    for (std::int32_t i = 1; i <= result->DayCount; ++i) netMinutes += result->Day(i).NetTime;
  }
  CloseCalcCaches();
  CloseLocalCalcCache();
  return netMinutes;
}

db::Database* Prepared(benchmark::State& state) {
  const std::string name = DatabaseName(state);
  const int years = YearsOf(state);
  db::Database* d = bench::PreparedDatabase(EngineOf(state), name, state, [&](db::Database& fresh) {
    db::SetThreadMainDatabase(&fresh);
    DBConnected = true;
    Plant& plant = Plants()[name + db::EngineName(fresh.GetEngine())];
    testing::CreateAttendanceTables(fresh);
    testing::CreateSchemaTables(fresh, {kResultTables[0], kResultTables[1], kResultTables[2], kResultTables[3]});
    bench::FillPlantHistory(fresh, years, kLastYear, &plant.employees);
    // The whole history evaluated once, month by month.
    for (tObDate month = D(1, 1, kLastYear - years + 1); month.Year <= kLastYear;) {
      tObDate last = month, next = month;
      next.Month == 12 ? (next = D(1, 1, month.Year + 1)) : (next = D(1, month.Month + 1, month.Year));
      last = next;
      last.PrevDay();
      RunRange(fresh, plant, month, last);
      month = next;
    }
  });
  if (d == nullptr) return nullptr;
  db::SetThreadMainDatabase(d);
  DBConnected = true;
  GlobalOptions.Opt_08 = true;  // a night counts on the day it began
  return d;
}

const Plant& PlantOf(const benchmark::State& state) {
  return Plants()[DatabaseName(state) + db::EngineName(EngineOf(state))];
}

std::int64_t Scalar(db::Database& d, const std::string& sql) {
  db::Query q(d);
  q.SetSQL(sql);
  q.Open();
  return q.Field(0).AsInt64();
}

// The tables' rows and the database's size, as counters.
void CountSizes(benchmark::State& state, db::Database& d) {
  const auto countRows = [&](const char* table) {
    state.counters[table] = static_cast<double>(Scalar(d, std::string("SELECT COUNT(*) FROM ") + table));
  };
  for (const char* table : kBookingTables) countRows(table);
  for (const char* table : kResultTables) countRows(table);
  constexpr double kMB = 1024.0 * 1024.0;
  if (d.GetEngine() == db::Engine::PostgreSQL) {
    state.counters["db MB"] = Scalar(d, "SELECT pg_database_size(current_database())") / kMB;
    state.counters["bookings MB"] = Scalar(d, "SELECT pg_total_relation_size('tbl_zeit_pze')") / kMB;
    db::Query q(d);
    q.SetSQL("SHOW shared_buffers");
    q.Open();
    state.SetLabel("shared_buffers " + q.Field(0).AsString());
  } else {
    double bytes = 0;
    for (const char* ext : {"", "-wal"}) {
      const std::filesystem::path file = bench::SqliteFolder() + "/" + DatabaseName(state) + ".sqlite3" + ext;
      std::error_code ignored;
      if (std::filesystem::exists(file, ignored)) bytes += static_cast<double>(std::filesystem::file_size(file));
    }
    state.counters["db MB"] = bytes / kMB;
  }
}

// The rows the month's run reads, one query per table; the booking range
// reaches from the week before the month to six days after it. The bookings
// are asked for by employee and date, as the run asks: no index of theirs
// leads with the date, and a query by date alone reads the whole history,
// which the run never does (the absences have indexes on their dates).
std::vector<std::string> MonthQueries(db::Engine engine) {
  const std::string from = bench::SqlDate(engine, kMonthFrom.GetDateTime() - 7);
  const std::string to = bench::SqlDate(engine, kMonthTo.GetDateTime() + 6);
  std::string employees = "MitID IN (";
  for (int id = 1; id <= kEmployees; ++id) employees += (id == 1 ? "" : ",") + std::to_string(id);
  employees += ")";
  std::vector<std::string> q;
  for (const char* table : {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten", "tbl_mit_profile", "tbl_mar", "tbl_mar_zkto",
                            "tbl_abt", "tbl_bkal_entry", "tbl_stamm_fehlgr", "tbl_stamm_gehtgr", "tbl_tagprofil",
                            "tbl_zeitprofil", "tbl_zeitprof_entry", "tbl_pausprofil", "tbl_pausprof_entry",
                            "tbl_bewprofil", "tbl_wochprofil"}) {
    q.push_back(std::string("SELECT * FROM ") + table);
  }
  q.push_back("SELECT * FROM tbl_zeit_pze WHERE " + employees + " AND Datum BETWEEN " + from + " AND " + to +
              " ORDER BY MitID, Datum, Zeit");
  for (const char* table : {"tbl_abwesenheit", "tbl_ausnahme"}) {
    q.push_back(std::string("SELECT * FROM ") + table + " WHERE Von <= " + to + " AND (Bis IS NULL OR Bis >= " + from +
                ") ORDER BY MitID, Von");
  }
  return q;
}

void BM_Month(benchmark::State& state) {
  db::Database* d = Prepared(state);
  if (d == nullptr) return;
  const Plant& plant = PlantOf(state);
  bench::RawReader raw(EngineOf(state), DatabaseName(state));
  const std::vector<std::string> queries = MonthQueries(EngineOf(state));
  double netMinutes = 0;
  const auto run = [&] { netMinutes = RunRange(*d, plant, kMonthFrom, kMonthTo); };
  const auto readRaw = [&] {
    std::size_t touched = 0;
    for (const std::string& sql : queries) touched += raw.Read(sql);
    benchmark::DoNotOptimize(touched);
  };
  const bench::SideBySideTimes times = bench::SideBySide(state, run, readRaw);
  state.counters["us/employee"] = 1e6 * bench::Median(times.ours) / kEmployees;
  state.counters["net hours"] = netMinutes / 60.0;
  CountSizes(state, *d);
}

void BM_BookingsScan(benchmark::State& state) {
  db::Database* d = Prepared(state);
  if (d == nullptr) return;
  bench::RawReader raw(EngineOf(state), DatabaseName(state));
  const std::string sql = "SELECT * FROM tbl_zeit_pze";
  const bool pg = EngineOf(state) == db::Engine::PostgreSQL;
  const auto scan = [&] { benchmark::DoNotOptimize(pg ? raw.ReadCopy(sql) : raw.Read(sql)); };
  scan();  // the table's pages as warm as the buffers and the system's cache hold them
  std::vector<double> seconds;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    scan();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.SetIterationTime(seconds.back());
  }
  const double rows = static_cast<double>(Scalar(*d, "SELECT COUNT(*) FROM tbl_zeit_pze"));
  state.counters["ns/row"] = 1e9 * bench::Median(seconds) / rows;
  CountSizes(state, *d);
}

void Register() {
  for (const auto& [name, bench] :
       {std::pair<std::string, void (*)(benchmark::State&)>{"Month/", BM_Month}, {"BookingsScan/", BM_BookingsScan}}) {
    for (int engine : {0, 1}) {
      for (int years : {1, 5}) {
        benchmark::RegisterBenchmark((name + (engine == 0 ? "SQLite" : "PostgreSQL")).c_str(), bench)
            ->Args({engine, years})
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(name == "Month/" ? 10 : 5);
      }
    }
  }
}

}  // namespace
}  // namespace kalvex

int main(int argc, char** argv) {
  kalvex::Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
