// Speed of the calendar, target, overtime, weekly and value-line steps of
// the attendance evaluation, in memory: 1 000 employees over July 2024
// (31 days, slots from the week before to six days after). Each working day
// has attendance 07:30-12:00 and 12:30-16:40 (40 minutes of overtime), one
// employee in ten works a night 20:00-04:00 instead; the calendar (a
// holiday on 15.7.) and the absences (a vacation day on 10.7. for one
// employee in five) are filled in first, as the earlier steps leave them.
// The day rule has one section 08:00-16:30, a night slot 22:00-06:00 and an
// amount slot from 8:00 of attendance; the week rule has weekly levels.
//
//   Steps: every step of these files but the four that read tables (early
//     absence numbers, calendar, absences, sickness), in the run's order.
//   Steps_Yardstick: the minimal chain on the same days: a target line,
//     the overtime found by TimeAtAttendance and copied by CopyOverlap, and
//     the night window copied by CopyOverlap.
// Both reset the days the same way before each employee.
//
//   Readers/<engine>: the four steps that read tables (early absence
//     numbers with Opt_49 and Opt_50, calendar, absences, sickness) for the
//     1 000 employees with the absence cache opened per employee, as the run
//     opens it, and the calendar copy and reason cache open around all; beside the raw read of their rows (absences, reasons,
//     calendar entries), one query per table. PostgreSQL needs the test
//     cluster (bench/support/bench_db.h).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_db.h"
#include "bench/support/raw_read.h"
#include "bench/support/side_by_side.h"
#include "common/base/global_state.h"
#include "model/settings/global_options.h"
#include "engine/attendance/calendar_absences.h"
#include "engine/attendance/continued_pay.h"
#include "engine/attendance/ergebnis.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/overtime.h"
#include "engine/attendance/overtime_lines.h"
#include "engine/attendance/target_time.h"
#include "engine/attendance/value_lines.h"
#include "engine/attendance/weekly_targets.h"
#include "model/bookings/fehlgrund_io.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/kalender_io.h"
#include "model/bookings/abwesenheit_io.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/engine/attendance/attendance_test_db.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;

constexpr int kEmployees = 1000;

struct Fixture {
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::Database> data;
  std::vector<std::unique_ptr<tErgebnis_PZE>> results;
};

tTagesregeln Rule(std::int32_t nummer, bool working) {
  tTagesregeln rule;
  rule.SetDefaults();
  rule.Nummer = nummer;
  if (!working) return rule;
  rule.Abschnitte[1].Kind.SetAll(true, true, false, false);
  rule.Abschnitte[1].Range.Start = T(8, 0);
  rule.Abschnitte[1].Range.End = T(16, 30);
  rule.Werte[1].Kind.SetAll(true, true, false, false);
  rule.Werte[1].Range.Start = T(22, 0);
  rule.Werte[1].Range.End = T(6, 0);
  rule.Werte[1].Lohnart = "N";
  rule.Werte[2].Kind.SetAll(false, true, false, false);
  rule.Werte[2].Range.Start = T(8, 0);
  rule.Werte[2].Lohnart = "M";
  return rule;
}

void AddAttendance(tErgebnis_PZE& r, tErgebnis_Tag& day, const tObTime& from, const tObTime& to) {
  tObTimeRange range;
  range.Start = from;
  range.End = to;
  AddLine(day.Lines, day.Index, day.Date, range, 0, *r.WageTypes.Lend(kLA_Anwesenheit));
}

