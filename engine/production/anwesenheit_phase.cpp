// "MA-PZE Berechnung": each employee's valued attendance ("99999000" lines)
// of the evaluated days as attendance slices, with the surcharges of the
// day's value lines raised into their factors.
#include <algorithm>
#include <exception>
#include <memory>

#include "common/rules/lohnart.h"
#include "model/settings/settings_bde.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/message_queue.h"
#include "engine/production/attendance_source.h"
#include "engine/production/run_phases.h"
#include "model/master/mitarbeiter_table.h"
#include "platform/db/db_error.h"
#include "platform/log_throttle.h"

namespace kalvex {

namespace {

// A number of the evaluation's own wage types: longer than seven
// characters and beginning with "99999".
bool IsInternalNumber(std::string_view nummer) { return nummer.size() > 7 && nummer.substr(0, 5) == "99999"; }

TDateTime LineStart(const tErgebnis_Tag& day, const tBewertungsEintrag& line, bool withNextDay) {
  return day.Date.GetDateTime() + line.Range.Start.GetDateTime() + (withNextDay && line.StartNextDay ? 1 : 0);
}
TDateTime LineEnd(const tErgebnis_Tag& day, const tBewertungsEintrag& line, bool withNextDay) {
  return day.Date.GetDateTime() + line.Range.End.GetDateTime() + (withNextDay && line.EndNextDay ? 1 : 0);
}

void SlicesOfDay(tErgebnis_BDE& run, std::int32_t mitID, tErgebnis_PZE& result, const tErgebnis_Tag& day) {
  const tMitarbeiter& m = run.Mitarbeiter;
  // The end of the day's valued attendance, which open order slices of the
  // day are clipped to later.
  TDateTime tagesEnde = 0;
  for (const tBewertungsEintrag& lineRef : day.Lines) {
    const tBewertungsEintrag* line = &lineRef;
    if (!(line->WageType == kLA_Anwesenheit)) continue;
    const bool empty = line->Range.Start.GetSeconds() == line->Range.End.GetSeconds() &&
                       line->StartNextDay == line->EndNextDay;
    if (!empty) tagesEnde = std::max(tagesEnde, LineEnd(day, *line, true));
  }
  for (const tBewertungsEintrag& lineRef : day.Lines) {
    const tBewertungsEintrag* line = &lineRef;
    if (!(line->WageType == kLA_Anwesenheit)) continue;
    auto slice = std::make_unique<tAA_MitZeit_Eintrag>();
    slice->MitID = mitID;
    slice->Von = LineStart(day, *line, true);
    slice->Bis = LineEnd(day, *line, true);
    slice->TagesEnde = tagesEnde;
    slice->VonArt = 'K';
    slice->BisArt = 'G';
    slice->Faktor_Wert = line->AccountFactor == 0 ? 100 : line->AccountFactor;
    slice->Satz_Mit = m.BDEStundensatz_Intern;
    slice->Satz_Gem = m.BDEGemeinkosten_Intern;
    slice->Provisory = line->Flag4 != 0;
    slice->MakeSortKey();
    run.MitZeitListe.InsertOrFree(std::move(slice));
  }
  tLohnart wageType;
  for (const tBewertungsEintrag& lineRef : day.Lines) {
    const tBewertungsEintrag* line = &lineRef;
    if (line->Account != 0 || IsInternalNumber(line->WageType)) continue;
    if (!result.WageTypes.FindOrLoad(line->WageType.View(), wageType) || wageType.Wert == 0) continue;
    // As the lines give them: start and end on the line's day.
    run.MitZeitListe.AddLohnartFaktor(mitID, LineStart(day, *line, false), LineEnd(day, *line, false),
                                      wageType.Wert);
  }
}

}  // namespace

void PhaseAnwesenheit(tErgebnis_BDE& run) {
  if (run.MitListe == nullptr || run.MitListe->Count() == 0) return;
  SetupProgress(run.Fortschritt, run.GesamtFortschritt, run.MitListe->Count());
  run.LaufZeitraum = run.Zeitraum;
  for (const tAA_Mit_Eintrag* entry : *run.MitListe) {
    run.Mitarbeiter.Clear();
    bool read = false;
    try {
      read = ReadMitarbeiter(run.Mitarbeiter, entry->MitID);
    } catch (const db::DbError& e) {
      // The employee is left out of this run, the others are evaluated.
      LogFailureByResult("PhaseAnwesenheit", e);
    }
    if (!read) continue;
    run.PZEZeitraum = run.LaufZeitraum;
    run.PZEErgebnis = EvaluateAttendance(run.Mitarbeiter, run.PZEZeitraum, GlobalSettings_BDE.IgnoreBreaks);
    if (run.PZEErgebnis && !run.PZEErgebnis->Stopped) {
      tErgebnis_PZE& result = *run.PZEErgebnis;
      // The evaluated days are 1 to DayCount; slot 0 is the day before the
      // range and would leave out the range's last day.
      for (std::int32_t i = 1; i <= result.DayCount; ++i) {
        if (!result.HasDay(i)) continue;
        const tErgebnis_Tag& day = result.Day(i);
        if (day.Lines.Count() > 0) SlicesOfDay(run, entry->MitID, result, day);
      }
    }
    run.PZEErgebnis.reset();
    RunMessageQueue();
    StepProgress(run.Fortschritt, run.GesamtFortschritt, 1);
  }
}

}  // namespace kalvex
