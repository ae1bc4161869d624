// Speed of the whole attendance evaluation run, CalcErgebnisPZE, over May
// 2024 (31 days, a holiday on 1 May), on each engine, for 1 000 and 10 000
// employees, or for the sizes given with --sizes=1000,10000,30000,50000:
//
//   - 60 % day-shift employees: 07:00-16:00 with a fixed break 12:00-12:30;
//   - 30 % in three shifts from a three-week shift plan (early 06:00-14:00,
//     late 14:00-22:00, nights 22:00-06:00 with a night slot), anchored by
//     a start week per employee;
//   - 10 % part-time 08:00-12:00 with a flexitime account that has an upper
//     limit and a follow-up account, carried over from a close on 30 April.
//
// A come and a go with jitter on each worked day, a trip with a leave reason
// on some days, 8 % of the employee-days on vacation and 4 % sick.
//
//   Run/<engine>: CalcErgebnisPZE per employee with Runwatch's flags, the
//     employees in the selection "##mitsel" and the calculation caches open
//     around all of them as Runwatch opens them (OpenLocalCalcCache,
//     OpenCalcCaches), one result reused for all of them as a batch may.
//     Counters: employee-days per second of the whole run, and of its
//     computing alone (the run less the time its thread spent in the
//     database layer, by the statement clock, and waiting for the rows of
//     a chunk its reader thread was still reading); statements per
//     employee (on both connections); the database part's wall time on the
//     run's thread ("db ms") and on the reader thread that reads the next
//     chunk ahead ("reader db ms"; "reader CPU ms" is that thread's
//     processor time over the same reads, without its waits for a core
//     or for the server), the run's waits for it, the
//     thread's CPU time, how often the
//     thread slept (waits for the server) or was preempted, and its page
//     faults, each per run; the peak of the resident memory of the first
//     run over what the process held before it ("peak MB over start": the
//     run on a connection of its own, opened after the fill, counted from
//     the heap trimmed and the peak reset after the fixture is built; run
//     one benchmark per process for a figure of the run alone), and beside
//     it the process's peak, the fixture's build included ("process peak
//     MB").
//     The yardstick reads in every iteration just before the run, outside
//     its timing ("yardstick ms"; "run/yardstick" and "db part/yardstick"
//     are the medians of the iterations' own ratios; "db part
//     cpu/yardstick" counts the reader's processor time in place of its
//     wall time, "db part cpu/yardstick cpu" the same over the
//     yardstick's processor time): the rows the run
//     reads (employees, accounts, employment, profiles, bookings, absences,
//     exceptions, deployments, calendar, closes, master data) with one
//     query per table for all employees, read raw by sqlite3_step on
//     SQLite and on PostgreSQL the fastest of COPY, single-row mode and one
//     whole PGresult for each text, chosen in the yardstick's warm-up
//     (bench/support/raw_read.h), every value touched once, on a
//     connection of its own opened before.
//
// The run and the yardstick each go through one untimed iteration first, so
// that caches, the database's pages and the allocator are warm for all
// timed ones. The argument is the number of employees. At the end, per
// engine, each size's run, database part and yardstick with their ratios
// (with --benchmark_repetitions the median of the repetitions' figures),
// and from each size to the next the growth of the run's time and its time
// per employee (the goal: 10 000 employees take at most twelve times the
// time of 1 000).
// PostgreSQL needs the test cluster (bench/support/bench_db.h).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "bench/support/sizes.h"
#include "common/base/global_state.h"
#include "model/settings/global_options.h"
#include "engine/attendance/evaluation_run.h"
#include "engine/attendance/rule_lists.h"
#include "engine/production/local_calc_cache.h"
#include "model/access/run_prefetch.h"
#include "model/access/run_read_ahead.h"
#include "model/master/mitarbeiter_table.h"
#include "model/tree/mit_selection.h"
#include "model/roster/mitprofil.h"
#include "model/bookings/zeitbuchung.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/db/statement_clock.h"
#include "tests/engine/attendance/attendance_test_db.h"
#include "tests/support/process_status.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"
#include "tests/support/work_week_rows.h"