// The days as the earlier steps leave them.
void Reset(tErgebnis_PZE& r, int employee) {
  const bool night = employee % 10 == 0;
  for (std::int32_t i = r.FirstIndex; i <= r.LastIndex; ++i) {
    tErgebnis_Tag& day = r.Day(i);
    const bool working = day.Weekday >= 1 && day.Weekday <= 5;
    day.Lines.Clear();
    day.Target = day.ProfileTarget = day.NetTime = day.CreditedMinutes = day.Balance = day.DayOvertime = 0;
    day.SickPay = day.VacationPay = day.HolidayPay = day.ExtraNet = 0;
    day.RollDay = day.WorkingDay = day.Weekend = day.HalfDay = day.TargetHalved = day.TargetReduced = false;
    day.RuleKind = kRuleWeekRule;
    day.RuleNumber = 1;
    day.DayRuleNumber = working ? 1 : 2;
    day.PlannedMinutes = working ? 510 : 0;
    day.PlannedBreaks = working ? 30 : 0;
    day.CalendarKind = day.Date == D(15, 7, 2024) ? 1 : -1;
    day.ReasonNumber = employee % 5 == 0 && day.Date == D(10, 7, 2024) ? 1 : -1;
    day.ReasonNumber2 = -1;
    if (!working || day.CalendarKind != -1 || day.ReasonNumber > 0) {
      day.GrossMinutes = 0;
      continue;
    }
    if (night) {
      AddAttendance(r, day, T(20, 0), T(28, 0));
    } else {
      AddAttendance(r, day, T(7, 30), T(12, 0));
      AddAttendance(r, day, T(12, 30), T(16, 40));
    }
    day.GrossMinutes = night ? 480 : 550;
  }
  r.TargetTotal = r.ProfileTargetTotal = r.AttendanceTotal = r.WorkingDayCount = 0;
  r.OvertimeTotal = r.OvertimeLinesTotal = r.UnplacedRestDays = 0;
  r.SickPayTotal = r.VacationPayTotal = r.HolidayPayTotal = r.UnpaidTotal = 0;
}

void Steps(tErgebnis_PZE& r) {
  WeekendMarks(r);
  RestDays(r);
  TargetTime(r);
  CountWorkingDays(r);
  AttendanceAndCredits(r);
  BonusToAccount(r);
  ContinuedPayWageTypes(r);
  OvertimeAndUndertime(r);
  AutoCreditOutOfOvertime(r);
  RoundOvertime(r);
  ValueLines(r);
  WeeklyOvertimeLevels(r);
  WeeklyAttendanceTarget(r);
  PeriodTargets(r);
  FixedTarget(r);
  MonthlyDifference(r);
  RoundOvertimeLines(r);
  AssignedOutOfUnassigned(r);
  ValueLinesWhenFull(r);
  NightMinutesOfDay(r);
}

void Yardstick(tErgebnis_PZE& r) {
  const tLohnart& attendance = *r.WageTypes.Lend(kLA_Anwesenheit);
  const tLohnart& target = *r.WageTypes.Lend(kLA_Sollzeit);
  const tLohnart& overtime = *r.WageTypes.Lend(kLA_MehrarbeitZugeordnet);
  const tLohnart& night = *r.WageTypes.Lend("N");
  tObTimeRange targetRange, nightRange, rest;
  targetRange.Start = T(8, 0);
  targetRange.End = T(16, 0);
  nightRange.Start = T(22, 0);
  nightRange.End = T(6, 0);
  for (std::int32_t i = r.FirstIndex; i <= r.LastIndex; ++i) {
    tErgebnis_Tag& day = r.Day(i);
    if (day.PlannedMinutes == 0) continue;
    AddLine(day.Lines, i, day.Date, targetRange, 0, target);
    tObTime at;
    if (TimeAtAttendance(day.Lines, 480, at)) {
      rest.Start = at;
      rest.End.SetSeconds(2 * 86400);
      CopyOverlap(day.Lines, rest, attendance, 1.0, 100, 0, overtime);
    }
    CopyOverlap(day.Lines, nightRange, attendance, 1.0, 100, 0, night);
  }
}

