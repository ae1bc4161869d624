/*
 * Runs one production-order evaluation, from the caller's lists to the result slices in ErgListe.
 * CalcErgebnisBDE may first widen the lists through the shared selections, then builds the run
 * object and hands it to each wanted phase of kPhases in turn. The phases share no other argument
 * than that object, so their order is the data flow. The Accept functions and OrderAutoContinues
 * answer questions about single orders from the run's state. An abort is a process-wide flag
 * looked at between phases; it ends up as Stop on the run.
 */
#include "engine/production/ergebnis_bde.h"

#include <string>

#include "common/base/global_state.h"
#include "common/data/server_tools.h"
#include "model/settings/settings_bde.h"
#include "engine/message_queue.h"
#include "engine/production/mm_distribution.h"
#include "engine/production/run_phases.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/selection.h"
#include "platform/trace.h"

namespace kalvex {

tErgebnis_BDE::tErgebnis_BDE(const tObDateRange& range, tAA_Mit_Liste* mitListe, tAA_Ress_Liste* ressListe,
                             tAA_Proj_Liste* projListe)
    : MitListe(mitListe), RessListe(ressListe), ProjListe(projListe), Zeitraum(range) {
  RohListe.SetDuplicates(GlobalSettings_BDE.MehrMasch);
  ErgListe.SetDuplicates(GlobalSettings_BDE.MehrMasch);
  // The missing employees are tested first, so they decide Status when the range is wrong as well.
  // Resources and orders may be missing without stopping the run.
  if (MitListe == nullptr || MitListe->Count() == 0) {
    Stop = true;
    Status = kBDEStatusKeineMitarbeiter;
  } else if (Zeitraum.From.Compare(Zeitraum.To) == 2) {
    Stop = true;
    Status = kBDEStatusZeitraum;
  }
  CalcTime = GetServerDateTime();
}

// The queue runs before the flag is read, so a request set while messages are handled is answered
// by this same call.
bool IsBDECalcAborted() {
  RunMessageQueue();
  return CalcAbortRequested;
}

namespace {

// With EinzelProjID 7 and a list of 3 and 5, the orders 3, 5 and 7 pass and 4 does not; with 7 and
// no list only 7 passes.
bool AcceptOrder(const tErgebnis_BDE& run, std::int32_t projID) {
  if (run.EinzelProjID == 0 && run.ProjListe == nullptr) return true;
  if (projID == run.EinzelProjID) return true;
  return run.ProjListe != nullptr && run.ProjListe->FindProj(projID) != nullptr;
}

// Puts "##projsel" back to the orders selected at the start when the run
// ends, however it ends: the views and the storing read it afterwards.
class SelectionRestore {
 public:
  // A null list switches the restore off here, so the destructor needs no check of its own.
  SelectionRestore(tAA_Proj_Liste* list, bool active) : list_(list), active_(active && list != nullptr) {}
  ~SelectionRestore() {
    if (active_) list_->WriteSelection();
  }
  SelectionRestore(const SelectionRestore&) = delete;
  SelectionRestore& operator=(const SelectionRestore&) = delete;

