// The date-time serial value: a double counting days since 30.12.1899, the
// fraction being the time of day. Every layer that stores or passes a point in
// time uses it, so it lives at the bottom.
//
// Decoding rounds the value to whole milliseconds, halves to even, over the
// whole value (so 23:59:59.9996 decodes as 00:00:00.000 of the next day).
// Before 30.12.1899 the value is negative and its fraction counts as a
// positive time of day (-1.25 is 29.12.1899 06:00).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvex {

using TDateTime = double;

inline constexpr std::int64_t kMSecsPerDay = 86'400'000;
inline constexpr TDateTime kOneSecond = 1.0 / 86'400.0;
inline constexpr TDateTime kOneMillisecond = 1.0 / 86'400'000.0;

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
  auto operator<=>(const CivilDate&) const = default;
};

struct CivilTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int msec = 0;
  auto operator<=>(const CivilTime&) const = default;
};

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
bool IsValidDate(int year, int month, int day);  // years 1..9999

// Serial day number of a calendar date (0 = 30.12.1899). Requires a valid date.
std::int32_t DateToSerialDay(int year, int month, int day);
CivilDate SerialDayToDate(std::int32_t serialDay);

// Fail (nullopt) on an invalid date or time. A time of 24:00:00.000 is
// allowed as an end value and encodes as 1.0.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int msec);
// As above, but throw std::invalid_argument on invalid input.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);

// A date (the integral part) joined with a time of day (the fraction in 0..1).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Whole milliseconds since the epoch day, rounded half to even.
std::int64_t DateTimeToMSecs(TDateTime value);
TDateTime MSecsToDateTime(std::int64_t msecs);

CivilDate DecodeDate(TDateTime value);
CivilTime DecodeTime(TDateTime value);

TDateTime DateOf(TDateTime value);  // midnight of the value's day
TDateTime TimeOf(TDateTime value);  // time of day, 0 <= t < 1

// The current local date and time with milliseconds.
TDateTime Now();
TDateTime Today();

// ISO-8601 text: "2024-02-29", "13:05:09.250", "2024-02-29 13:05:09.250".
std::string FormatIsoDate(TDateTime value);
std::string FormatIsoTime(TDateTime value);
std::string FormatIsoDateTime(TDateTime value);
// Reads "yyyy-mm-dd", "hh:nn[:ss[.fff...]]" or both joined by a blank or "T".
// Fractions of a second are rounded to milliseconds. nullopt when not such a text.
std::optional<TDateTime> ParseIsoDateTime(std::string_view text);

}  // namespace kalvex
