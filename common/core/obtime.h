// Times of day and durations, time windows and rounding rules: the units in
// which the attendance evaluation computes (minutes of the day 0..1440,
// seconds of the day 0..86400, windows that wrap over midnight).
//
// All four are plain copyable values without heap memory; Assign/AssignTo
// are thin names over copying for the code that uses the copy protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace kalvex {

class tObTimeRange;
class tObRound;

// The date-time length of one second.
inline constexpr TDateTime OneSecond = kOneSecond;

// A clock time (00:00:00 to 23:59:59, and 24:00:00 as the end of a day) or a
// duration, whose hours may exceed 23.
class tObTime {
 public:
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;

  constexpr tObTime() = default;
  constexpr tObTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second)
      : Hour(hour), Minute(minute), Second(second) {}

  void Assign(const tObTime& source) { *this = source; }
  void AssignTo(tObTime& target) const { target = *this; }

  tObTime& Clear() { return SetTime(0, 0, 0); }
  // Sets the three fields as given, without any check.
  tObTime& SetTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second) {
    Hour = hour;
    Minute = minute;
    Second = second;
    return *this;
  }
  // The time of day of a date-time value (to the millisecond, which is dropped).
  tObTime& SetDateTime(TDateTime value);
  tObTime& SetNow();
  // The count modulo one day (a negative count counts back from midnight).
  // The setters by count are inline: the line steps set times by the
  // hundred thousand.
  tObTime& SetSecondsOfDay(std::int32_t seconds) {
    std::int32_t s = seconds % 86400;
    if (s < 0) s += 86400;
    return SetTime(static_cast<std::uint16_t>(s / 3600), static_cast<std::uint16_t>(s / 60 % 60),
                   static_cast<std::uint16_t>(s % 60));
  }
  tObTime& SetMinutesOfDay(std::int32_t minutes) {
    std::int32_t m = minutes % 1440;
    if (m < 0) m += 1440;
    return SetTime(static_cast<std::uint16_t>(m / 60), static_cast<std::uint16_t>(m % 60), 0);
  }
  // The count as a duration, hours beyond 23. A negative count, or one whose
  // hours do not fit 16 bits, throws std::invalid_argument.
  tObTime& SetSeconds(std::int32_t seconds) {
    if (seconds < 0 || seconds / 3600 > 65535) ThrowInvalidDuration(seconds);
    return SetTime(static_cast<std::uint16_t>(seconds / 3600), static_cast<std::uint16_t>(seconds / 60 % 60),
                   static_cast<std::uint16_t>(seconds % 60));
  }
  tObTime& SetMinutes(std::int32_t minutes) {
    if (minutes < 0 || minutes / 60 > 65535) ThrowInvalidDuration(minutes);
    return SetTime(static_cast<std::uint16_t>(minutes / 60), static_cast<std::uint16_t>(minutes % 60), 0);
  }

  std::int32_t GetSeconds() const { return Hour * 3600 + Minute * 60 + Second; }
  // Whole minutes; 30 to 59 seconds count as one more minute.
  std::int32_t GetMinutes() const { return Hour * 60 + Minute + Second / 30; }
  bool IsZero() const { return Hour == 0 && Minute == 0 && Second == 0; }
  bool Is24() const { return Hour == 24 && Minute == 0 && Second == 0; }
  bool IsValid() const { return Is24() || (Hour < 24 && Minute < 60 && Second < 60); }
  // The date-time fraction of a valid time; 24:00:00 and invalid times give 0.0.
  TDateTime GetDateTime() const;
  std::int32_t DiffMinutes(const tObTime& other) const;
  bool IsInRange(const tObTimeRange& range) const;
  tObTime& RoundBy(const tObRound& rule);

  friend bool operator==(const tObTime&, const tObTime&) = default;

 private:
  // Durations are unsigned: a negative count has no meaning, and wrapping it
  // into 65535 hours would hide the caller's fault.
  [[noreturn]] static void ThrowInvalidDuration(std::int32_t count);
};

