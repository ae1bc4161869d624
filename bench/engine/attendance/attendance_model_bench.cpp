// Speed of the attendance result model, each beside its yardstick:
//
//   DayScript: 15 line operations on a fresh day (adding, cutting,
//     relabelling, copying, totalling, rounding), against the same script
//     on a plain vector of integer intervals that knows nothing of keys,
//     next-day flags or wage-type records.
//   Create: a result of 31 days for an employee with ten accounts, against
//     the raw read of the rows it needs (employment, department, accounts).
//   ReadClose: ReadMitAbschlussByBis of a close with ten accounts, four
//     vacation accounts and five day counters, against the raw read of
//     those rows.
// The database benchmarks run on SQLite and, with the test cluster (see
// bench/support/bench_db.h), on PostgreSQL.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "common/base/global_state.h"
#include "engine/attendance/ergebnis.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "model/master/mit_abschluss_io.h"
#include "model/master/mitarbeiter_table.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/engine/attendance/attendance_test_db.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

using testing::T;

// ---- the day script ----

tLohnart LA(std::string_view nummer) {
  // Only the number is filled in; the other fields keep their defaults, so two of these wage types
  // differ in nothing but Nummer.
  tLohnart w;
  w.Nummer = std::string(nummer);
  return w;
}

// An end earlier than the start stands for a range over midnight: W(T(18, 0), T(2, 0)) is the
// counterpart of 18 h to 26 h in the yardstick.
tObTimeRange W(const tObTime& from, const tObTime& to) {
  tObTimeRange r;
  r.Start = from;
  r.End = to;
  return r;
}

