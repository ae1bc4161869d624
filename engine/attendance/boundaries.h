// Boundary preparation: the steps between reading the bookings into time
// sections and rounding them. They close sections a simulated booking left
// open, replace a deployment day's bookings by its planned shift, fill the
// missing start or stop of leave-reason sections, add or take away the
// employee's travel time and mark boundaries for surcharge generation.
//
// Each step is one call on the whole result, in the order the run calls
// them (the other steps fall between): CloseSimulatedSections,
// AddPlannedBookings, AutoStartStopLeaveReasons, ApplyTravelTime,
// MarkSurcharges. All slots FirstIndex..LastIndex are worked on.
#pragma once

#include <cstdint>

#include "engine/attendance/ergebnis.h"

namespace kalvex {

// Origins these steps write.
inline constexpr std::uint8_t kOriginAutoLeaveReason = 7;
inline constexpr std::uint8_t kOriginPlanned = 25;

// A section opened by a simulated booking (origin 12) and left without an
// end ends where the next section starts.
void CloseSimulatedSections(tErgebnis_PZE_Vorstufe& result);

// A deployment day with planned times, whose derived rule is the day's
// rule and which has bookings (or the employee must be evaluated by the
// plan, or works on this holiday), is evaluated as planned: its sections
// become the clock-window sections 1..3 of the rule, each a come at the
// window's start and a go at its end (origin 25). A window over midnight
// ends on the next day.
void AddPlannedBookings(tErgebnis_PZE_Vorstufe& result);

// A section of a leave reason 0..9 with AutoStart and no start starts at
// the planned start of the rule (section 1's window, or the core start);
// one with AutoStop and no end ends at the planned end. Origin 7.
void AutoStartStopLeaveReasons(tErgebnis_PZE_Vorstufe& result);

// The employee's Wegezeit: with Weg_Add the first start moves earlier and
// the last end later, else the other way round. A result over midnight
// moves the boundary's day offset with it.
void ApplyTravelTime(tErgebnis_PZE_Vorstufe& result);

// With the employee's UebStdGen, every set boundary is marked for
// surcharge generation and its day gets HasSurcharge.
void MarkSurcharges(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