// A from-to window of two times; End before Start runs over midnight. The
// durations are stored values: the owner recomputes them after a change.
class tObTimeRange {
 public:
  tObTime Start;
  tObTime End;
  std::int32_t DurationMin = 0;
  std::int32_t DurationSec = 0;

  void Assign(const tObTimeRange& source) { *this = source; }
  void AssignTo(tObTimeRange& target) const { target = *this; }

  void Clear();
  void CalcDurationMin();
  void CalcDurationSec();
  bool IsEmpty() const { return Start.IsZero() && End.IsZero(); }

  // Overlap in minutes with both windows laid on one axis from midnight (a
  // window over midnight runs past 1440); from and to are given out.
  std::int32_t GetOverlap(const tObTimeRange& other, std::int32_t& from, std::int32_t& to) const;
  std::int32_t GetOverlapMinutes(const tObTimeRange& other) const;
  // The overlap in minutes; result becomes the overlapping window (hours past
  // 23 when it lies after midnight) or is cleared when there is none. The
  // result's durations are not computed.
  std::int32_t GetIntersection(const tObTimeRange& other, tObTimeRange& result) const;

  friend bool operator==(const tObTimeRange&, const tObTimeRange&) = default;
};

// A window whose ends may lie on the following day. The duration operations
// hide (not override) those of tObTimeRange: call them on this type.
class tObTimeRangeExt : public tObTimeRange {
 public:
  bool StartNextDay = false;
  bool EndNextDay = false;

  void Assign(const tObTimeRangeExt& source) { *this = source; }
  void AssignTo(tObTimeRangeExt& target) const { target = *this; }

  void Clear();
  void CalcDurationMin();
  void CalcDurationSec();
  bool IsEmpty() const { return tObTimeRange::IsEmpty() && !StartNextDay && !EndNextDay; }
  std::int32_t GetStartMinutes() const { return Start.GetMinutes() + (StartNextDay ? 1440 : 0); }
  std::int32_t GetEndMinutes() const { return End.GetMinutes() + (EndNextDay ? 1440 : 0); }

  friend bool operator==(const tObTimeRangeExt&, const tObTimeRangeExt&) = default;
};

// A rounding rule: Step 00:00:00 means no rounding; a remainder from
// Threshold on rounds up, below it down.
class tObRound {
 public:
  tObTime Step;
  tObTime Threshold;

  void Assign(const tObRound& source) { *this = source; }
  void AssignTo(tObRound& target) const { target = *this; }
  void Clear() { Step.Clear(), Threshold.Clear(); }

  friend bool operator==(const tObRound&, const tObRound&) = default;
};

bool IsTimeInRange(const tObTimeRange& range, const tObTime& time);

// "hh:mm" and ":ss" padded or cut to width - 5: width 8 gives "hh:mm:ss",
// width 5 "hh:mm".
std::string ObTimeToText(const tObTime& time, std::size_t width);

double MinutesToHours(std::int32_t minutes);
double SecondsToHours(std::int32_t seconds);
// Hours as whole minutes or seconds, halves to the even neighbour (0.375 h
// is 22 minutes). Values beyond the 32-bit range saturate; NaN gives 0.
std::int32_t HoursToMinutes(double hours);
std::int32_t HoursToSeconds(double hours);

// A time as a date-time fraction, without a check (hours past 23 give more
// than a day).
TDateTime EncodeTimeFraction(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                             std::uint16_t msec);

// The overlap of two date-time ranges; touching ranges do not overlap. On
// false both out values are 0.0.
bool GetDateTimeOverlap(TDateTime from1, TDateTime to1, TDateTime from2, TDateTime to2, TDateTime& from,
                        TDateTime& to);
// As GetDateTimeOverlap, but an overlap shorter than minLength counts as none.
bool GetDateTimeOverlapMin(TDateTime from1, TDateTime to1, TDateTime from2, TDateTime to2, TDateTime minLength,
                           TDateTime& from, TDateTime& to);
// Whole seconds from a to b; 0 when b is not after a.
std::int64_t GetSecondsBetween(TDateTime a, TDateTime b);

}  // namespace kalvex
