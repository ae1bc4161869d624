// The sort keys and the whole-second arithmetic of the evaluation lists.
//
// A key is a byte string compared as unsigned bytes (CompareBytes), so its
// order is numeric and chronological: an id as eight upper-case hex digits,
// a date-time as seven raw bytes (year / 256, year mod 256, month, day,
// hour, minute, second). The date bytes hold zeros and values above 127, so
// the keys are never handled as C strings.
//
// Booking times carry milliseconds; keys and interval arithmetic take them
// rounded to the nearest second, so that two ends meant to be equal compare
// equal however they were computed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/collections.h"
#include "platform/datetime.h"

namespace kalvex {

inline constexpr std::int64_t kSecondsPerDay = 86'400;

// The date-time as whole seconds since the epoch day, rounded to the nearest.
std::int64_t ToSeconds(TDateTime value);
// The date-time of whole seconds since the epoch day.
TDateTime FromSeconds(std::int64_t seconds);

// "000000FF" for 255; a negative id counts as its unsigned 32-bit value.
std::string IdKey(std::int32_t id);
// The seven bytes of the date-time rounded to the nearest second.
std::string DateTimeKey(TDateTime value);

// The key policy of every evaluation list: the item's SortKey, compared as
// unsigned bytes.
template <class T>
struct SortKeyPolicy {
  static std::string_view KeyOf(const T& item) { return item.SortKey; }
  static int Compare(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
};

// Whether the key begins with the prefix (an id's keys share its hex digits).
inline bool KeyHasPrefix(std::string_view key, std::string_view prefix) {
  return key.size() >= prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace kalvex