namespace kalvex {
namespace {

using testing::D;
using testing::DateValue;
using testing::Insert;
using testing::TimeValue;

constexpr int kDays = 31;
const tObDate kFrom = D(1, 5, 2024);
const tObDate kTo = D(31, 5, 2024);

struct Fixture {
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::Database> data;
  std::string name;
  std::vector<tMitarbeiter> employees;
};

// ---- the data ----

struct Shift {
  int from, to;  // hours; a night ends the next day (to > 24)
  int breakFrom;
};
// 1.1.2024, a Monday, as a serial day: where the shift plan's profiles start.
constexpr int kPlanStart = 45292;
const Shift kFree{0, 0, -1};  // a day off: a rule without sections
const Shift kDayWork{7, 16, 12}, kEarly{6, 14, 10}, kLate{14, 22, 18}, kNight{22, 30, 26}, kPartTime{8, 12, -1};

// A day rule with one working-day section (none for a day off), a fixed break of 30 minutes (none
// for breakFrom < 0) and, for a night rule, a night slot; answers its RecNo.
std::int32_t DayRule(db::Database& d, int nummer, const Shift& s, std::int32_t nightWageType) {
  std::vector<testing::Columns> sections, breaks, values;
  if (s.from != s.to) {
    sections.push_back(
        {{"Typ", 1}, {"Normal", true}, {"Von", TimeValue(s.from % 24, 0)}, {"Bis", TimeValue(s.to % 24, 0)}});
  }
  if (s.breakFrom >= 0) {
    breaks.push_back({{"pTyp", 1}, {"zTyp", 1}, {"Normal", true}, {"Von", TimeValue(s.breakFrom % 24, 0)},
                      {"Bis", TimeValue(s.breakFrom % 24, 30)}, {"Dauer", 0.5}, {"Folgetag", s.breakFrom >= 24}});
  }
  if (nightWageType != 0) {
    values.push_back({{"Typ", 1}, {"Normal", true}, {"Feiertags", true}, {"Von", TimeValue(22, 0)},
                      {"Bis", TimeValue(6, 0)}, {"Lohnart", nightWageType}});
  }
  return testing::InsertDayRule(d, nummer, {{"KeinRahmen", true}, {"KeinKern", true}}, sections, breaks, {}, values);
}

testing::Columns Weekdays(std::int32_t rule, std::int32_t free) {
  return {{"Montag", rule}, {"Dienstag", rule}, {"Mittwoch", rule}, {"Donnerstag", rule}, {"Freitag", rule},
          {"Samstag", free}, {"Sonntag", free}};
}

// 0 worked, 1 vacation, 2 sick: 8 % and 4 % of the employee-days.
int AbsenceOf(int employee, int day) {
  const int h = (employee * 37 + day * 53 + (employee / 7) * 11) % 100;
  return h < 8 ? 1 : (h < 12 ? 2 : 0);
}

void Fill(db::Database& d, Fixture& f, int employees) {
  const int dayShifts = employees * 6 / 10, threeShifts = employees * 3 / 10;  // then the part-time ones
  testing::CreateAttendanceTables(d);
  d.StartTransaction();
  const std::int32_t night = Insert(d, "tbl_lohnart", {{"Nummer", "N"}, {"Bezeichnung", "Nacht"}, {"Nachtstunden", true}});
  const std::int32_t vacation = Insert(d, "tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0},
                                                               {"Lfz", true}, {"InTagen", true}});
  const std::int32_t sickness = Insert(d, "tbl_stamm_fehlgr", {{"Nummer", 2}, {"Bezeichnung", "Krank"}, {"Art", 1},
                                                               {"Lfz", true}, {"InTagen", true}});
  Insert(d, "tbl_stamm_gehtgr", {{"Nummer", 1}, {"Bezeichnung", "Dienstgang"}, {"Paid", true}});
  Insert(d, "tbl_bkal_entry", {{"KalID", 1}, {"Art", 0}, {"Bezeichnung", "Maifeiertag"}, {"Stufe", 1},
                               {"Von", testing::DateTimeValue(1, 5, 2024)},
                               {"Bis", testing::DateTimeValue(1, 5, 2024, 23, 59)}});
  const std::int32_t department = Insert(d, "tbl_abt", {{"Bezeichnung", "Fertigung"}, {"DefCalID", 1}});
  Insert(d, "tbl_stamm_zkto", {{"Nummer", 1}, {"Bezeichnung", "Gleitzeit"}});
  Insert(d, "tbl_stamm_zkto", {{"Nummer", 2}, {"Bezeichnung", "Mehrarbeit"}});

