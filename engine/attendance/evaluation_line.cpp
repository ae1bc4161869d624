#include "engine/attendance/evaluation_line.h"

#include <algorithm>

namespace kalvex {

namespace {

// Hour (16 bits, 24 added on the next day), minute and second (6 bits each).
std::uint64_t PackTime(const tObTime& t, bool nextDay) {
  const std::uint64_t hour = std::min<std::uint64_t>(std::uint64_t{t.Hour} + (nextDay ? 24 : 0), 0xFFFF);
  const std::uint64_t minute = std::min<std::uint64_t>(t.Minute, 63);
  const std::uint64_t second = std::min<std::uint64_t>(t.Second, 63);
  return hour << 12 | minute << 6 | second;
}

}  // namespace

std::uint64_t MakeLineKey(const tObTime& start, bool startNextDay, const tObTime& end, bool endNextDay) {
  return PackTime(start, startNextDay) << 28 | PackTime(end, endNextDay);
}

}  // namespace kalvex