 private:
  tAA_Proj_Liste* list_;
  bool active_;
};

// wanted is asked when the loop reaches the phase, so it sees the settings as they are then.
struct Phase {
  const char* name;
  void (*run)(tErgebnis_BDE&);
  bool (*wanted)();
};

void Distribution(tErgebnis_BDE& run) { MehrmaschinenVerteilung(run.ErgListe, run.ProjListe, GlobalSettings_BDE); }
void Multijob(tErgebnis_BDE& run) { MehrfachbelegungsVerteilung(run.ErgListe, run.RessListe, GlobalSettings_BDE); }
bool Always() { return true; }
bool WithAutoContinue() { return GlobalSettings_BDE.ChkAutoContinue; }

// Run from top to bottom. The employee distribution works on ErgListe before the resource
// distribution, which therefore sees its outcome; the hour records come after both, so neither
// distribution touches what that phase puts there.
constexpr Phase kPhases[] = {
    {"MA-PZE Berechnung", PhaseAnwesenheit, Always},
    {"MA-BDE Zeiten suchen", PhaseMitBuchungen, Always},
    {"RE-BDE Zeiten suchen", PhaseRessBuchungen, Always},
    {"Auftragszeiten fortschreiben", PhaseFortschreiben, WithAutoContinue},
    {"Auftragszeiten berechnen", PhaseAuftragszeiten, Always},
    {"MA-Mehrmaschinenverteilung", Distribution, Always},
    {"RE-Mehrfachbelegungsverteilung", Multijob, Always},
    {"MA-Stundennachweise", PhaseStundennachweise, Always},
};

template <class List>
std::int32_t CountOf(const List* list) {
  return list != nullptr ? list->Count() : 0;
}

}  // namespace

bool AcceptBookingOrder(const tErgebnis_BDE& run, const tZeitbuchung_BDE& booking) {
  return AcceptOrder(run, booking.ProjID);
}

bool AcceptRessBookingOrder(const tErgebnis_BDE& run, const tRessBuchung_BDE& booking) {
  return AcceptOrder(run, booking.ProjID);
}

bool AcceptHourRecordOrder(const tErgebnis_BDE& run, std::int32_t projID) { return AcceptOrder(run, projID); }

bool OrderAutoContinues(const tErgebnis_BDE& run, std::int32_t projID) {
  if (run.ProjListe != nullptr) {
    // A listed order is final even when its flag is false; only an unlisted one falls through to
    // the lookup.
    if (const tAA_Proj_Eintrag* order = run.ProjListe->FindProj(projID)) return order->AutoContinue;
  }
  return GetProjAutoContinue(projID);
}

void CalcErgebnisBDE(const tObDateRange& range, tAA_Mit_Liste* mitListe, tAA_Ress_Liste* ressListe,
                     tAA_Proj_Liste* projListe, std::int32_t einzelProjID, tProgressBar* fortschritt,
                     tProgressBar* gesamtFortschritt, std::unique_ptr<tErgebnis_BDE>& run) {
  run.reset();
  const bool reselect = GlobalSettings_BDE.MehrMasch || GlobalSettings_BDE.MultiJobRess;
  // Must exist before the selections below change, so that its destructor also runs when one of
  // those steps throws.
  SelectionRestore restore(projListe, reselect);
  if (reselect) {
    // The orders the selected employees and resources booked besides the
    // selected ones share their time, so they are read as well; then every
    // employee and resource booked on any of them.
    SelectProjOfMitInRange(range);
    SelectProjOfRessInRange(range);
    // The found orders go into the list before the employees and resources are selected from the
    // orders.
    if (projListe != nullptr) projListe->AddFromSelection();
    SelectMitOfProjects(0, false);
    SelectRessOfProjects(0, false);
    // The caller's own list objects are reloaded, so they hold the widened sets after the return,
    // and the counts traced below are the widened ones.
    if (mitListe != nullptr) mitListe->LoadFromSelection();
    if (ressListe != nullptr) ressListe->LoadFromSelection();
  }
  Trace("---> Kernberechnung beginnt, Zeitraum " + range.From.GetDateStr(10) + " bis " + range.To.GetDateStr(10));
  Trace("Selektierte Mitarbeiter: " + std::to_string(CountOf(mitListe)));
  Trace("Selektierte Ressourcen : " + std::to_string(CountOf(ressListe)));
  Trace("Selektierte Aufträge   : " + std::to_string(CountOf(projListe)));

  // Built after the widening because the constructor counts the employees.
  run = std::make_unique<tErgebnis_BDE>(range, mitListe, ressListe, projListe);
  tErgebnis_BDE& r = *run;
  if (!r.Stop) {
    r.EinzelProjID = einzelProjID;
    r.Fortschritt = fortschritt;
    r.GesamtFortschritt = gesamtFortschritt;
    bool aborted = false;
    for (const Phase& phase : kPhases) {
      if (!phase.wanted()) continue;
      phase.run(r);
      Trace(std::string("---> ") + phase.name + " fertig");
      if (IsBDECalcAborted()) {
        aborted = true;
        break;
      }
    }
    if (!aborted) {
      // Lets waiting messages through after the last phase. The answers can be dropped because the
      // flag itself is read below.
      for (int i = 0; i < 3; ++i) IsBDECalcAborted();
    }
  }
  // Reads the flag and not the local variable, so a request arriving in the extra queue passes
  // counts too. Status is not changed here: an aborted run is told by Stop.
  if (CalcAbortRequested) r.Stop = true;
  if (fortschritt != nullptr) fortschritt->SetVisible(false);
}

}  // namespace kalvex