void Fill(db::Database& d, Fixture& f) {
  testing::CreateAttendanceTables(d);
  const std::int32_t mit = testing::Insert(d, "tbl_mit", {{"Nachname", "M"}, {"DefCalendar", 1}});
  testing::Insert(d, "tbl_mit_bzeiten", {{"MitID", mit}, {"Eintritt", testing::DateValue(1, 1, 2020)}});
  testing::Insert(d, "tbl_lohnart", {{"Nummer", "N"}, {"Bezeichnung", "Nacht"}, {"Nachtstunden", true}});
  testing::Insert(d, "tbl_lohnart", {{"Nummer", "M"}, {"Bezeichnung", "Mehr"}, {"Ueberstunden", true}});
  testing::Insert(d, "tbl_lohnart", {{"Nummer", "L1"}, {"Bezeichnung", "Stufe 1"}});
  testing::Insert(d, "tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0}, {"Lfz", true}});
  OpenFehlgrundCache();
  tMitarbeiter m;
  ReadMitarbeiter(m, mit, &d);
  for (int e = 0; e < kEmployees; ++e) {
    auto r = std::make_unique<tErgebnis_PZE>();
    r->Create(testing::Range(D(1, 7, 2024), D(31, 7, 2024)), m);
    RegisterInternalWageTypes(*r);
    r->DayRules.InsertRecord(std::make_unique<tTagesregeln>(Rule(1, true)));
    r->DayRules.InsertRecord(std::make_unique<tTagesregeln>(Rule(2, false)));
    auto week = std::make_unique<tWochenregeln>();
    week->Nummer = 1;
    week->ArbTage = 5;
    week->Wochenende[0].Kind = 2;
    week->Wochenende[0].Day = 0;
    week->UseWochUeb = true;
    week->UebStdStufen[1].LA = "L1";
    week->UebStdStufen[1].Lim = 2400;
    r->WeekRules.InsertRecord(std::move(week));
    for (const char* wt : {"N", "M", "L1"}) r->WageTypes.Lend(wt);
    f.results.push_back(std::move(r));
  }
}

Fixture* Get(benchmark::State& state) {
  static Fixture* f = nullptr;
  if (f == nullptr) {
    const std::string name = "kalvex_bench_" + std::to_string(::getpid()) + "_eval";
    if (!bench::FreshDatabase(db::Engine::SQLite, name, state)) return nullptr;
    f = new Fixture;
    f->session = std::make_unique<db::Session>(bench::BenchParams(db::Engine::SQLite));
    f->data = std::make_unique<db::Database>(*f->session, name);
    f->data->Open();
    db::SetThreadMainDatabase(f->data.get());
    DBConnected = true;
    Fill(*f->data, *f);
  }
  db::SetThreadMainDatabase(f->data.get());
  DBConnected = true;
  return f;
}

void StepsBench(benchmark::State& state) {
  Fixture* f = Get(state);
  if (f == nullptr) return;
  for (auto _ : state) {
    for (int e = 0; e < kEmployees; ++e) {
      Reset(*f->results[e], e);
      Steps(*f->results[e]);
    }
  }
  state.counters["employee-days/s"] =
      benchmark::Counter(kEmployees * 31.0, benchmark::Counter::kIsIterationInvariantRate);
}

void StepsYardstick(benchmark::State& state) {
  Fixture* f = Get(state);
  if (f == nullptr) return;
  for (auto _ : state) {
    for (int e = 0; e < kEmployees; ++e) {
      Reset(*f->results[e], e);
      Yardstick(*f->results[e]);
    }
  }
  state.counters["employee-days/s"] =
      benchmark::Counter(kEmployees * 31.0, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- the readers ----

struct ReaderFixture {
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::Database> data;
  std::vector<std::unique_ptr<tErgebnis_PZE>> results;
};

void FillReaders(db::Database& d, ReaderFixture& f) {
  testing::CreateAttendanceTables(d);
  d.StartTransaction();
  const std::int32_t vacation =
      testing::Insert(d, "tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0}});
  const std::int32_t sickness =
      testing::Insert(d, "tbl_stamm_fehlgr", {{"Nummer", 2}, {"Bezeichnung", "Krank"}, {"Art", 1}});
  testing::Insert(d, "tbl_bkal_entry", {{"KalID", 1}, {"Art", 0}, {"Bezeichnung", "Feiertag"}, {"Stufe", 1},
                                        {"Von", testing::DateTimeValue(15, 7, 2024)},
                                        {"Bis", testing::DateTimeValue(15, 7, 2024, 23, 59)}});
  std::vector<std::int32_t> ids;
  for (int e = 0; e < kEmployees; ++e) {
    const std::int32_t mit =
        testing::Insert(d, "tbl_mit", {{"Nachname", "M" + std::to_string(e)}, {"DefCalendar", 1}});
    testing::Insert(d, "tbl_mit_bzeiten", {{"MitID", mit}, {"Eintritt", testing::DateValue(1, 1, 2020)}});
    if (e % 5 == 0) {
      testing::Insert(d, "tbl_abwesenheit", {{"MitID", mit}, {"Von", testing::DateValue(10, 7, 2024)},
                                             {"Bis", testing::DateValue(10, 7, 2024)}, {"Art", vacation},
                                             {"Tage", 1.0}});
    }
    if (e % 10 == 3) {
      testing::Insert(d, "tbl_abwesenheit", {{"MitID", mit}, {"Von", testing::DateValue(22, 7, 2024)},
                                             {"Bis", testing::DateValue(23, 7, 2024)}, {"Art", sickness},
                                             {"Tage", 2.0}});
    }
    ids.push_back(mit);
  }
  d.Commit();
  for (std::int32_t mit : ids) {
    tMitarbeiter m;
    ReadMitarbeiter(m, mit, &d);
    auto r = std::make_unique<tErgebnis_PZE>();
    r->Create(testing::Range(D(1, 7, 2024), D(31, 7, 2024)), m);
    for (std::int32_t i = r->FirstIndex; i <= r->LastIndex; ++i) r->Day(i).PlannedMinutes = 480;
    f.results.push_back(std::move(r));
  }
}

ReaderFixture* GetReaders(db::Engine which, benchmark::State& state) {
  static ReaderFixture* fixtures[2] = {nullptr, nullptr};
  ReaderFixture*& f = fixtures[which == db::Engine::SQLite ? 0 : 1];
  if (f == nullptr) {
    const std::string name = "kalvex_bench_" + std::to_string(::getpid()) + "_evalread";
    if (!bench::FreshDatabase(which, name, state)) return nullptr;
    f = new ReaderFixture;
    f->session = std::make_unique<db::Session>(bench::BenchParams(which));
    f->data = std::make_unique<db::Database>(*f->session, name);
    f->data->Open();
    db::SetThreadMainDatabase(f->data.get());
    DBConnected = true;
    FillReaders(*f->data, *f);
  }
  db::SetThreadMainDatabase(f->data.get());
  DBConnected = true;
  return f;
}

// Ours: the four table-reading steps per employee. Yardstick, in the same
// iterations: the three tables' rows read raw (bench/support/raw_read.h).
void ReadersBench(benchmark::State& state, db::Engine which) {
  ReaderFixture* f = GetReaders(which, state);
  if (f == nullptr) return;
  bench::RawReader raw(which, "kalvex_bench_" + std::to_string(::getpid()) + "_evalread");
  GlobalOptions.Opt_49 = GlobalOptions.Opt_50 = true;
  // Opened around the whole recalculation, as the production-order
  // evaluation opens them.
  OpenKalenderCache();
  OpenFehlgrundCache();
  const auto ours = [&] {
    for (auto& r : f->results) {
      OpenAbwesenheitCache(r->Employee.RecNo, r->FirstSlotDate, r->LastSlotDate);
      EarlyAbsenceNumbers(*r);
      BusinessCalendar(*r);
      DayAbsences(*r);
      DaySickness(*r);
      CloseAbwesenheitCache();
    }
  };
  const auto yardstick = [&] {
    std::size_t n = 0;
    for (const char* table : {"tbl_abwesenheit", "tbl_stamm_fehlgr", "tbl_bkal_entry"}) {
      n += raw.Read(std::string("SELECT * FROM ") + table);
    }
    benchmark::DoNotOptimize(n);
  };
  bench::SideBySide(state, ours, yardstick);
  CloseFehlgrundCache();
  CloseKalenderCache();
  GlobalOptions.Opt_49 = GlobalOptions.Opt_50 = false;
  state.counters["employee-days/s"] =
      benchmark::Counter(kEmployees * 31.0, benchmark::Counter::kIsIterationInvariantRate);
}

void RegisterReaders(db::Engine which) {
  const std::string n = db::EngineName(which);
  benchmark::RegisterBenchmark(("Readers/" + n).c_str(), ReadersBench, which)
      ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
}

}  // namespace
}  // namespace kalvex

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Steps", kalvex::StepsBench)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Steps_Yardstick", kalvex::StepsYardstick)->Unit(benchmark::kMillisecond);
  kalvex::RegisterReaders(kalvex::db::Engine::SQLite);
  kalvex::RegisterReaders(kalvex::db::Engine::PostgreSQL);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
