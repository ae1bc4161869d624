// Speed of the boundary, planning, line and break steps of the attendance
// evaluation for 1 000 employees over 31 days (July 2024), in memory: four
// bookings on each working day with jitter, day rule R (section 08:00-16:30,
// frame 06:00-19:00, core 09:00-15:00, capping windows, a fixed break
// 12:00-12:30 from 6:00 and a duration break of 15 minutes from 9:00).
//
//   Steps: closing simulated sections through the day counters, in the
//     run's order, through the step tests' own lists (evaluation_steps.h).
//   Steps_Yardstick: the same days through the minimal chain: the minutes of
//     each section, one AddLine per section, one Relabel of the break window.
//
// Both restore the days' sections from a copy with the timing paused, on a
// pool of results built once (a result holds 1 431 week objects).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "common/base/global_state.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/ergebnis.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "model/master/mitarbeiter_table.h"
#include "platform/db/main_database.h"
#include "platform/db/session.h"
#include "tests/engine/attendance/attendance_test_db.h"
#include "tests/engine/attendance/evaluation_steps.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;

constexpr int kEmployees = 1000;
constexpr int kPool = 100;
constexpr int kDays = 31;
const tObDate kFrom = D(1, 7, 2024);
const tObDate kTo = D(31, 7, 2024);

// Rule R of the step tests with capping windows and a duration break.
tTagesregeln Rule() {
  tTagesregeln r = testing::RuleR();
  r.KappBeginn.Start = T(5, 0);
  r.KappBeginn.End = T(7, 0);
  r.KappEnde.Start = T(17, 0);
  r.KappEnde.End = T(20, 0);
  r.Pausen[2].Kind.Defined = true;
  r.Pausen[2].Abschnitt = testing::Duration(T(0, 15), T(0, 0));
  r.Pausen[2].Schwelle = T(9, 0);
  return r;
}

struct Fixture {
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::Database> data;
  std::vector<std::unique_ptr<tErgebnis_PZE>> pool;
  std::vector<std::vector<TZeitAbschnittListe>> sections;  // per employee, days 1..31
};

Fixture* Get(benchmark::State& state) {
  static Fixture* f = nullptr;
  if (f == nullptr) {
    const std::string name = "kalvex_bench_" + std::to_string(::getpid()) + "_steps";
    if (!bench::FreshDatabase(db::Engine::SQLite, name, state)) return nullptr;
    f = new Fixture;
    f->session = std::make_unique<db::Session>(bench::BenchParams(db::Engine::SQLite));
    f->data = std::make_unique<db::Database>(*f->session, name);
    f->data->Open();
    db::SetThreadMainDatabase(f->data.get());
    DBConnected = true;
    testing::CreateAttendanceTables(*f->data);
    const std::int32_t mit = testing::Insert(*f->data, "tbl_mit", {{"Nachname", "M"}});
    testing::Insert(*f->data, "tbl_mit_bzeiten", {{"MitID", mit}, {"Eintritt", testing::DateValue(1, 1, 2020)}});
    tMitarbeiter m;
    ReadMitarbeiter(m, mit);
    for (int p = 0; p < kPool; ++p) {
      auto r = std::make_unique<tErgebnis_PZE>();
      r->Create(testing::Range(kFrom, kTo), m);
      RegisterInternalWageTypes(*r);
      r->DayRules.InsertRecord(std::make_unique<tTagesregeln>(Rule()));
      for (std::int32_t i = r->FirstIndex; i <= r->DayCount + 7; ++i) r->Day(i).DayRuleNumber = testing::kRuleR;
      f->pool.push_back(std::move(r));
    }
    tErgebnis_Tag& scratch = f->pool[0]->Day(1);
    f->sections.resize(kEmployees);
    for (int e = 0; e < kEmployees; ++e) {
      for (int d = 1; d <= kDays; ++d) {
        scratch.Sections.Clear();
        const tErgebnis_Tag& day = f->pool[0]->Day(d);
        if (day.Weekday != 0 && day.Weekday != 6) {
          const int jitter = (e * 7 + d * 13) % 21 - 10;  // minutes, -10..10
          const int times[4] = {7 * 60 + 55, 12 * 60 + 5, 12 * 60 + 35, 16 * 60 + 35};
          for (int k = 0; k < 4; ++k) {
            tZeitbuchung_PZE b;
            b.Datum = day.Date;
            b.Zeit.SetMinutesOfDay(times[k] + jitter * (k % 2 == 0 ? 1 : -1));
            b.Art = k % 2 == 0 ? kBuchungKommen : kBuchungGehen;
            AddBookingToDay(scratch, b, true);
          }
        }
        f->sections[static_cast<std::size_t>(e)].push_back(scratch.Sections);
      }
    }
    scratch.Sections.Clear();
  }
  db::SetThreadMainDatabase(f->data.get());
  DBConnected = true;
  return f;
}

