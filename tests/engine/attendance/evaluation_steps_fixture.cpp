/*
 * Turns sections and lines into short strings that tests can compare, and prepares the results
 * those tests run on. Result creates the employee and a fresh result, UseRule gives its slots a
 * day rule, and Book adds bookings before the steps run. LeaveReason writes to the database and
 * the global settings rather than to one result.
 */
#include "tests/engine/attendance/evaluation_steps_fixture.h"

#include <cstdio>

#include "model/settings/global_settings.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "model/lookups/gehtgrund_io.h"
#include "model/master/mitarbeiter_table.h"

namespace kalvex::testing {

namespace {

std::string Clock(const tObTime& t, std::int32_t offset) {
  char buffer[16];
  // Just the sign of the offset is shown, so one day and two days ahead both print as "+".
  std::snprintf(buffer, sizeof buffer, "%02d:%02d%s", t.Hour, t.Minute, offset > 0 ? "+" : (offset < 0 ? "-" : ""));
  return buffer;
}

std::string Boundary(const TZeitAbschnittElement& e) { return e.IsSet ? Clock(e.Time, e.DayOffset) : "--"; }

}  // namespace

std::vector<std::string> ShowSections(const TZeitAbschnittListe& sections) {
  std::vector<std::string> out;
  for (const TZeitAbschnitt& s : sections) out.push_back(Boundary(s.Start) + "-" + Boundary(s.End));
  return out;
}

std::vector<std::string> ShowLines(const tBewertungsListe& lines) {
  std::vector<std::string> out;
  for (const tBewertungsEintrag& l : lines) {
    if (l.Range.DurationSec == 0) continue;  // emptied in place by a cut
    out.push_back(l.WageType.Str() + " " + Clock(l.Range.Start, l.StartNextDay ? 1 : 0) + "-" +
                  Clock(l.Range.End, l.EndNextDay ? 1 : 0) + " " + std::to_string(l.Range.DurationMin));
  }
  return out;
}

std::int32_t NetMinutes(const tBewertungsListe& lines) {
  tLohnart attendance;
  attendance.Nummer = kLA_Anwesenheit;
  return SumMinutes(lines, attendance);
}

std::unique_ptr<tErgebnis_PZE> EvaluationStepsTest::Result(Columns employee, const tObDate& from,
                                                           const tObDate& to) {
  const tMitarbeiter m = Employee(D(1, 1, 2020), tObDate{}, std::move(employee));
  auto r = std::make_unique<tErgebnis_PZE>();
  r->Create(Range(from, to), m);
  RegisterInternalWageTypes(*r);
  return r;
}

void EvaluationStepsTest::UseRule(tErgebnis_PZE& result, const tTagesregeln& rule) {
  // The list takes ownership of its record, hence the copy: later changes to the caller's rule do
  // not reach the result.
  result.DayRules.InsertRecord(std::make_unique<tTagesregeln>(rule));
  // The slots run past the evaluated days: for a one-day result the last index is 1 + 7 = 8.
  for (std::int32_t i = result.FirstIndex; i <= result.DayCount + 7; ++i) result.Day(i).DayRuleNumber = rule.Nummer;
}

void EvaluationStepsTest::Book(tErgebnis_PZE& result, std::int32_t index, const tObTime& time, std::uint8_t kind,
                               std::uint8_t origin) {
  tZeitbuchung_PZE b;
  b.MitID = result.Employee.RecNo;
  // The date comes from the slot, so the booking and the index cannot disagree.
  b.Datum = result.Day(index).Date;
  b.Zeit = time;
  b.Art = kind;
  b.Herkunft = origin;
  AddBookingToDay(result.Day(index), b, true);
}

std::int32_t EvaluationStepsTest::LeaveReason(std::int32_t nummer, Columns columns) {
  columns.emplace_back("Nummer", nummer);
  columns.emplace_back("Bezeichnung", "Grund " + std::to_string(nummer));
  const std::int32_t recNo = Insert("tbl_stamm_gehtgr", columns);
  // The row is read by recNo but kept under nummer, which must therefore be a valid index of
  // Gehtgruende.
  ReadGehtgrund(GlobalSettings.Gehtgruende[static_cast<std::size_t>(nummer)], recNo);
  return recNo;
}

}  // namespace kalvex::testing
