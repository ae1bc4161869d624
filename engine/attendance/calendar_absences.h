// What kind of day each day slot is: the early absence numbers for the
// rule choice, the business-calendar day type, the weekend and rest days,
// and the absence and sickness of the day with half days. The run calls
// the steps in this order (the planned minutes and section totals of the
// day are there before the absence steps, the rest days come after them):
//
//   EarlyAbsenceNumbers   before the rule sources (Opt_49, Opt_50)
//   BusinessCalendar      day type, holiday level, calendar times and hours
//   WeekendMarks          Sunday, and Saturday unless Opt_09
//   DayAbsences           vacation and other reasons, half days, error 20
//   DaySickness           sickness wins over an absence
//   RestDays              weekend entries of kind 2 of week rules
//
// Readers: the absence readers (through the run's absence cache), the
// calendar entries and the absence reasons. A reason without a row leaves
// its item out; database errors reach the caller.
#pragma once

#include <cstdint>

#include "engine/attendance/ergebnis.h"

namespace kalvex {

inline constexpr std::uint8_t kErrorNoCalendar = 19;
inline constexpr std::uint8_t kErrorAbsenceAmount = 20;

void EarlyAbsenceNumbers(tErgebnis_PZE_Vorstufe& result);
// A day without a calendar gets error 19 written over an earlier code.
void BusinessCalendar(tErgebnis_PZE_Vorstufe& result);
void WeekendMarks(tErgebnis_PZE_Vorstufe& result);
void DayAbsences(tErgebnis_PZE_Vorstufe& result);
void DaySickness(tErgebnis_PZE_Vorstufe& result);
// A weekend entry of kind 2 places a rest day (RollDay) on its weekday of
// the week, or on the first free day of the week; an entry that places
// none counts in UnplacedRestDays.
void RestDays(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