// Restores the days of employee e into the result, timing paused.
void Restore(tErgebnis_PZE& r, const std::vector<TZeitAbschnittListe>& days) {
  for (std::int32_t i = r.FirstIndex; i <= r.DayCount + 7; ++i) {
    tErgebnis_Tag& day = r.Day(i);
    day.Sections = i >= 1 && i <= kDays ? days[static_cast<std::size_t>(i - 1)] : TZeitAbschnittListe{};
    day.Lines.Clear();
  }
}

template <class Work>
void RunRounds(benchmark::State& state, Fixture& f, Work work) {
  for (auto _ : state) {
    for (int first = 0; first < kEmployees; first += kPool) {
      state.PauseTiming();
      for (int p = 0; p < kPool; ++p) Restore(*f.pool[static_cast<std::size_t>(p)], f.sections[first + p]);
      state.ResumeTiming();
      for (auto& r : f.pool) work(*r);
    }
  }
  state.counters["employee-days/s"] =
      benchmark::Counter(kEmployees * static_cast<double>(kDays), benchmark::Counter::kIsIterationInvariantRate);
}

void Steps(benchmark::State& state) {
  Fixture* f = Get(state);
  if (f == nullptr) return;
  std::int64_t net = 0;
  RunRounds(state, *f, [&](tErgebnis_PZE& r) {
    testing::RunBoundarySteps(r);
    testing::RunLineSteps(r);
    net += r.Day(1).BreakMinutes;
  });
  benchmark::DoNotOptimize(net);
}

void StepsYardstick(benchmark::State& state) {
  Fixture* f = Get(state);
  if (f == nullptr) return;
  tLohnart attendance;
  attendance.Nummer = kLA_Anwesenheit;
  tLohnart profileBreak;
  profileBreak.Nummer = kLA_PauseProfil;
  tObTimeRange breakWindow;
  breakWindow.Start = T(12, 0);
  breakWindow.End = T(12, 30);
  std::int64_t net = 0;
  RunRounds(state, *f, [&](tErgebnis_PZE& r) {
    for (std::int32_t i = r.FirstIndex; i <= r.LastIndex; ++i) {
      tErgebnis_Tag& day = r.Day(i);
      for (TZeitAbschnitt& s : day.Sections) {
        if (!s.Start.IsSet || !s.End.IsSet) continue;
        tObTimeRange range;
        range.Start = s.Start.Time;
        range.End = s.End.Time;
        range.CalcDurationMin();
        s.Minutes = range.DurationMin;
        AddLine(day.Lines, i, day.Date, range, 0, attendance);
      }
      net += Relabel(day.Lines, breakWindow, attendance, 1.0, 0, 0, profileBreak);
    }
  });
  benchmark::DoNotOptimize(net);
}

}  // namespace
}  // namespace kalvex

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Steps", kalvex::Steps)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Steps_Yardstick", kalvex::StepsYardstick)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
