// Clock bookings into time sections: a come opens a section, a go closes
// it, a go with a leave reason closes the attendance and opens a section of
// the reason's absence, which the next come closes. Used for the real
// bookings and for those the evaluation makes itself (simulated bookings,
// the closing go at the end).
//
// A section whose boundary is set from a booking gets its new key in place:
// the list may leave key order, so sections are removed by position, never
// looked up by key.
#pragma once

#include <cstdint>
#include <span>

#include "engine/attendance/ergebnis.h"
#include "model/bookings/zeitbuchung.h"

namespace kalvex {

// Day error of a come booking that found the attendance still open.
inline constexpr std::uint8_t kErrorTooManyComes = 31;

// Inserts one booking into the day's sections; bookings of other kinds than
// 'K', 'G' and 0..29 are dropped. keepOriginal: the boundaries keep a copy
// as booked.
void AddBookingToDay(tErgebnis_Tag& day, const tZeitbuchung_PZE& booking, bool keepOriginal);

// Step: every clock booking of status 0 in FirstSlotDate..LastSlotDate
// into its day (by Datum, Zeit, RecNo); bookings outside the slots are
// dropped. Database errors of the query end the step without bookings.
void LoadBookings(tErgebnis_PZE_Vorstufe& result);

// Step, only with CloseAtEnd: an attendance still open at the end of the
// range (the last section of the day of To, else of the day before) gets a
// go at the calculation time, origin 23, in the day of To. CloseTime := the
// end of that last section.
void CloseOpenAttendance(tErgebnis_PZE_Vorstufe& result);

// Step: a section left open at midnight and the one closed the next day
// become one section of the first day (Opt_08, when the end lies before the
// start by the clock) or are split at 24:00; with Opt_08 a section that
// goes on where the previous day's last one ended (same time, same kind)
// joins that day, and an absence open at midnight ends where the next day's
// first section begins.
void JoinOverMidnight(tErgebnis_PZE_Vorstufe& result);

// Whether the time lies within `margin` minutes of a section whose two
// boundaries have none of the skipped origins (an unset start counts from
// 00:00, an unset end to 24:00).
bool IsTimeNearSection(const TZeitAbschnittListe& sections, const tObTime& time, std::int32_t margin,
                       std::span<const std::uint8_t> skipOrigins);
// Whether a set boundary has one of the kinds and none of the skipped origins.
bool HasBookingOfKinds(const TZeitAbschnittListe& sections, std::span<const std::uint8_t> kinds,
                       std::span<const std::uint8_t> skipOrigins);
// The come-go pairs of the sections, walked in order.
std::int32_t CountComeGoPairs(const TZeitAbschnittListe& sections);

}  // namespace kalvex