  const std::int32_t day = DayRule(d, 1, kDayWork, 0), early = DayRule(d, 2, kEarly, 0),
                     late = DayRule(d, 3, kLate, night), nights = DayRule(d, 4, kNight, night),
                     part = DayRule(d, 5, kPartTime, 0), free = DayRule(d, 6, kFree, 0);
  auto week = [&](int nummer, std::int32_t rule) {
    testing::Columns c = Weekdays(rule, free);
    c.insert(c.end(), {{"Nummer", nummer}, {"Bezeichnung", "W" + std::to_string(nummer)}, {"ArbTage", 5}});
    return Insert(d, "tbl_wochprofil", c);
  };
  const std::int32_t dayWeek = week(10, day), partWeek = week(11, part);
  const std::int32_t plan = Insert(d, "tbl_schichtplan", {{"Nummer", 20}, {"Bezeichnung", "Dreischicht"},
                                                          {"Priority", 1}});
  const std::int32_t planRules[3] = {early, late, nights};
  for (int nr = 1; nr <= 3; ++nr) {
    testing::Columns c = Weekdays(planRules[nr - 1], free);
    c.insert(c.end(), {{"SPID", plan}, {"WocheNr", nr}});
    Insert(d, "tbl_sp_woche", c);
  }

  // The absences and bookings, the bulk of the rows, go in statements of
  // many rows each, in the order made (so they get the RecNos one insert
  // after the other gives): one statement per row made the fill take
  // minutes at 30 000 employees on PostgreSQL.
  std::vector<testing::Columns> absences, bookings;
  constexpr std::size_t kRowsPerFlush = 10000;
  const auto flush = [&] {
    testing::InsertRows(d, "tbl_abwesenheit", absences);
    testing::InsertRows(d, "tbl_zeit_pze", bookings);
    absences.clear();
    bookings.clear();
  };
  for (int e = 0; e < employees; ++e) {
    const bool dayShift = e < dayShifts, partTime = e >= dayShifts + threeShifts;
    const std::int32_t mit = Insert(d, "tbl_mit", {{"PersNr", std::to_string(1000 + e)}, {"Nachname", "M" + std::to_string(e)},
                                                   {"Abteilung", department}});
    Insert(d, "tbl_mit_bzeiten", {{"MitID", mit}, {"Eintritt", DateValue(1, 1, 2020)}});
    if (dayShift) {
      Insert(d, "tbl_mit_profile", {{"MitID", mit}, {"Profil_Art", kProfilArtWochenregel}, {"Profil_ID", dayWeek},
                                    {"Von", DateValue(1, 1, 2024)}});
    } else if (partTime) {
      Insert(d, "tbl_mit_profile", {{"MitID", mit}, {"Profil_Art", kProfilArtWochenregel}, {"Profil_ID", partWeek},
                                    {"Von", DateValue(1, 1, 2024)}});
    } else {
      Insert(d, "tbl_mit_profile", {{"MitID", mit}, {"Profil_Art", kProfilArtSchichtplan}, {"Profil_ID", plan},
                                    {"Von", DateValue(1, 1, 2024)}, {"Startwoche", 1 + e % 3}});
    }
    if (partTime) {
      // Flexitime on account 1 up to 20 hours, the excess to account 2.
      // The follow-up account is named by its row.
      const std::int32_t excess = Insert(d, "tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 2}, {"InUse", true}});
      const std::int32_t plus = Insert(d, "tbl_mit_zkto", {{"MitID", mit}, {"Nummer", 1}, {"InUse", true},
                                                           {"Saldo", 3.5}, {"PerLimO_aktiv", true}, {"PerLimO", 20.0},
                                                           {"PerLimO_Kto", excess}});
      d.ExecSQL("UPDATE tbl_mit SET DefPlusKto = " + std::to_string(plus) + ", DefMinusKto = " +
                std::to_string(plus) + " WHERE RecNo = " + std::to_string(mit));
      const std::int32_t close = Insert(d, "tbl_mar", {{"MitID", mit}, {"Von", DateValue(1, 4, 2024)},
                                                       {"Bis", DateValue(30, 4, 2024)}});
      Insert(d, "tbl_mar_zkto", {{"AbID", close}, {"MitID", mit}, {"Nummer", 1}, {"Saldo", 3.5}});
    }

    // Absences, consecutive days in one row.
    int open = 0, openKind = 0;
    auto closeAbsence = [&](int lastDay) {
      if (openKind == 0) return;
      absences.push_back({{"MitID", mit}, {"Von", DateValue(open, 5, 2024)}, {"Bis", DateValue(lastDay, 5, 2024)},
                          {"Art", openKind == 1 ? vacation : sickness},
                          {"Tage", static_cast<double>(lastDay - open + 1)}});
      openKind = 0;
    };
    for (tObDate date = kFrom; date.Compare(kTo) != kDateLater; date.NextDay()) {
      const int weekday = date.GetDayOfWeek();
      const bool working = weekday >= 1 && weekday <= 5 && date.Day != 1;
      const int absence = working ? AbsenceOf(e, date.Day) : 0;
      if (absence != openKind) {
        closeAbsence(date.Day - 1);
        if (absence != 0) {
          open = date.Day;
          openKind = absence;
        }
      }
      if (!working || absence != 0) continue;
      // The plan's week of the day: weeks counted from the profile's first
      // Monday (1.1.2024), the first one being the start week.
      const int mondays = (static_cast<int>(date.GetDateTime()) - (weekday + 6) % 7 - kPlanStart) / 7;
      const Shift shifts[3] = {kEarly, kLate, kNight};
      const Shift s = dayShift ? kDayWork : partTime ? kPartTime : shifts[(mondays + e % 3) % 3];
      const int jitter = (e * 7 + date.Day * 3) % 11 - 5;
      auto book = [&](int minutes, std::int32_t art) {
        tObDate on = date;
        if (minutes >= 24 * 60) {
          on.NextDay();
          minutes -= 24 * 60;
        }
        bookings.push_back(testing::ClockBookingRow(
            mit, on, testing::T(minutes / 60, minutes % 60, art == kBuchungGehen ? 17 : 0), art));
      };
      book(s.from * 60 + jitter, kBuchungKommen);
      if ((e + date.Day) % 20 == 0) {  // a trip with a leave reason
        book(s.from * 60 + 150, 1);
        book(s.from * 60 + 190, kBuchungKommen);
      }
      book(s.to * 60 + jitter + 2, kBuchungGehen);
    }
    closeAbsence(kDays);
    if (bookings.size() >= kRowsPerFlush) flush();
  }
  flush();
  d.Commit();
  for (int i = 1; i <= employees; ++i) {
    tMitarbeiter m;
    ReadMitarbeiter(m, i, &d);
    f.employees.push_back(m);
  }
}

Fixture* Get(db::Engine which, int employees, benchmark::State& state) {
  static std::map<std::pair<db::Engine, int>, Fixture*> fixtures;
  Fixture*& f = fixtures[{which, employees}];
  if (f == nullptr) {
    const std::string name = "kalvex_bench_" + std::to_string(::getpid()) + "_run" + std::to_string(employees);
    if (!bench::FreshDatabase(which, name, state)) return nullptr;
    f = new Fixture;
    f->name = name;
    f->session = std::make_unique<db::Session>(bench::BenchParams(which));
    f->data = std::make_unique<db::Database>(*f->session, name);
    f->data->Open();
    db::SetThreadMainDatabase(f->data.get());
    DBConnected = true;
    Fill(*f->data, *f, employees);
  }
  db::SetThreadMainDatabase(f->data.get());
  DBConnected = true;
  GlobalOptions.Opt_08 = true;  // a night counts on the day it began
  return f;
}

// Seconds per iteration of each benchmark, for the ratios at the end: one
// figure per repetition (--benchmark_repetitions), of which the summary
// prints the median.
std::map<std::string, std::vector<double>>& Seconds() {
  static std::map<std::string, std::vector<double>> seconds;
  return seconds;
}

// ---- memory ----

// Makes the peak of the resident memory start again from the current size.
void ResetMemoryPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// ---- the yardstick: the same rows, raw, one query per table ----

// The rows of the run's reads for all employees; the slot range reaches
// from the week before the month to six days after it.
std::vector<std::string> YardstickQueries(bool pg) {
  const std::string from = pg ? "'2024-04-29'" : "45411";  // serial day numbers on SQLite
  const std::string to = pg ? "'2024-06-06'" : "45449";
  std::vector<std::string> q;
  for (const char* table : {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten", "tbl_mit_profile", "tbl_mar",
                            "tbl_mar_zkto", "tbl_mar_ukto", "tbl_mar_dcnt", "tbl_abt", "tbl_bkal_entry",
                            "tbl_lohnart", "tbl_stamm_fehlgr", "tbl_stamm_gehtgr", "tbl_stamm_zkto",
                            "tbl_tagprofil", "tbl_zeitprofil", "tbl_zeitprof_entry", "tbl_pausprofil",
                            "tbl_pausprof_entry", "tbl_bewprofil", "tbl_bewprof_entry", "tbl_wochprofil",
                            "tbl_schichtplan", "tbl_sp_woche", "tbl_zmsimple", "tbl_zmsimple_entry"}) {
    q.push_back(std::string("SELECT * FROM ") + table);
  }
  q.push_back("SELECT * FROM tbl_zeit_pze WHERE Datum BETWEEN " + from + " AND " + to +
              " ORDER BY MitID, Datum, Zeit");
  for (const char* table : {"tbl_abwesenheit", "tbl_ausnahme"}) {
    q.push_back(std::string("SELECT * FROM ") + table + " WHERE Von <= " + to + " AND (Bis IS NULL OR Bis >= " +
                from + ") ORDER BY MitID, Von");
  }
  q.push_back("SELECT * FROM tbl_einsatz WHERE Datum BETWEEN " + from + " AND " + to + " ORDER BY MitID, Datum");
  return q;
}

// ---- the run ----

void RunBench(benchmark::State& state, db::Engine which) {
  const int employees = static_cast<int>(state.range(0));
  Fixture* f = Get(which, employees, state);
  if (f == nullptr) return;
  // The run on a connection of its own: the fill's connection holds the
  // fixture's pages in its cache, which the count of the run's memory
  // would not see (the run would find them there).
  f->data->Close();
  f->data->Open();
  const tObDateRange range = testing::Range(kFrom, kTo);
  // The employees of the recalculation, selected as Runwatch selects them
  // before it opens the caches.
  OpenMitSelTable();
  db::Query select(*f->data);
  select.SetSQL("DELETE FROM ##mitsel; INSERT INTO ##mitsel (RecNo, iSortOrder) SELECT RecNo, RecNo FROM tbl_mit");
  select.ExecSQL();
  double netMinutes = 0, dbSeconds = 0, readerSeconds = 0, waitedSeconds = 0, wallSeconds = 0;
  std::int64_t statements = 0, dayErrors = 0;
  // One result for the whole batch, built afresh for each employee.
  std::unique_ptr<tErgebnis_PZE> result;
  const auto runAll = [&] {
    OpenLocalCalcCache();
    OpenCalcCaches();
    for (const tMitarbeiter& m : f->employees) {
      // Runwatch's flags: FehlVerrechnen; MitTagesLA, MitAbschluss,
      // AbschlussAlsLA, Reserve, OffenBisJetzt, NurTageszaehlung.
      CalcErgebnisPZE(m, range, true, true, false, false, false, true, false, result);
      for (std::int32_t i = 1; i <= result->DayCount; ++i) {
        netMinutes += result->Day(i).NetTime;
        dayErrors += result->Day(i).DayError != 0 ? 1 : 0;
      }
    }
    CloseCalcCaches();
    CloseLocalCalcCache();
  };
  // KALVEX_BENCH_READ_AHEAD=always or never overrides the engine's choice
  // of reading the next chunk ahead, to compare both in one program.
  if (const char* mode = std::getenv("KALVEX_BENCH_READ_AHEAD")) {
    const std::string m = mode;
    SetRunPrefetchReadAhead(m == "always" ? RunReadAhead::Always
                                          : m == "never" ? RunReadAhead::Never : RunReadAhead::ByEngine);
  }
  // KALVEX_BENCH_CHUNK=<employees> sets the prefetch's chunk size.
  if (const char* chunk = std::getenv("KALVEX_BENCH_CHUNK")) SetRunPrefetchChunkSize(std::stoul(chunk));
  // The warm-up, which is also the run whose memory is counted, before the
  // yardstick's connection and reads exist.
  // Counted from a trimmed heap: the fixture's freed heap, which the
  // process keeps, would otherwise take the run's allocations unseen.
  malloc_trim(0);
  const double processPeakBefore = kalvex::testing::ProcessStatusKb("VmHWM");
  const double rssBefore = kalvex::testing::ProcessStatusKb("VmRSS");
  ResetMemoryPeak();
  runAll();
  const double runPeak = kalvex::testing::ProcessStatusKb("VmHWM");
  const double peakOverStart = (runPeak - rssBefore) / 1024.0;
  const double processPeak = std::max(processPeakBefore, runPeak) / 1024.0;
  netMinutes = 0;
  dayErrors = 0;
  // The yardstick reads beside the run in every iteration, just before it,
  // so that both meet the machine in the same state: on a shared machine
  // the speed moves by half from one minute to the next, and a ratio of
  // two benchmarks run one after the other moved with it.
  // The yardstick: the run's rows read raw, by sqlite3_step or libpq's
  // fastest plain way (bench/support/raw_read.h), on a connection of its
  // own opened here.
  bench::RawReader raw(which, f->name);
  const std::vector<std::string> queries = YardstickQueries(which == db::Engine::PostgreSQL);
  const auto readRaw = [&] {
    std::size_t touched = 0;
    for (const std::string& sql : queries) touched += raw.Read(sql);
    benchmark::DoNotOptimize(touched);
  };
  readRaw();  // its warm-up
  std::vector<double> dbRatios, dbCpuRatios, dbCpuOverCpuRatios;
  double readerCpuSeconds = 0, yardstickCpuSeconds = 0;
  double yardstickSeconds = 0;
  std::vector<double> ratios;
  // How the run's thread spent its time: its own CPU time, how often it
  // slept (waiting for the server, on PostgreSQL), how often it was put
  // aside for another task, and its page faults. Computing on PostgreSQL
  // runs slower than the same steps on SQLite; these counters show it is
  // not database work missing from the statement clock (see the README).
  double cpuSeconds = 0, preempted = 0, slept = 0, faults = 0;
  const auto threadCpu = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  for (auto _ : state) {
    state.PauseTiming();
    const auto yardstickStart = std::chrono::steady_clock::now();
    const double yardstickCpuStart = threadCpu();
    readRaw();
    const double yardstickCpu = threadCpu() - yardstickCpuStart;
    const double yardstick =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - yardstickStart).count();
    yardstickSeconds += yardstick;
    yardstickCpuSeconds += yardstickCpu;
    state.ResumeTiming();
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const double cpuStart = threadCpu();
    const auto start = std::chrono::steady_clock::now();
    db::ResetThreadStatementClock();
    ResetReadAheadTallies();
    runAll();
    const db::StatementClockReading spent = db::ThreadStatementClock();
    const ReadAheadTally ahead = ReadAheadTallies();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    wallSeconds += wall;
    ratios.push_back(wall / yardstick);
    cpuSeconds += threadCpu() - cpuStart;
    getrusage(RUSAGE_THREAD, &after);
    preempted += static_cast<double>(after.ru_nivcsw - before.ru_nivcsw);
    slept += static_cast<double>(after.ru_nvcsw - before.ru_nvcsw);
    faults += static_cast<double>(after.ru_minflt - before.ru_minflt);
    dbSeconds += std::chrono::duration<double>(spent.time).count();
    readerSeconds += std::chrono::duration<double>(ahead.readerTime).count();
    dbRatios.push_back(std::chrono::duration<double>(spent.time + ahead.readerTime).count() / yardstick);
    readerCpuSeconds += std::chrono::duration<double>(ahead.readerCpuTime).count();
    dbCpuRatios.push_back(std::chrono::duration<double>(spent.time + ahead.readerCpuTime).count() / yardstick);
    dbCpuOverCpuRatios.push_back(std::chrono::duration<double>(spent.time + ahead.readerCpuTime).count() /
                                 yardstickCpu);
    waitedSeconds += std::chrono::duration<double>(ahead.waited).count();
    statements += spent.statements;
  }
  result.reset();
  state.counters["peak MB over start"] = peakOverStart;
  state.counters["process peak MB"] = processPeak;
  const double n = static_cast<double>(state.iterations());
  const double employeeDays = employees * static_cast<double>(kDays);
  state.counters["employee-days/s"] = employeeDays * n / wallSeconds;
  // The run's thread waits for the database in the layer and for a chunk's
  // rows its reader thread has not finished; the rest is computing.
  state.counters["computing employee-days/s"] = employeeDays * n / (wallSeconds - dbSeconds - waitedSeconds);
  state.counters["db share"] = (dbSeconds + waitedSeconds) / wallSeconds;
  state.counters["db ms"] = dbSeconds / n * 1e3;
  state.counters["reader db ms"] = readerSeconds / n * 1e3;
  state.counters["reader CPU ms"] = readerCpuSeconds / n * 1e3;
  state.counters["waited ms"] = waitedSeconds / n * 1e3;
  state.counters["thread CPU ms"] = cpuSeconds / n * 1e3;
  state.counters["sleeps/run"] = slept / n;
  state.counters["preemptions/run"] = preempted / n;
  state.counters["page faults/run"] = faults / n;
  state.counters["yardstick ms"] = yardstickSeconds / n * 1e3;
  state.counters["run/yardstick"] = bench::Median(ratios);  // the median of the iterations' own ratios
  state.counters["db part/yardstick"] = bench::Median(dbRatios);
  // The same with the reader thread's processor time in place of its wall
  // time: on two cores shared by the run's thread, the reader and the
  // server's backend, the reader's wall time also holds its waits for a
  // core, which the run's computing causes, not the database layer.
  state.counters["db part cpu/yardstick"] = bench::Median(dbCpuRatios);
  // The same over the yardstick's own processor time: neither side's
  // waits for the server or for a core counted.
  state.counters["db part cpu/yardstick cpu"] = bench::Median(dbCpuOverCpuRatios);
  state.counters["yardstick CPU ms"] = yardstickCpuSeconds / n * 1e3;
  state.counters["statements/employee"] = static_cast<double>(statements) / n / employees;
  // What the run computed, so that a change that breaks it shows. Both
  // depend on the time of day the run starts: OffenBisJetzt closes the open
  // night of 31 May at the clock time, before the night is joined with its
  // go on 1 June.
  state.counters["net hours"] = netMinutes / n / 60.0;
  state.counters["days with error"] = static_cast<double>(dayErrors) / n;
  const std::string key = std::string(db::EngineName(which)) + "/" + std::to_string(employees);
  Seconds()["Run/" + key].push_back(wallSeconds / n);
  // The database part: the layer's time on both threads.
  Seconds()["Database/" + key].push_back((dbSeconds + readerSeconds) / n);
  Seconds()["Yardstick/" + key].push_back(yardstickSeconds / n);
  Seconds()["Ratio/" + key].push_back(bench::Median(ratios));
  Seconds()["DbRatio/" + key].push_back(bench::Median(dbRatios));
  Seconds()["DbCpuRatio/" + key].push_back(bench::Median(dbCpuRatios));
  Seconds()["DbCpuOverCpuRatio/" + key].push_back(bench::Median(dbCpuOverCpuRatios));
  Seconds()["DatabaseCpu/" + key].push_back((dbSeconds + readerCpuSeconds) / n);
}

void Register(db::Engine which, const std::vector<int>& sizes) {
  const std::string n = db::EngineName(which);
  for (const int employees : sizes) {
    benchmark::RegisterBenchmark(("Run/" + n).c_str(), RunBench, which)
        ->Arg(employees)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

void PrintRatios(const std::vector<int>& sizes) {
  const auto seconds = [](const std::string& key) {
    const auto it = Seconds().find(key);
    return it == Seconds().end() ? 0.0 : bench::Median(it->second);
  };
  for (const char* engine : {"SQLite", "PostgreSQL"}) {
    for (const int employees : sizes) {
      const std::string key = std::string(engine) + "/" + std::to_string(employees);
      const double run = seconds("Run/" + key), database = seconds("Database/" + key);
      const double yardstick = seconds("Yardstick/" + key);
      if (run <= 0 || yardstick <= 0) continue;
      std::printf("%s, %d employees: run %.1f ms (%.1f us per employee), its database part %.1f ms (%.1f ms with"
                  " the reader's processor time), yardstick %.1f ms; medians of the iterations' own ratios:"
                  " run/yardstick %.2f, database/yardstick %.2f (%.2f with the reader's processor time, %.2f"
                  " of that over the yardstick's processor time)\n",
                  engine, employees, run * 1e3, run / employees * 1e6, database * 1e3,
                  seconds("DatabaseCpu/" + key) * 1e3, yardstick * 1e3, seconds("Ratio/" + key),
                  seconds("DbRatio/" + key), seconds("DbCpuRatio/" + key), seconds("DbCpuOverCpuRatio/" + key));
    }
    // The growth from each size measured to the next larger one.
    std::vector<int> measured;
    for (const int employees : sizes) {
      if (seconds(std::string("Run/") + engine + "/" + std::to_string(employees)) > 0) measured.push_back(employees);
    }
    std::sort(measured.begin(), measured.end());
    measured.erase(std::unique(measured.begin(), measured.end()), measured.end());
    for (std::size_t k = 1; k < measured.size(); ++k) {
      const int small = measured[k - 1], large = measured[k];
      const double smallRun = seconds(std::string("Run/") + engine + "/" + std::to_string(small));
      const double largeRun = seconds(std::string("Run/") + engine + "/" + std::to_string(large));
      const double sizeFactor = static_cast<double>(large) / small;
      std::printf("%s: %d employees take %.2f times the time of %d (%.1f times the employees; %.2f times the time"
                  " per employee)\n",
                  engine, large, largeRun / smallRun, small, sizeFactor, largeRun / smallRun / sizeFactor);
    }
  }
}

}  // namespace
}  // namespace kalvex

int main(int argc, char** argv) {
  const std::vector<int> sizes = kalvex::bench::TakeSizes(argc, argv, {1000, 10000});
  kalvex::Register(kalvex::db::Engine::SQLite, sizes);
  kalvex::Register(kalvex::db::Engine::PostgreSQL, sizes);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kalvex::PrintRatios(sizes);
  return 0;
}
