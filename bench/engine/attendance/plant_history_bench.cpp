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

using testing::D;
using testing::DateValue;
using testing::Insert;
using testing::TimeValue;

constexpr int kEmployees = 1'000;
constexpr int kLastYear = 2024;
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

// ---- the fill ----

// Clock bookings written many rows to a statement: 2.4 million single
// INSERTs would be round trips, not data, on PostgreSQL. The columns are
// those a terminal writes.
class BookingWriter {
 public:
  explicit BookingWriter(db::Database& d) : d_(d), full_(d) { full_.SetSQL(Text(kRows)); }
  ~BookingWriter() = default;

  void Add(std::int32_t mit, const tObDate& day, int minutes, std::int32_t art) {
    pending_.push_back({mit, day.GetDateTime(), minutes, art});
    if (pending_.size() == kRows) Flush();
  }

  void Flush() {
    if (pending_.empty()) return;
    db::Query partial(d_);
    db::Query& q = pending_.size() == kRows ? full_ : partial;
    if (&q == &partial) q.SetSQL(Text(pending_.size()));
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const Row& r = pending_[i];
      const std::string n = std::to_string(i);
      q.SetParam("m" + n, r.mit).SetParam("d" + n, Value::Date(r.day));
      q.SetParam("z" + n, Value::Time(EncodeTime(r.minutes / 60, r.minutes % 60, 0, 0))).SetParam("a" + n, r.art);
    }
    q.ExecSQL();
    pending_.clear();
  }

 private:
  static constexpr std::size_t kRows = 100;
  struct Row {
    std::int32_t mit;
    TDateTime day;
    int minutes;
    std::int32_t art;
  };

  static std::string Text(std::size_t rows) {
    std::string sql =
        "INSERT INTO tbl_zeit_pze (MitID, Datum, Zeit, Art, Herkunft, Org_Datum, Org_Zeit, Org_Art, Status) VALUES ";
    for (std::size_t i = 0; i < rows; ++i) {
      const std::string n = std::to_string(i);
      sql += (i == 0 ? "(" : ",(") + (":m" + n) + ",:d" + n + ",:z" + n + ",:a" + n + ",14,:d" + n + ",:z" + n +
             ",:a" + n + ",0)";
    }
    return sql;
  }

  db::Database& d_;
  db::Query full_;
  std::vector<Row> pending_;
};

