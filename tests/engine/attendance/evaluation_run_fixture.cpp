#include "tests/engine/attendance/evaluation_run_fixture.h"

#include "common/base/global_state.h"
#include "engine/attendance/evaluation_run.h"
#include "model/bookings/zeitbuchung.h"

namespace kalvex::testing {

void EvaluationRunTest::TearDown() {
  CalcAbortRequested = false;
  ShowErrorDialogs = false;
  AttendanceDbTest::TearDown();
}

std::unique_ptr<tErgebnis_PZE> EvaluationRunTest::Run(const tMitarbeiter& m, const tObDate& from, const tObDate& to,
                                                      const RunFlags& f) {
  std::unique_ptr<tErgebnis_PZE> result;
  CalcErgebnisPZE(m, Range(from, to), f.FehlVerrechnen, f.MitTagesLA, f.MitAbschluss, f.AbschlussAlsLA, f.Reserve,
                  f.OffenBisJetzt, f.NurTageszaehlung, result);
  return result;
}

std::int32_t EvaluationRunTest::FullDayRule(std::int32_t nummer, const Columns& zeitprofil,
                                            const std::vector<Columns>& sections, const std::vector<Columns>& breaks,
                                            const Columns& bewprofil, const std::vector<Columns>& values) {
  const std::string n = std::to_string(nummer);
  Columns z = zeitprofil;
  z.emplace_back("Nummer", "Z" + n);
  const std::int32_t zID = Insert("tbl_zeitprofil", z);
  for (Columns e : sections) {
    e.emplace_back("ProfID", zID);
    Insert("tbl_zeitprof_entry", e);
  }
  const std::int32_t pID = Insert("tbl_pausprofil", {{"Nummer", "P" + n}});
  for (Columns e : breaks) {
    e.emplace_back("ProfID", pID);
    Insert("tbl_pausprof_entry", e);
  }
  Columns b = bewprofil;
  b.emplace_back("Nummer", "B" + n);
  const std::int32_t bID = Insert("tbl_bewprofil", b);
  for (Columns e : values) {
    e.emplace_back("ProfID", bID);
    Insert("tbl_bewprof_entry", e);
  }
  return Insert("tbl_tagprofil",
                {{"Nummer", nummer}, {"Bezeichnung", "Tag " + n}, {"ZProfID", zID}, {"PProfID", pID}, {"BProfID", bID}});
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

void EvaluationRunTest::Profile(std::int32_t mit, std::int32_t art, std::int32_t recNo, const tObDate& von,
                                Columns more) {
  more.insert(more.end(), {{"MitID", mit},
                           {"Profil_Art", art},
                           {"Profil_ID", recNo},
                           {"Von", DateValue(von.Day, von.Month, von.Year)}});
  Insert("tbl_mit_profile", more);
}

void EvaluationRunTest::Book(std::int32_t mit, const tObDate& date, const tObTime& time, std::uint8_t kind) {
  Insert("tbl_zeit_pze", {{"MitID", mit},
                          {"Datum", DateValue(date.Day, date.Month, date.Year)},
                          {"Zeit", TimeValue(time.Hour, time.Minute)},
                          {"Art", static_cast<std::int32_t>(kind)}});
}

void EvaluationRunTest::Shift(std::int32_t mit, const tObDate& date, const tObTime& come, const tObTime& go) {
  Book(mit, date, come, kBuchungKommen);
  tObDate goDate = date;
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

void EvaluationRunTest::Absence(std::int32_t mit, std::int32_t reasonRecNo, const tObDate& from, const tObDate& to) {
  Insert("tbl_abwesenheit", {{"MitID", mit},
                             {"Von", DateValue(from.Day, from.Month, from.Year)},
                             {"Bis", DateValue(to.Day, to.Month, to.Year)},
                             {"Art", reasonRecNo},
                             {"Tage", 1.0}});
}

std::int32_t EvaluationRunTest::WageType(const std::string& nummer, Columns more) {
  more.insert(more.end(), {{"Nummer", nummer}, {"Bezeichnung", "LA " + nummer}});
  return Insert("tbl_lohnart", more);
}

std::int32_t EvaluationRunTest::Minutes(const tErgebnis_Tag& day, const std::string& wageType) {
  std::int32_t sum = 0;
  for (const tBewertungsEintrag& line : day.Lines) {
    if (line.WageType == wageType) sum += line.Range.DurationMin;
  }
  return sum;
}

}  // namespace kalvex::testing
