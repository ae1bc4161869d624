// The plausibility code of each day (10..13, 23..30, 33), written into
// DayError directly: missing come or go bookings, no bookings on a working
// day, attendance despite an absence, unplanned deployment attendance,
// implausible results, break lengths and working times.
//
// A section's missing come (10), missing go (11) or too long leave (33)
// replaces any earlier code of the day, the last section's code winning;
// the other codes are set only on a day without a code, the first one found
// staying.
#pragma once

#include <cstdint>

#include "engine/attendance/ergebnis.h"

namespace kalvex {

inline constexpr std::uint8_t kErrorNoCome = 10;
inline constexpr std::uint8_t kErrorNoGo = 11;
inline constexpr std::uint8_t kErrorNoDayProfile = 12;
inline constexpr std::uint8_t kErrorNoBookings = 13;
inline constexpr std::uint8_t kErrorUnplanned = 23;
inline constexpr std::uint8_t kErrorDeployMismatch = 24;
inline constexpr std::uint8_t kErrorSeveralReasons = 25;
inline constexpr std::uint8_t kErrorPresentDespiteAbsence = 26;
inline constexpr std::uint8_t kErrorPresentDespiteSickness = 27;
inline constexpr std::uint8_t kErrorImplausibleResults = 28;
inline constexpr std::uint8_t kErrorImplausibleWorkingTime = 29;
inline constexpr std::uint8_t kErrorImplausibleBreaks = 30;
inline constexpr std::uint8_t kErrorLeaveTooLong = 33;

void PlausibilityCodes(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