void DayScript(benchmark::State& state) {
  // The wage types and the rounding are built once outside the loop, so that an iteration pays for
  // the line operations and not for setting up their arguments.
  const tLohnart anw = LA(kLA_Anwesenheit), pause = LA(kLA_PauseProfil), night = LA(kLA_MehrarbeitZugeordnet),
                 open = LA(kLA_MehrarbeitOffen), target = LA(kLA_Sollzeit), early = LA("S1");
  // Steps of 15 minutes with a threshold of 7:30 minutes; the yardstick's step 14 has the same
  // figures in seconds, 900 and 450.
  tObRound quarter;
  quarter.Step = T(0, 15);
  quarter.Threshold = T(0, 7, 30);
  const tObDate day = testing::D(3, 6, 2024);
  std::int64_t sink = 0;
  for (auto _ : state) {
    // A fresh list for each iteration: the steps build on one another's lines, so a list kept from
    // the last round would grow and change the work measured. Building and freeing the list is
    // part of the time.
    tBewertungsListe lines;
    AddLine(lines, 1, day, W(T(6, 0), T(14, 30)), 0, anw);       // 1
    AddLine(lines, 1, day, W(T(18, 0), T(2, 0)), 0, anw);        // 2
    CutOut(lines, W(T(12, 0), T(12, 30)), anw);                  // 3
    AddLine(lines, 1, day, W(T(12, 0), T(12, 30)), 0, pause);    // 4
    Relabel(lines, W(T(22, 0), T(2, 0)), anw, 1, 0, 0, night);   // 5
    CopyOverlap(lines, W(T(6, 0), T(8, 0)), anw, 1, 25, 3, early);  // 6
    RelabelMinutes(lines, T(13, 0), 60, 1, 100, 3, anw, open);   // 7
    sink += SumOverlap(lines, W(T(0, 0), T(24, 0)), anw);        // 8
    sink += SumAccountMinutes(lines, 3);                         // 9
    tObTime at;
    // The time in at is read only when the call answers true; otherwise the step adds 0.
    sink += TimeAtAttendance(lines, 300, at) ? at.Hour : 0;      // 10
    SetAccount(lines, kLA_MehrarbeitOffen, 3, 100);              // 11
    AddDurationLine(lines, 1, day, false, 0, 480, 0, target);    // 12
    AddOffDayLine(lines, 1, day, 1, 60, 0, early);               // 13
    RoundLines(lines, kLA_MehrarbeitZugeordnet, quarter);        // 14
    tObTimeRange last;
    sink += LatestEnd(lines, anw, last) ? last.End.Hour : 0;     // 15
    benchmark::DoNotOptimize(lines.Count());
  }
  // Using the sum after the loop keeps the compiler from dropping the steps whose only result is a
  // number. Its value means nothing, as it mixes different quantities.
  benchmark::DoNotOptimize(sink);
  // The library multiplies the 1 by the number of iterations and divides by the time, which gives
  // days per second, one iteration being one day.
  state.counters["days/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The yardstick: intervals in seconds from midnight with a wage-type code.
struct Interval {
  // Codes as the script uses them: 0 attendance, 1 break, 3 night, 4 open overtime, 5 early, 10
  // target time. Times run on past midnight, so 02:00 of the next day is 26 * 3600; account 0 is
  // what a line gets when the script names none.
  int from, to, wageType, account;
};

// Seconds shared by the interval and the window. Without a common part the difference is zero or
// negative and is raised to 0, so intervals that merely touch do not overlap.
int Overlap(const Interval& a, int from, int to) { return std::max(0, std::min(a.to, to) - std::max(a.from, from)); }

// Takes the window out of the intervals of one wage type by building a new list: what lies before
// and after the window survives as up to two pieces, and an interval wholly inside it vanishes.
// 06:00-14:30 less 12:00-12:30 leaves 06:00-12:00 and 12:30-14:30.
void Cut(std::vector<Interval>& v, int from, int to, int wt) {
  std::vector<Interval> out;
  for (const Interval& i : v) {
    if (i.wageType != wt || Overlap(i, from, to) == 0) {
      out.push_back(i);
      continue;
    }
    if (i.from < from) out.push_back({i.from, from, i.wageType, i.account});
    if (i.to > to) out.push_back({to, i.to, i.wageType, i.account});
  }
  v.swap(out);
}

// Gives the part inside the window the new wage type, keeps the rest under the old one and answers
// the minutes moved. For 18 h to 26 h and the window 22 h to 26 h, f is 22 h and t is 26 h: 18 h
// to 22 h stays, 22 h to 26 h changes, and the answer is 240.
int Move(std::vector<Interval>& v, int from, int to, int wt, int newWt) {
  int moved = 0;
  std::vector<Interval> out;
  for (const Interval& i : v) {
    const int o = i.wageType == wt ? Overlap(i, from, to) : 0;
    if (o == 0) {
      out.push_back(i);
      continue;
    }
    const int f = std::max(i.from, from), t = std::min(i.to, to);
    if (i.from < f) out.push_back({i.from, f, wt, i.account});
    out.push_back({f, t, newWt, i.account});
    if (i.to > t) out.push_back({t, i.to, wt, i.account});
    moved += o;
  }
  v.swap(out);
  // The pieces are sorted by start because step 10 of the script adds up attendance in the order
  // of the day. Intervals with the same start may come out in either order.
  std::sort(v.begin(), v.end(), [](const Interval& a, const Interval& b) { return a.from < b.from; });
  return moved / 60;
}

void DayScriptYardstick(benchmark::State& state) {
  constexpr int h = 3600;
  std::int64_t sink = 0;
  for (auto _ : state) {
    std::vector<Interval> v;
    v.reserve(40);
    v.push_back({6 * h, 14 * h + 1800, 0, 0});                     // 1
    v.push_back({18 * h, 26 * h, 0, 0});                           // 2
    Cut(v, 12 * h, 12 * h + 1800, 0);                              // 3
    v.push_back({12 * h, 12 * h + 1800, 1, 0});                    // 4
    Move(v, 22 * h, 26 * h, 0, 3);                                 // 5
    // The count is taken before the loop so that the copies appended here are not visited
    // themselves, and access is by index because push_back may move the vector's storage.
    for (std::size_t i = 0, n = v.size(); i < n; ++i) {            // 6
      if (v[i].wageType == 0 && Overlap(v[i], 6 * h, 8 * h) > 0) {
        v.push_back({std::max(v[i].from, 6 * h), std::min(v[i].to, 8 * h), 5, 3});
      }
    }
    Move(v, 13 * h, 14 * h, 0, 4);                                 // 7
    // Counts seconds up to midnight: 6 h, 0.5 h, 0.5 h and 4 h of attendance are left after step
    // 7, which adds 39600.
    for (const Interval& i : v) sink += i.wageType == 0 ? Overlap(i, 0, 24 * h) : 0;  // 8
    for (const Interval& i : v) sink += i.account == 3 ? (i.to - i.from) / 60 : 0;    // 9
    int sum = 0;                                                   // 10
    for (const Interval& i : v) {
      if (i.wageType != 0) continue;
      // Finds the clock hour at which 300 minutes of attendance are reached. The first attendance
      // interval, 06:00-12:00, already holds 360 minutes, so the time is 06:00 plus 5 hours and 11
      // is added.
      if (sum + (i.to - i.from) >= 300 * 60) {
        sink += (i.from + 300 * 60 - sum) / h;
        break;
      }
      sum += i.to - i.from;
    }
    for (Interval& i : v) i.account = i.wageType == 4 ? 3 : i.account;  // 11
    v.push_back({0, 480 * 60, 10, 0});                             // 12
    v.push_back({48 * h, 49 * h, 5, 0});                           // 13
    for (Interval& i : v) {                                        // 14
      // Adding 450 before the whole-number division rounds the length to the nearest 900 seconds,
      // a half going up. The night interval of 14400 seconds is already a multiple and keeps its
      // end.
      if (i.wageType == 3) i.to = i.from + (i.to - i.from + 450) / 900 * 900;
    }
    int latest = 0;                                                // 15
    // The remainder turns an end past midnight into its clock time. The attendance left ends at
    // 12:00, 13:00, 14:30 and 22:00, so the result is 79200.
    for (const Interval& i : v) latest = i.wageType == 0 ? std::max(latest, i.to % (24 * h)) : latest;
    sink += latest;
    benchmark::DoNotOptimize(v.size());
  }
  benchmark::DoNotOptimize(sink);
  state.counters["days/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- the database side ----

struct Engine {
  // The database is constructed on the session, so the session is declared first and outlives it.
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::Database> data;
  tMitarbeiter employee;
};

// Creates the tables and inserts all rows in one transaction, then reads the employee back after
// the commit. The database is passed to ReadMitarbeiter explicitly because Get makes it the
// thread's main database only after this call.
void Fill(db::Database& d, Engine& e) {
  testing::CreateAttendanceTables(d);
  d.StartTransaction();
  const std::int32_t abt = testing::Insert(d, "tbl_abt", {{"Nummer", 1}, {"DefCalID", 2}});
  const std::int32_t mit = testing::Insert(d, "tbl_mit", {{"Nachname", "Huber"}, {"Abteilung", abt}});
  testing::Insert(d, "tbl_mit_bzeiten", {{"MitID", mit}, {"Eintritt", testing::DateValue(1, 1, 2020)}});
  for (int k = 1; k <= 10; ++k) {
    testing::Insert(d, "tbl_mit_zkto", {{"MitID", mit}, {"Nummer", k}, {"Vortrag", 1.5 * k}, {"ZuSumme", 2.0}});
  }
  // The end date must stay 30 April 2024: ReadClose looks the close up by it, on both sides of the
  // comparison.
  const std::int32_t close = testing::Insert(d, "tbl_mar", {{"MitID", mit},
                                                            {"Von", testing::DateValue(1, 4, 2024)},
                                                            {"Bis", testing::DateValue(30, 4, 2024)},
                                                            {"Ist", 160.0}});
  for (int k = 1; k <= 10; ++k) {
    testing::Insert(d, "tbl_mar_zkto", {{"MitID", mit}, {"AbID", close}, {"Nummer", k}, {"Saldo", 1.0 * k}});
  }
  for (int k = 1; k <= 4; ++k) testing::Insert(d, "tbl_mar_ukto", {{"MitID", mit}, {"AbID", close}, {"Nummer", k}});
  for (int k = 1; k <= 5; ++k) testing::Insert(d, "tbl_mar_dcnt", {{"MitID", mit}, {"AbID", close}, {"Nummer", k}});
  d.Commit();
  ReadMitarbeiter(e.employee, mit, &d);
}

// Builds an engine's database at its first use and keeps it for the rest of the process, so both
// database benchmarks share one fixture. If the database cannot be had, the slot stays empty, the
// callers return at once and the next call tries again.
Engine* Get(db::Engine which, benchmark::State& state) {
  static Engine* engines[2] = {nullptr, nullptr};
  Engine*& e = engines[which == db::Engine::SQLite ? 0 : 1];
  if (e == nullptr) {
    const std::string name = "kalvex_bench_" + std::to_string(::getpid()) + "_att";  // DataName()
    if (!bench::FreshDatabase(which, name, state)) return nullptr;
    e = new Engine;
    e->session = std::make_unique<db::Session>(bench::BenchParams(which));
    e->data = std::make_unique<db::Database>(*e->session, name);
    e->data->Open();
    Fill(*e->data, *e);
  }
  // Set on every call, not just after building, because the benchmarks of the two engines run in
  // one process and the previous one may have left the other database as the main one.
  db::SetThreadMainDatabase(e->data.get());
  DBConnected = true;
  return e;
}

// Must give the same name as Get builds, since the raw readers open the fixture's database by it.
std::string DataName() { return "kalvex_bench_" + std::to_string(::getpid()) + "_att"; }

// Ours: a 31-day result built for the employee. Yardstick, in the same
// iterations: the rows it needs read raw by key (each statement prepared
// once; bench/support/raw_read.h).
void Create(benchmark::State& state, db::Engine which) {
  Engine* e = Get(which, state);
  if (e == nullptr) return;
  bench::RawReader raw(which, DataName());
  const std::string mit = std::to_string(e->employee.RecNo), abt = std::to_string(e->employee.Abteilung);
  const auto ours = [&] {
    // The result is a local of the lambda, so each pass also pays for constructing and destroying
    // it.
    tErgebnis_PZE r;
    r.Create(testing::Range(testing::D(1, 5, 2024), testing::D(31, 5, 2024)), e->employee);
    benchmark::DoNotOptimize(r.AccountCarry[10]);
  };
  const auto yardstick = [&] {
    benchmark::DoNotOptimize(raw.ReadKey("SELECT * FROM tbl_mit_bzeiten WHERE MitID = $1", {mit}) +
                             raw.ReadKey("SELECT * FROM tbl_mit_zkto WHERE MitID = $1", {mit}) +
                             raw.ReadKey("SELECT DefCalID FROM tbl_abt WHERE RecNo = $1", {abt}));
  };
  bench::SideBySide(state, ours, yardstick, 100);
}

// Ours: a close with its accounts and counters. Yardstick, in the same
// iterations: its head and child rows read raw by key.
void ReadClose(benchmark::State& state, db::Engine which) {
  Engine* e = Get(which, state);
  if (e == nullptr) return;
  bench::RawReader raw(which, DataName());
  const std::string mit = std::to_string(e->employee.RecNo);
  const auto ours = [&] {
    tMitAbschlussAusw close;
    benchmark::DoNotOptimize(ReadMitAbschlussByBis(e->employee.RecNo, testing::D(30, 4, 2024), close));
  };
  // The date is written into the text in the engine's own form and only the employee is a
  // parameter. The text stays the same for all iterations, so one prepared statement serves them.
  const std::string head = "SELECT * FROM tbl_mar WHERE MitID = $1 AND Bis = " +
                           bench::SqlDate(which, testing::D(30, 4, 2024).GetDateTime());
  const auto yardstick = [&] {
    // The close's RecNo is 1: the fixture has one.
    std::size_t n = raw.ReadKey(head, {mit});
    for (const char* table : {"tbl_mar_zkto", "tbl_mar_ukto", "tbl_mar_dcnt"}) {
      n += raw.ReadKey(std::string("SELECT * FROM ") + table + " WHERE AbID = $1", {"1"});
    }
    benchmark::DoNotOptimize(n);
  };
  bench::SideBySide(state, ours, yardstick, 100);
}

// An iteration runs both sides, so the reported time is set by hand rather than taken from the
// whole loop. The fixed 2000 iterations spare the library its search for a count.
void Register(db::Engine which) {
  const std::string n = db::EngineName(which);
  benchmark::RegisterBenchmark(("Create31Days/" + n).c_str(), Create, which)
      ->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2000);
  benchmark::RegisterBenchmark(("ReadClose/" + n).c_str(), ReadClose, which)
      ->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2000);
}

}  // namespace
}  // namespace kalvex

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("DayScript", kalvex::DayScript)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("DayScript_Yardstick", kalvex::DayScriptYardstick)->Unit(benchmark::kNanosecond);
  // Registering touches no database: the fixtures are built when a benchmark first runs, so a
  // filter on the command line that leaves out an engine also leaves out its fill.
  kalvex::Register(kalvex::db::Engine::SQLite);
  kalvex::Register(kalvex::db::Engine::PostgreSQL);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
