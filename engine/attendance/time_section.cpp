/*
 * Turns a section's two boundaries into one integer with the start above the end, so sections sort
 * by start first.
 */
#include "engine/attendance/time_section.h"

#include <algorithm>

namespace kalvex {

namespace {

// Offset (0..2 for -1..1), hour (16 bits), minute and second (6 bits each).
std::uint64_t PackBoundary(const TZeitAbschnittElement& e) {
  const std::uint64_t offset = static_cast<std::uint64_t>(std::clamp<int>(e.DayOffset + 1, 0, 3));
  const std::uint64_t minute = std::min<std::uint64_t>(e.Time.Minute, 63);
  const std::uint64_t second = std::min<std::uint64_t>(e.Time.Second, 63);
  return offset << 28 | std::uint64_t{e.Time.Hour} << 12 | minute << 6 | second;
}

}  // namespace

std::uint64_t MakeSectionKey(const TZeitAbschnittElement& start, const TZeitAbschnittElement& end) {
  // A boundary fills at most 30 bits, so the shifted start cannot touch the end's bits.
  return PackBoundary(start) << 30 | PackBoundary(end);
}

}  // namespace kalvex
