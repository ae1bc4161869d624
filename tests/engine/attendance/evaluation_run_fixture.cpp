/*
 * Writes rule, booking, holiday and absence rows into the test database and runs the evaluation
 * over them. A test inserts its rows first and calls Run last, since the run works from what the
 * tables hold by then. Shift builds on Book, while Section and FixedBreak only build column sets
 * that FullDayRule stores. Two process-wide flags outlive a test, so the teardown resets them.
 */
#include "tests/engine/attendance/evaluation_run_fixture.h"

#include "common/base/global_state.h"
#include "engine/attendance/evaluation_run.h"
#include "model/bookings/zeitbuchung.h"

namespace kalvex::testing {

void EvaluationRunTest::TearDown() {
  // Without this reset, an abort requested by one test would stop the runs of the next.
  CalcAbortRequested = false;
  ShowErrorDialogs = false;
  AttendanceDbTest::TearDown();
}

std::unique_ptr<tErgebnis_PZE> EvaluationRunTest::Run(const tMitarbeiter& m, const tObDate& from, const tObDate& to,
                                                      const RunFlags& f) {
  // Starts null, so no call sees an earlier result; if the run throws, the partial result is lost
  // with this local.
  std::unique_ptr<tErgebnis_PZE> result;
  // The flags go in by position and are all bool, so a swapped pair would still compile.
  CalcErgebnisPZE(m, Range(from, to), f.FehlVerrechnen, f.MitTagesLA, f.MitAbschluss, f.AbschlussAlsLA, f.Reserve,
                  f.OffenBisJetzt, f.NurTageszaehlung, result);
  return result;
}

std::int32_t EvaluationRunTest::FullDayRule(std::int32_t nummer, const Columns& zeitprofil,
                                            const std::vector<Columns>& sections, const std::vector<Columns>& breaks,
                                            const Columns& bewprofil, const std::vector<Columns>& values) {
  return InsertDayRule(Data(), nummer, zeitprofil, sections, breaks, bewprofil, values);
}

Columns EvaluationRunTest::Section(const tObTime& from, const tObTime& to) {
  return {{"Typ", 1}, {"Normal", true}, {"Von", TimeValue(from.Hour, from.Minute)}, {"Bis", TimeValue(to.Hour, to.Minute)}};
}

Columns EvaluationRunTest::FixedBreak(const tObTime& from, const tObTime& to) {
  return {{"pTyp", 1},
          {"zTyp", 1},
          {"Normal", true},
          {"Feiertags", true},
          {"Von", TimeValue(from.Hour, from.Minute)},
          {"Bis", TimeValue(to.Hour, to.Minute)}};
}

void EvaluationRunTest::Book(std::int32_t mit, const tObDate& date, const tObTime& time, std::uint8_t kind) {
  InsertClockBooking(Data(), mit, date, time, kind);
}

void EvaluationRunTest::Shift(std::int32_t mit, const tObDate& date, const tObTime& come, const tObTime& go) {
  Book(mit, date, come, kBuchungKommen);
  tObDate goDate = date;
  // Equal times also roll over: 22:00 to 06:00 and 08:00 to 08:00 both end on the next day.
  if (go.GetSeconds() <= come.GetSeconds()) goDate.NextDay();
  Book(mit, goDate, go, kBuchungGehen);
}

void EvaluationRunTest::Holiday(std::int32_t calendar, const tObDate& day, std::int32_t level) {
  Insert("tbl_bkal_entry", {{"KalID", calendar},
                            {"Art", 0},
                            {"Stufe", level},
                            {"Bezeichnung", "Feiertag"},
                            {"Von", DateTimeValue(day.Day, day.Month, day.Year)},
                            {"Bis", DateTimeValue(day.Day, day.Month, day.Year, 23, 59)}});
}

// Takes the RecNo of the reason row, not its Nummer. Tage is 1.0 whatever the length of the range.
void EvaluationRunTest::Absence(std::int32_t mit, std::int32_t reasonRecNo, const tObDate& from, const tObDate& to) {
  Insert("tbl_abwesenheit", {{"MitID", mit},
                             {"Von", DateValue(from.Day, from.Month, from.Year)},
                             {"Bis", DateValue(to.Day, to.Month, to.Year)},
                             {"Art", reasonRecNo},
                             {"Tage", 1.0}});
}

}  // namespace kalvex::testing
