/*
 * Turns clock times, durations and time windows into whole seconds or minutes, computes on those
 * counts and turns the results back into hour, minute and second. A window whose end lies before
 * its start runs over midnight, so its end, or its negative length, is raised by one day.
 * GetOverlap does the interval work for GetOverlapMinutes and GetIntersection. The date-time
 * functions compute on day fractions instead and go over to whole milliseconds or seconds where
 * floating-point rounding could tip a result.
 */
#include "common/core/obtime.h"

#include "common/base/basefunc.h"
#include "common/base/server_texts.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace kalvex {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::int32_t kMinutesPerDay = 1440;

std::int32_t SaturateToInt32(double value) {
  // NaN must go first: it fails both comparisons below and would reach the cast, which is
  // undefined for NaN and for values outside the target range.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

// ---- tObTime ----

void tObTime::ThrowInvalidDuration(std::int32_t count) {
  // The count is in the unit of the setter that refused it, seconds from SetSeconds and minutes
  // from SetMinutes; the text does not say which.
  throw std::invalid_argument("Ungültige Zeitdauer: " + std::to_string(count));
}

tObTime& tObTime::SetDateTime(TDateTime value) {
  const CivilTime t = DecodeTime(value);
  return SetTime(static_cast<std::uint16_t>(t.hour), static_cast<std::uint16_t>(t.minute),
                 static_cast<std::uint16_t>(t.second));
}

tObTime& tObTime::SetNow() { return SetDateTime(Now()); }

TDateTime tObTime::GetDateTime() const {
  if (!IsValid()) return 0.0;
  // 24:00:00 passes IsValid, and the modulo turns it into 0.0; without it the result would be a
  // full day.
  return EncodeTimeFraction(static_cast<std::uint16_t>(Hour % 24), Minute, Second, 0);
}

// The distance within one day's axis, not the shorter way around midnight: 23:00 and 01:00 are
// 1320 minutes apart.
std::int32_t tObTime::DiffMinutes(const tObTime& other) const { return std::abs(GetMinutes() - other.GetMinutes()); }

bool tObTime::IsInRange(const tObTimeRange& range) const {
  // The time itself is not shifted: after midnight it lies inside a window
  // over midnight only when given with hours past 23.
  const std::int32_t s = range.Start.GetSeconds();
  std::int32_t e = range.End.GetSeconds();
  if (e < s) e += kSecondsPerDay;
  const std::int32_t t = GetSeconds();
  // Both ends belong to the window, so one with equal Start and End holds just that second.
  return s <= t && t <= e;
}

tObTime& tObTime::RoundBy(const tObRound& rule) {
  const std::int32_t step = rule.Step.GetSeconds();
  // Keeps a rule without a step from dividing by zero below.
  if (step == 0) return *this;
  const std::int32_t t = GetSeconds();
  // With a step of 15 minutes (900) and a threshold of 5 minutes (300), 08:07:00 is 29220: 32
  // whole steps and a remainder of 420, so 33 steps give 29700, which is 08:15:00.
  const std::int32_t steps = t / step + (t % step < rule.Threshold.GetSeconds() ? 0 : 1);
  // A result at or past midnight wraps into the next day's clock time.
  return SetSecondsOfDay(step * steps);
}

// ---- tObTimeRange ----

void tObTimeRange::Clear() { *this = tObTimeRange{}; }

void tObTimeRange::CalcDurationMin() {
  // Each end is rounded to a minute before the subtraction, so this is not DurationSec / 60:
  // 08:00:29 to 08:00:30 gives 1 minute but 1 second.
  DurationMin = End.GetMinutes() - Start.GetMinutes();
  if (DurationMin < 0) DurationMin += kMinutesPerDay;
}

void tObTimeRange::CalcDurationSec() {
  DurationSec = End.GetSeconds() - Start.GetSeconds();
  if (DurationSec < 0) DurationSec += kSecondsPerDay;
}

std::int32_t tObTimeRange::GetOverlap(const tObTimeRange& other, std::int32_t& from, std::int32_t& to) const {
  const std::int32_t a = Start.GetMinutes();
  std::int32_t b = End.GetMinutes();
  if (b < a) b += kMinutesPerDay;
  const std::int32_t c = other.Start.GetMinutes();
  std::int32_t d = other.End.GetMinutes();
  if (d < c) d += kMinutesPerDay;
  // 22:00 to 06:00 (1320 to 1800) against 23:00 to 07:00 (1380 to 1860) gives from 1380, to 1800
  // and 420 minutes. Without an overlap, from and to still hold the later start and the earlier
  // end.
  from = a > c ? a : c;
  to = b < d ? b : d;
  return to < from ? 0 : to - from;
}

std::int32_t tObTimeRange::GetOverlapMinutes(const tObTimeRange& other) const {
  std::int32_t from = 0;
  std::int32_t to = 0;
  return GetOverlap(other, from, to);
}

std::int32_t tObTimeRange::GetIntersection(const tObTimeRange& other, tObTimeRange& result) const {
  std::int32_t from = 0;
  std::int32_t to = 0;
  const std::int32_t overlap = GetOverlap(other, from, to);
  if (overlap > 0) {
    // SetMinutes keeps hours past 23, where SetMinutesOfDay would wrap them: an end of 1800
    // becomes 30:00. Both inputs have been read by now, so result may be one of them.
    result.Start.SetMinutes(from);
    result.End.SetMinutes(to);
  } else {
    result.Clear();
  }
  return overlap;
}

// ---- tObTimeRangeExt ----

void tObTimeRangeExt::Clear() { *this = tObTimeRangeExt{}; }

void tObTimeRangeExt::CalcDurationMin() {
  DurationMin = GetEndMinutes() - GetStartMinutes();
  // Needed when a window over midnight carries no flag: 22:00 to 06:00 gives 360 - 1320 + 1440 =
  // 480, the same as with EndNextDay set. With that flag, 08:00 to 09:00 gives 1500.
  if (DurationMin < 0) DurationMin += kMinutesPerDay;
}

void tObTimeRangeExt::CalcDurationSec() {
  DurationSec = (End.GetSeconds() + (EndNextDay ? kSecondsPerDay : 0)) -
                (Start.GetSeconds() + (StartNextDay ? kSecondsPerDay : 0));
  if (DurationSec < 0) DurationSec += kSecondsPerDay;
}

// ---- free functions ----

bool IsTimeInRange(const tObTimeRange& range, const tObTime& time) { return time.IsInRange(range); }

double MinutesToHours(std::int32_t minutes) { return static_cast<double>(minutes) / 60.0; }

double SecondsToHours(std::int32_t seconds) { return static_cast<double>(seconds) / 3600.0; }

// std::nearbyint follows the current rounding mode, round-to-nearest-even by
// default; std::round would move every exact half away from zero.
std::int32_t HoursToMinutes(double hours) { return SaturateToInt32(std::nearbyint(hours * 60.0)); }

std::int32_t HoursToSeconds(double hours) { return SaturateToInt32(std::nearbyint(hours * 60.0 * 60.0)); }

TDateTime EncodeTimeFraction(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t msec) {
  // The sum needs 64 bits, since 65535 hours are 235,926,000,000 ms, and leaves a single division
  // to round.
  const std::int64_t ms = static_cast<std::int64_t>(hour) * 3'600'000 + static_cast<std::int64_t>(minute) * 60'000 +
                          static_cast<std::int64_t>(second) * 1000 + msec;
  return static_cast<TDateTime>(ms) / static_cast<TDateTime>(kMSecsPerDay);
}

bool GetDateTimeOverlap(TDateTime from1, TDateTime to1, TDateTime from2, TDateTime to2, TDateTime& from,
                        TDateTime& to) {
  const TDateTime f = from1 > from2 ? from1 : from2;
  const TDateTime t = to1 < to2 ? to1 : to2;
  if (f < t) {
    from = f;
    to = t;
    return true;
  }
  from = 0.0;
  to = 0.0;
  return false;
}

bool GetDateTimeOverlapMin(TDateTime from1, TDateTime to1, TDateTime from2, TDateTime to2, TDateTime minLength,
                           TDateTime& from, TDateTime& to) {
  const TDateTime f = from1 > from2 ? from1 : from2;
  const TDateTime t = to1 < to2 ? to1 : to2;
  // Lengths compare in whole milliseconds, the resolution of every stored
  // time, so that an overlap of exactly the minimum counts despite the
  // rounding of the day fractions.
  if (f < t && DateTimeToMSecs(t) - DateTimeToMSecs(f) >= DateTimeToMSecs(minLength)) {
    from = f;
    to = t;
    return true;
  }
  from = 0.0;
  to = 0.0;
  return false;
}

std::int64_t GetSecondsBetween(TDateTime a, TDateTime b) {
  const double d = b - a;
  // Written as a negation so that NaN gives 0 as well.
  if (!(d > 0.0)) return 0;
  const double days = std::trunc(d);
  const double fraction = d - days;
  // A fraction just below a full day may round up to 86400, which still adds up correctly with the
  // whole days. A distance of 1.25 gives 21600 + 86400 = 108000.
  return static_cast<std::int64_t>(std::nearbyint(fraction * 86400.0)) + static_cast<std::int64_t>(days) * 86400;
}

std::string ObTimeToText(const tObTime& time, std::size_t width) {
  const std::string seconds = ":" + PadLeftZero(std::to_string(time.Second), 2);
  // The guard on width keeps the unsigned subtraction from wrapping to a huge number below 5.
  return PadLeftZero(std::to_string(time.Hour), 2) + ":" + PadLeftZero(std::to_string(time.Minute), 2) +
         PadRightStr(seconds, width > 5 ? width - 5 : 0);
}

}  // namespace kalvex
