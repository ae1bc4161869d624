// A boundary's place on the axis of its day: seconds from the day's
// midnight, one day (86400) per day offset. The boundary steps compute in
// these integer positions and write them back, so a time pushed over
// midnight carries its offset instead of silently landing on the wrong day.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/core/obtime.h"
#include "engine/attendance/time_section.h"

namespace kalvex {

inline constexpr std::int32_t kSecondsOfDay = 86400;

inline std::int32_t BoundaryPosition(const TZeitAbschnittElement& element) {
  return element.Time.GetSeconds() + kSecondsOfDay * element.DayOffset;
}

// Time and offset of a position; the offset stays within -1..1 and the time
// is taken modulo one day.
inline void SetBoundaryPosition(TZeitAbschnittElement& element, std::int32_t position) {
  std::int32_t offset = 0;
  if (position >= kSecondsOfDay) offset = 1;
  if (position < 0) offset = -1;
  element.DayOffset = static_cast<std::int8_t>(std::clamp(offset, -1, 1));
  element.Time.SetSecondsOfDay(position);
}

}  // namespace kalvex
