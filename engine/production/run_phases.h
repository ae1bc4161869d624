// The phases of the production-order run, in the order CalcErgebnisBDE
// calls them. Each works on the run object alone.
#pragma once

#include "engine/production/ergebnis_bde.h"

namespace kalvex {

// "MA-PZE Berechnung": the employees' attendance as attendance slices.
void PhaseAnwesenheit(tErgebnis_BDE& run);
// "MA-BDE Zeiten suchen": the employees' production bookings as order slices.
void PhaseMitBuchungen(tErgebnis_BDE& run);
// "RE-BDE Zeiten suchen": the resources' bookings as result slices.
void PhaseRessBuchungen(tErgebnis_BDE& run);
// "Auftragszeiten fortschreiben": orders with AutoContinue carried on.
void PhaseFortschreiben(tErgebnis_BDE& run);
// "Auftragszeiten berechnen": the order slices cut to the attendance.
void PhaseAuftragszeiten(tErgebnis_BDE& run);
// "MA-Stundennachweise": the hour records as result slices.
void PhaseStundennachweise(tErgebnis_BDE& run);

}  // namespace kalvex