// 0 at work, 1 a vacation week, 2 sick Monday to Wednesday: by employee and
// week, about one week in nine and one in fifty.
int AbsenceOfWeek(int employee, int week) {
  const int h = (employee * 7919 + week * 104'729 + (employee / 13) * 31) % 100;
  return h < 11 ? 1 : (h < 13 ? 2 : 0);
}

struct Plant {
  std::vector<tMitarbeiter> employees;
};

std::map<std::string, Plant>& Plants() {
  static std::map<std::string, Plant> plants;
  return plants;
}

void FillPlant(db::Database& d, int years, Plant& plant) {
  testing::CreateAttendanceTables(d);
  testing::CreateSchemaTables(d, {kResultTables[0], kResultTables[1], kResultTables[2], kResultTables[3]});
  d.StartTransaction();
  const std::int32_t vacation = Insert(d, "tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0},
                                                               {"Lfz", true}, {"InTagen", true}});
  const std::int32_t sickness = Insert(d, "tbl_stamm_fehlgr", {{"Nummer", 2}, {"Bezeichnung", "Krank"}, {"Art", 1},
                                                               {"Lfz", true}, {"InTagen", true}});
  Insert(d, "tbl_stamm_gehtgr", {{"Nummer", 1}, {"Bezeichnung", "Dienstgang"}, {"Paid", true}});
  const std::int32_t department = Insert(d, "tbl_abt", {{"Bezeichnung", "Fertigung"}});
  auto dayRule = [&](int nummer, int from, int to, bool withBreak) {
    std::vector<testing::Columns> sections, breaks;
    if (from != to) {
      sections.push_back({{"Typ", 1}, {"Normal", true}, {"Von", TimeValue(from, 0)}, {"Bis", TimeValue(to, 0)}});
    }
    if (withBreak) {
      breaks.push_back({{"pTyp", 1}, {"zTyp", 1}, {"Normal", true}, {"Von", TimeValue(12, 0)},
                        {"Bis", TimeValue(12, 30)}, {"Dauer", 0.5}});
    }
    return testing::InsertDayRule(d, nummer, {{"KeinRahmen", true}, {"KeinKern", true}}, sections, breaks);
  };
  const std::int32_t free = dayRule(3, 0, 0, false);
  auto weekRule = [&](int nummer, std::int32_t rule) {
    return Insert(d, "tbl_wochprofil", {{"Nummer", nummer}, {"Bezeichnung", "W" + std::to_string(nummer)},
                                        {"ArbTage", 5}, {"Montag", rule}, {"Dienstag", rule}, {"Mittwoch", rule},
                                        {"Donnerstag", rule}, {"Freitag", rule}, {"Samstag", free},
                                        {"Sonntag", free}});
  };
  const std::int32_t dayWeek = weekRule(10, dayRule(1, 7, 16, true));
  const std::int32_t partWeek = weekRule(11, dayRule(2, 8, 12, false));

  const tObDate first = D(1, 1, kLastYear - years + 1);
  BookingWriter bookings(d);
  for (int e = 0; e < kEmployees; ++e) {
    const bool partTime = e >= kEmployees * 8 / 10;
    const std::int32_t mit = Insert(d, "tbl_mit", {{"PersNr", std::to_string(1000 + e)},
                                                   {"Nachname", "M" + std::to_string(e)}, {"Abteilung", department}});
    Insert(d, "tbl_mit_bzeiten", {{"MitID", mit}, {"Eintritt", DateValue(1, 1, 2015)}});
    Insert(d, "tbl_mit_profile", {{"MitID", mit}, {"Profil_Art", kProfilArtWochenregel},
                                  {"Profil_ID", partTime ? partWeek : dayWeek}, {"Von", DateValue(1, 1, 2015)}});
    const int from = partTime ? 8 * 60 : 7 * 60, to = partTime ? 12 * 60 : 16 * 60;
    for (tObDate monday = first; monday.Year <= kLastYear;) {
      // The week's Monday (the first week may start before the history).
      while (monday.GetDayOfWeek() != 1) monday.PrevDay();
      // Weeks counted by the calendar, so that both plants share their last year.
      const int absence = AbsenceOfWeek(e, static_cast<int>(monday.GetDateTime()) / 7);
      tObDate day = monday;
      if (absence != 0) {
        tObDate last = monday;
        for (int i = 0; i < (absence == 1 ? 4 : 2); ++i) last.NextDay();
        Insert(d, "tbl_abwesenheit", {{"MitID", mit}, {"Von", Value::Date(monday.GetDateTime())},
                                      {"Bis", Value::Date(last.GetDateTime())},
                                      {"Art", absence == 1 ? vacation : sickness},
                                      {"Tage", absence == 1 ? 5.0 : 3.0}});
      }
      for (int weekday = 1; weekday <= 5; ++weekday, day.NextDay()) {
        if (day.Compare(first) == kDateEarlier || day.Year > kLastYear) continue;
        if (absence == 1 || (absence == 2 && weekday <= 3)) continue;
        const int jitter = (e * 7 + static_cast<int>(day.GetDateTime()) * 3) % 11 - 5;
        bookings.Add(mit, day, from + jitter, kBuchungKommen);
        if ((e + static_cast<int>(day.GetDateTime())) % 20 == 0) {  // a trip with a leave reason
          bookings.Add(mit, day, from + 150, 1);
          bookings.Add(mit, day, from + 190, kBuchungKommen);
        }
        bookings.Add(mit, day, to + jitter + 2, kBuchungGehen);
      }
      monday = day;
      for (int i = 0; i < 2; ++i) monday.NextDay();
    }
  }
  bookings.Flush();
  d.Commit();
  // A plant's tables are vacuumed and analysed by autovacuum as they grow;
  // the fill's are brought to that state at once.
  if (d.GetEngine() == db::Engine::PostgreSQL) d.ExecSQL("VACUUM ANALYZE");
  for (int i = 1; i <= kEmployees; ++i) {
    tMitarbeiter m;
    ReadMitarbeiter(m, i, &d);
    plant.employees.push_back(m);
  }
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
    FillPlant(fresh, years, plant);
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
