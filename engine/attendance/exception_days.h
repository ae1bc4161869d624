// Exception days applied to the day slots, one step per kind, each at its
// own place in the run. Every step reads the employee's exceptions of its
// kind that touch its window (the slots, or From..To for the account
// kinds) and acts on each day they share with it; an exception without an
// end (its Bis reads as 30.12.1899) runs to the window's end.
//
//   kind  step                      effect per day
//   1     ExceptionBreak            alt_Pause minutes after alt_PauseAb minutes
//                                   of attendance become 99999009
//   2     ExceptionDepartment       Department
//   3     ExceptionCalendar         CalendarID
//   5     ExceptionJobDescr         JobDescr 1..3 := 0 (the table has no column)
//   6..8  ExceptionAccountChanges   credit, debit, transfer lines (From..To)
//   9     ExceptionAccountsOff      AccountsOff 1..3, packed
//   10    ExceptionGeneratedTimes   AllowBefore, AllowAfter
//   10    ExceptionSurchargeMarks   set boundaries get origin 3
//   11    ExceptionSimulatedBookings bookings made for the day
//   12    ExceptionExtraNet         ExtraNet, NetTime, ExtraNetTotal
//   14    ExceptionValuedTime       wage-type sum and off-day line (From..To)
//   17    ExceptionFixedBalance     AccountFixed (From..To)
//
// Kinds 4, 13, 15 and 16 have no step. Database errors reach the caller.
#pragma once

#include <cstdint>

#include "engine/attendance/ergebnis.h"

namespace kalvex {

void ExceptionBreak(tErgebnis_PZE_Vorstufe& result);
void ExceptionDepartment(tErgebnis_PZE_Vorstufe& result);
void ExceptionCalendar(tErgebnis_PZE_Vorstufe& result);
void ExceptionJobDescr(tErgebnis_PZE_Vorstufe& result);
// Kinds 6 (credit), 7 (debit, added to ManualDebits) and 8 (transfer), one
// kind per call; accounts outside 1..10 skip the exception.
void ExceptionAccountChanges(tErgebnis_PZE_Vorstufe& result, std::uint8_t kind);
void ExceptionAccountsOff(tErgebnis_PZE_Vorstufe& result);
void ExceptionGeneratedTimes(tErgebnis_PZE_Vorstufe& result);
void ExceptionSurchargeMarks(tErgebnis_PZE_Vorstufe& result);
// Simulated bookings on the exception's weekdays (holidays only with
// Sim_Fe; no day with an absence). The first pass, before the clock
// bookings, adds those of exceptions without presence condition; the
// second, after them, adds a booking only where the day has no real
// booking (Sim_Anw1) or none within 30 minutes of its time (Sim_Anw2).
void ExceptionSimulatedBookings(tErgebnis_PZE_Vorstufe& result, bool afterBookings);
void ExceptionExtraNet(tErgebnis_PZE_Vorstufe& result);
void ExceptionValuedTime(tErgebnis_PZE_Vorstufe& result);
void ExceptionFixedBalance(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
