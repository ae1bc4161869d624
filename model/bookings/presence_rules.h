// The decisions behind the employment and presence-state readers, as pure
// functions over values already read. The per-employee readers
// (anwesenheit.h, abwesenheit_io.h) and the display board's read in sets call
// the same functions, so the two ways of reading always answer alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/core/obdate.h"

namespace kalvex {

// Employment without a leaving date runs up to this day.
inline constexpr tObDate kOffenesAustrittsdatum{31, 12, 2199};

// The days one employment period shares with range, the shared span into
// overlap. 0 for a period the readers skip: an invalid Eintritt (a null
// date included), or an Austritt that is set but invalid. An empty Austritt
// runs to kOffenesAustrittsdatum.
std::int32_t EmploymentOverlap(const tObDate& eintritt, const tObDate& austritt, const tObDateRange& range,
                               tObDateRange& overlap);

// The presence state the day's last clock booking decides: a go with a
// leave reason 0 to 9 gives 4, 'G' 2, 'K' 1. Any other kind, a leave reason
// 10 to 29 among them, decides nothing (0): the absences decide then.
std::int32_t PresenceOfLastBooking(std::uint8_t art);

// The presence state of the absence that decided, by its reason's category:
// 8 shifted left by 0 to 5; any other category leaves "no information".
std::int32_t PresenceOfAbsenceCategory(std::int32_t kategorie);

// The end of an absence as the presence texts show it ("dd.mm.yyyy", cut to
// maxLength); empty for an open end or one that is no valid date.
std::string AbsenceEndText(const tObDate& bis, std::size_t maxLength);

}  // namespace kalvex
