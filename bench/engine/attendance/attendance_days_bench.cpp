// Speed of the first steps of the attendance evaluation for 1 000
// employees over 31 days (July 2024): every rule source (week rules, two
// week links chosen by the booking, day rules, time models, shift plans,
// deployment plans, exception days of kind 0), 5 % night shifts over
// midnight, a come and a go with jitter on each working day.
//
//   Sections: the bookings into time sections and the midnight passes, in
//     memory on results built beforehand, beside a plain pass pairing the
//     same bookings per day into intervals.
//   RuleSteps: per employee the result, the rule sources, the bookings from
//     the table, the shift cycle, the links, the deployment rules, the
//     internal wage types and the day-rule preparation, with the calculation
//     caches open as the production-order evaluation opens them; beside the
//     raw read of the rows these steps need, one query per table.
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
#include "model/settings/global_options.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/day_rule_preparation.h"
#include "engine/attendance/deployment_days.h"
#include "engine/attendance/ergebnis.h"
#include "engine/attendance/exception_days.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/rule_sources.h"
#include "engine/attendance/shift_cycle.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/ausnahme_io.h"
#include "model/roster/mitprofil.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/engine/attendance/attendance_test_db.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"
#include "tests/support/work_week_rows.h"

namespace kalvex {
namespace {

using testing::D;
using testing::DateValue;
using testing::TimeValue;

constexpr int kEmployees = 1000;
const tObDate kFrom = D(1, 7, 2024);
const tObDate kTo = D(31, 7, 2024);

// The shift of an employee: start and end hour; a night shift ends the next day.
struct Shift {
  int from, to;
};

struct Fixture {
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::Database> data;
  std::vector<tMitarbeiter> employees;
  std::vector<std::vector<tZeitbuchung_PZE>> bookings;  // per employee, in table order
  std::vector<std::unique_ptr<tErgebnis_PZE>> results;  // built once for the in-memory pass
  std::size_t bookingRows = 0;
};

std::int32_t DayRule(db::Database& d, int nummer, int from, int to) {
  return testing::InsertDayRule(
      d, nummer, {}, {{{"Typ", 1}, {"Normal", true}, {"Von", TimeValue(from, 0)}, {"Bis", TimeValue(to % 24, 0)}}}, {});
}

testing::Columns Weekdays(std::int32_t rule) {
  return {{"Montag", rule}, {"Dienstag", rule}, {"Mittwoch", rule}, {"Donnerstag", rule}, {"Freitag", rule},
          {"Samstag", 0},   {"Sonntag", 0}};
}

void Fill(db::Database& d, Fixture& f) {
  testing::CreateAttendanceTables(d);
  d.StartTransaction();
  const std::int32_t early = DayRule(d, 1, 6, 14), late = DayRule(d, 2, 14, 22), night = DayRule(d, 3, 22, 6);
  auto week = [&](int nummer, std::int32_t rule) {
    testing::Columns c = Weekdays(rule);
    c.insert(c.end(), {{"Nummer", nummer}, {"Bezeichnung", "W"}});
    return testing::Insert(d, "tbl_wochprofil", c);
  };
  const std::int32_t w10 = week(10, early), w11 = week(11, late), w12 = week(12, night);
  const std::int32_t plan = testing::Insert(d, "tbl_schichtplan", {{"Nummer", 20}, {"Bezeichnung", "P"},
                                                                   {"Priority", 1}, {"MayAutoChange", true}});
  for (int nr = 1; nr <= 2; ++nr) {
    testing::Columns c = Weekdays(nr == 1 ? early : late);
    c.insert(c.end(), {{"SPID", plan}, {"WocheNr", nr}});
    testing::Insert(d, "tbl_sp_woche", c);
  }
  const std::int32_t model = testing::Insert(d, "tbl_zmsimple", {{"Nummer", 12}});
  for (int day = 1; day <= 5; ++day) {
    testing::Insert(d, "tbl_zmsimple_entry", {{"ModID", model}, {"ModDay", day}, {"Soll", 8.0},
                                              {"RahmenVon", TimeValue(6, 0)}, {"RahmenBis", TimeValue(18, 0)}});
  }

  for (int i = 0; i < kEmployees; ++i) {
    const int group = i % 20;
    const std::int32_t mit =
        testing::Insert(d, "tbl_mit", {{"Nachname", "M" + std::to_string(i)}, {"UseEPlan", group == 1}});
    testing::Insert(d, "tbl_mit_bzeiten", {{"MitID", mit}, {"Eintritt", DateValue(1, 1, 2020)}});
    auto profile = [&](int art, std::int32_t id, int startWeek = 0, int day = 1) {
      testing::Insert(d, "tbl_mit_profile", {{"MitID", mit}, {"Profil_Art", art}, {"Profil_ID", id},
                                             {"Von", DateValue(day, 1, 2024)}, {"Startwoche", startWeek}});
    };
    Shift shift{6, 14};
    if (group == 0) {  // nights over midnight
      profile(kProfilArtWochenregel, w12);
      shift = {22, 30};
    } else if (group == 1) {  // deployment plan, the week rule by day
      profile(kProfilArtWochenregel, w10);
    } else if (group == 2) {  // exception of kind 0: the late week
      profile(kProfilArtWochenregel, w10);
      testing::Insert(d, "tbl_ausnahme", {{"MitID", mit}, {"Art", 0}, {"Von", DateValue(1, 7, 2024)},
                                          {"Bis", DateValue(31, 7, 2024)}, {"man_Art", 2}, {"man_Plan", w11}});
      shift = {14, 22};
    } else if (group <= 4) {
      profile(kProfilArtZeitmodell, model);
    } else if (group <= 7) {
      profile(kProfilArtTagesregel, early);
    } else if (group <= 10) {
      profile(kProfilArtSchichtplan, plan, 1);
    } else if (group <= 13) {  // two week links, the booking chooses
      profile(kProfilArtWochenregel, w10);
      profile(kProfilArtWochenregel, w11, 0, 2);
      shift = {14, 22};
    } else {
      profile(kProfilArtWochenregel, w10);
    }
    std::vector<tZeitbuchung_PZE> own;
    for (tObDate day = kFrom; day.Compare(kTo) != kDateLater; day.NextDay()) {
      const int weekday = day.GetDayOfWeek();
      if (weekday == 0 || weekday == 6) continue;
      if (group == 1) {
        testing::Insert(d, "tbl_einsatz", {{"MitID", mit}, {"Datum", DateValue(day.Day, day.Month, day.Year)},
                                           {"WocheID", w10}, {"Active1", true}, {"Von1", TimeValue(6, 0)},
                                           {"Bis1", TimeValue(14, 0)}, {"TolMinsActive", true},
                                           {"TolMinsStart", 15}, {"TolMinsFinish", 30}});
      }
      const int jitter = (i * 7 + day.Day * 3) % 11 - 5;
      tObDate goDay = day;
      if (shift.to >= 24) goDay.NextDay();
      for (const auto& [date, hour, kind] : {std::tuple{day, shift.from, kBuchungKommen},
                                             std::tuple{goDay, shift.to % 24, kBuchungGehen}}) {
        tZeitbuchung_PZE b;
        b.MitID = mit;
        b.Datum = date;
        b.Zeit.SetSecondsOfDay(hour * 3600 + jitter * 60 + (kind == kBuchungGehen ? 17 : 0));
        b.Art = kind;
        testing::InsertClockBooking(d, mit, date, b.Zeit, kind);
        own.push_back(b);
        ++f.bookingRows;
      }
    }
    std::sort(own.begin(), own.end(), [](const tZeitbuchung_PZE& a, const tZeitbuchung_PZE& b) {
      return a.Datum.GetDateTime() + a.Zeit.GetSeconds() / 86400.0 < b.Datum.GetDateTime() + b.Zeit.GetSeconds() / 86400.0;
    });
    f.bookings.push_back(std::move(own));
  }
  d.Commit();
  for (int i = 1; i <= kEmployees; ++i) {
    tMitarbeiter m;
    ReadMitarbeiter(m, i, &d);
    f.employees.push_back(m);
  }
}

Fixture* Get(db::Engine which, benchmark::State& state) {
  static Fixture* fixtures[2] = {nullptr, nullptr};
  Fixture*& f = fixtures[which == db::Engine::SQLite ? 0 : 1];
  if (f == nullptr) {
    const std::string name = "kalvex_bench_" + std::to_string(::getpid()) + "_days";
    if (!bench::FreshDatabase(which, name, state)) return nullptr;
    f = new Fixture;
    f->session = std::make_unique<db::Session>(bench::BenchParams(which));
    f->data = std::make_unique<db::Database>(*f->session, name);
    f->data->Open();
    db::SetThreadMainDatabase(f->data.get());
    DBConnected = true;
    Fill(*f->data, *f);
  }
  db::SetThreadMainDatabase(f->data.get());
  DBConnected = true;
  GlobalOptions.Opt_08 = true;
  return f;
}

// The rule steps of the run up to the day-rule preparation, in its order.
void RuleSteps(tErgebnis_PZE& r) {
  OpenAbwesenheitCache(r.Employee.RecNo, r.FirstSlotDate, r.LastSlotDate);
  OpenAusnahmeCache(r.Employee.RecNo, r.FirstSlotDate, r.LastSlotDate);
  ExceptionRules(r);
  DeploymentPlan(r);
  DutyRoster(r);
  ProfileRules(r);
  TimeModelDays(r);
  ExceptionAccountsOff(r);
  ExceptionFixedBalance(r);
  ExceptionDepartment(r);
  ExceptionCalendar(r);
  ExceptionSimulatedBookings(r, false);
  LoadBookings(r);
  ExceptionSimulatedBookings(r, true);
  JoinOverMidnight(r);
  ShiftStartWeek(r);
  ShiftWeekPerDay(r);
  WeekRulesFromLinks(r);
  DeploymentDayRules(r);
  DayRulesFromLinks(r);
  RegisterInternalWageTypes(r);
  PrepareDayRules(r);
  CloseAusnahmeCache();
  CloseAbwesenheitCache();
}

// Ours: per employee the result and the rule steps, the calculation
// caches open. Yardstick, in the same iterations: the tables' rows read raw
// (bench/support/raw_read.h), one statement per table for all employees.
void RuleStepsBench(benchmark::State& state, db::Engine which) {
  Fixture* f = Get(which, state);
  if (f == nullptr) return;
  bench::RawReader raw(which, "kalvex_bench_" + std::to_string(::getpid()) + "_days");
  std::int64_t ruled = 0;
  const auto ours = [&] {
    ruled = 0;
    OpenCalcCaches();
    for (const tMitarbeiter& m : f->employees) {
      tErgebnis_PZE r;
      r.Create(testing::Range(kFrom, kTo), m);
      RuleSteps(r);
      for (std::int32_t i = 1; i <= r.DayCount; ++i) ruled += r.Day(i).DayRuleNumber > 0 ? 1 : 0;
    }
    CloseCalcCaches();
  };
  const auto yardstick = [&] {
    std::size_t n = 0;
    for (const char* table : {"tbl_mit", "tbl_mit_zkto", "tbl_mit_bzeiten", "tbl_mit_profile", "tbl_ausnahme",
                              "tbl_einsatz", "tbl_zeit_pze", "tbl_abwesenheit", "tbl_tagprofil", "tbl_zeitprofil",
                              "tbl_zeitprof_entry", "tbl_pausprofil", "tbl_bewprofil", "tbl_wochprofil",
                              "tbl_schichtplan", "tbl_sp_woche", "tbl_zmsimple", "tbl_zmsimple_entry"}) {
      n += raw.Read(std::string("SELECT * FROM ") + table);
    }
    benchmark::DoNotOptimize(n);
  };
  bench::SideBySide(state, ours, yardstick, 1);
  // Days of the range with a day rule: 23 working days and the free ones
  // with a rule for each employee, so the run did find its rules.
  state.counters["ruled-days"] = static_cast<double>(ruled);
  state.counters["employee-days/s"] =
      benchmark::Counter(kEmployees * 31.0, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- in memory ----

void Sections(benchmark::State& state) {
  Fixture* f = Get(db::Engine::SQLite, state);
  if (f == nullptr) return;
  if (f->results.empty()) {
    for (const tMitarbeiter& m : f->employees) {
      auto r = std::make_unique<tErgebnis_PZE>();
      r->Create(testing::Range(kFrom, kTo), m);
      f->results.push_back(std::move(r));
    }
  }
  std::int64_t sections = 0;
  for (auto _ : state) {
    for (std::size_t e = 0; e < f->results.size(); ++e) {
      tErgebnis_PZE& r = *f->results[e];
      for (std::int32_t i = r.FirstIndex; i <= r.DayCount + 7; ++i) r.Day(i).Sections.Clear();
      const TDateTime from = r.From.GetDateTime();
      for (const tZeitbuchung_PZE& b : f->bookings[e]) {
        const std::int32_t index = 1 + static_cast<std::int32_t>(b.Datum.GetDateTime() - from);
        if (r.HasDay(index)) AddBookingToDay(r.Day(index), b, true);
      }
      JoinOverMidnight(r);
      for (std::int32_t i = 1; i <= r.DayCount; ++i) sections += r.Day(i).Sections.Count();
    }
  }
  benchmark::DoNotOptimize(sections);
  state.counters["employee-days/s"] =
      benchmark::Counter(kEmployees * 31.0, benchmark::Counter::kIsIterationInvariantRate);
}

// Pairs each come with the next go of the employee, over midnight too.
void SectionsYardstick(benchmark::State& state) {
  Fixture* f = Get(db::Engine::SQLite, state);
  if (f == nullptr) return;
  struct Interval {
    int day, from, to;
  };
  std::int64_t pairs = 0;
  std::vector<Interval> intervals;
  for (auto _ : state) {
    for (const auto& own : f->bookings) {
      intervals.clear();
      const TDateTime from = kFrom.GetDateTime();
      int openDay = -1, openAt = 0;
      for (const tZeitbuchung_PZE& b : own) {
        const int day = static_cast<int>(b.Datum.GetDateTime() - from);
        const int at = b.Zeit.GetSeconds();
        if (b.Art == kBuchungKommen) {
          openDay = day;
          openAt = at;
        } else if (openDay >= 0) {
          intervals.push_back({openDay, openAt, at + (day - openDay) * 86400});
          openDay = -1;
        }
      }
      pairs += static_cast<std::int64_t>(intervals.size());
    }
  }
  benchmark::DoNotOptimize(pairs);
  state.counters["employee-days/s"] =
      benchmark::Counter(kEmployees * 31.0, benchmark::Counter::kIsIterationInvariantRate);
}

void Register(db::Engine which) {
  const std::string n = db::EngineName(which);
  benchmark::RegisterBenchmark(("RuleSteps/" + n).c_str(), RuleStepsBench, which)
      ->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
}

}  // namespace
}  // namespace kalvex

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Sections", kalvex::Sections)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Sections_Yardstick", kalvex::SectionsYardstick)->Unit(benchmark::kMillisecond);
  kalvex::Register(kalvex::db::Engine::SQLite);
  kalvex::Register(kalvex::db::Engine::PostgreSQL);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
