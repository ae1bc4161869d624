/*
 * Converts between calendar dates, clock times, ISO text and a floating-point day count whose zero
 * is 1899-12-30 and whose fraction is the time of day. Encoding checks the parts, then joins day
 * and fraction in ComposeDateTime; decoding and formatting go through Split, which rounds to whole
 * milliseconds first. Before day zero the fraction points away from zero, so both directions must
 * keep the same sign rule. The Try and Parse functions answer nullopt on bad input, while
 * EncodeDate and EncodeTime throw.
 */
#include "platform/datetime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace kalvex {

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count with the year before, so a leap day falls at the end of the counted
  // year and shifts no later month.
  y -= m <= 2;
  // Division truncates toward zero; the - 399 makes it round down, so year -1 lands in era -1 with
  // yoe 399, never negative.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Days before the month in a year starting in March: April gives (153 * 1 + 2) / 5 = 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 2000-03-01 has era 5 and doe 0: 5 * 146097 - 719468 = 11017 days after 1970-01-01.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing. The last term matters on an era's final day: 146096 -
  // 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return CivilDate{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 30.12.1899 counted from 1970-01-01.
constexpr std::int64_t kEpochOffset = -25569;

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the table index in range.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInAMonth(year, month);
}

// Does not check its parts; TryEncodeDate does so first. 1970-01-01 gives 0 + 25569.
std::int32_t DateToSerialDay(int year, int month, int day) {
  return static_cast<std::int32_t>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                   kEpochOffset);
}

CivilDate SerialDayToDate(std::int32_t serialDay) { return CivilFromDays(serialDay + kEpochOffset); }

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) return std::nullopt;
  return static_cast<TDateTime>(DateToSerialDay(year, month, day));
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int msec) {
  // 24:00 exactly is the end of the day, a full 1.0; any later time fails the hour check below.
  if (hour == 24 && minute == 0 && second == 0 && msec == 0) return 1.0;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999) {
    return std::nullopt;
  }
  const std::int64_t ms = ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + msec;
  return static_cast<TDateTime>(ms) / static_cast<TDateTime>(kMSecsPerDay);
}

TDateTime EncodeDate(int year, int month, int day) {
  if (auto v = TryEncodeDate(year, month, day)) return *v;
  throw std::invalid_argument("Ungültiges Datum");
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  if (auto v = TryEncodeTime(hour, minute, second, msec)) return *v;
  throw std::invalid_argument("Ungültige Zeit");
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  const double day = std::trunc(date);
  // A time of 1.0 (24:00) is kept whole instead of losing its integer part, so from day zero on it
  // gives the next midnight.
  const double frac = std::fabs(time - std::trunc(time == 1.0 ? 0.0 : time));
  return day >= 0 ? day + frac : day - frac;
}

std::int64_t DateTimeToMSecs(TDateTime value) {
  return static_cast<std::int64_t>(std::nearbyint(value * static_cast<double>(kMSecsPerDay)));
}

TDateTime MSecsToDateTime(std::int64_t msecs) {
  // Split before dividing so that whole days stay exact.
  const std::int64_t days = msecs / kMSecsPerDay;
  // The remainder carries the sign of msecs, so -1.25 days comes back as -1 plus -0.25.
  const std::int64_t rest = msecs % kMSecsPerDay;
  return static_cast<double>(days) + static_cast<double>(rest) / static_cast<double>(kMSecsPerDay);
}

namespace {
struct SplitValue {
  std::int64_t day;
  std::int64_t msOfDay;
};
// Rounds to milliseconds and splits; the day truncates toward zero and the
// time of day is the absolute remainder, so negative values keep a positive time.
SplitValue Split(TDateTime value) {
  // Rounding comes before the split so that 1.999999999 becomes day 2 at 00:00, not day 1 with a
  // time of 24:00.
  const std::int64_t total = DateTimeToMSecs(value);
  // -1.25 gives day -1 and 21600000 ms, 06:00, matching what ComposeDateTime builds; -0.25 and
  // 0.25 both read as day 0, 06:00.
  return {total / kMSecsPerDay, (total < 0 ? -total : total) % kMSecsPerDay};
}
}  // namespace

CivilDate DecodeDate(TDateTime value) { return SerialDayToDate(static_cast<std::int32_t>(Split(value).day)); }

CivilTime DecodeTime(TDateTime value) {
  std::int64_t ms = Split(value).msOfDay;
  CivilTime t;
  t.msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  t.second = static_cast<int>(ms % 60);
  ms /= 60;
  t.minute = static_cast<int>(ms % 60);
  t.hour = static_cast<int>(ms / 60);
  return t;
}

TDateTime DateOf(TDateTime value) { return static_cast<double>(Split(value).day); }

TDateTime TimeOf(TDateTime value) {
  return static_cast<double>(Split(value).msOfDay) / static_cast<double>(kMSecsPerDay);
}

// Local wall-clock time. A leap second (tm_sec 60) is held at 59, since EncodeTime would throw on
// it.
TDateTime Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  return ComposeDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                                    static_cast<int>(ts.tv_nsec / 1'000'000)));
}

TDateTime Today() { return DateOf(Now()); }

std::string FormatIsoDate(TDateTime value) {
  const CivilDate d = DecodeDate(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string FormatIsoTime(TDateTime value) {
  const CivilTime t = DecodeTime(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.msec);
  return buf;
}

// Both halves round the same value through Split, so a time that rounds up to midnight also shows
// the next date.
std::string FormatIsoDateTime(TDateTime value) { return FormatIsoDate(value) + " " + FormatIsoTime(value); }

namespace {

// Takes exactly count digits, without a sign, off the front of s; on failure s and out stay
// unchanged.
bool ReadDigits(std::string_view& s, int count, int& out) {
  if (s.size() < static_cast<std::size_t>(count)) return false;
  int v = 0;
  for (int i = 0; i < count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  s.remove_prefix(count);
  return true;
}

bool Expect(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// Accepts hh:mm, hh:mm:ss and a fraction of one or more digits; anything left over, such as a zone
// suffix, fails.
std::optional<TDateTime> ParseTimePart(std::string_view s) {
  int h, n, sec = 0;
  if (!ReadDigits(s, 2, h) || !Expect(s, ':') || !ReadDigits(s, 2, n)) return std::nullopt;
  double frac = 0;
  if (!s.empty()) {
    if (!Expect(s, ':') || !ReadDigits(s, 2, sec)) return std::nullopt;
    if (!s.empty()) {
      if (!Expect(s, '.') || s.empty()) return std::nullopt;
      double scale = 0.1;
      for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        frac += (c - '0') * scale;
        scale /= 10;
      }
    }
  }
  // The fraction may round up to 1000 ms and carries through the total: 12:00:59.9996 becomes
  // 12:01:00.000.
  const auto ms = static_cast<std::int64_t>(std::nearbyint(frac * 1000));
  std::int64_t total = ((static_cast<std::int64_t>(h) * 60 + n) * 60 + sec) * 1000 + ms;
  // Hour 24 passes only while the total stays within one day, so 24:00 gives 1.0 and 24:01 fails.
  if (h > 24 || n > 59 || sec > 59 || total > kMSecsPerDay) return std::nullopt;
  return static_cast<double>(total) / static_cast<double>(kMSecsPerDay);
}

}  // namespace

std::optional<TDateTime> ParseIsoDateTime(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // A colon in third place marks a time without a date; the result is then the bare day fraction.
  if (text.size() >= 3 && text[2] == ':') return ParseTimePart(text);
  std::string_view s = text;
  int y, m, d;
  if (!ReadDigits(s, 4, y) || !Expect(s, '-') || !ReadDigits(s, 2, m) || !Expect(s, '-') || !ReadDigits(s, 2, d)) {
    return std::nullopt;
  }
  const auto date = TryEncodeDate(y, m, d);
  if (!date) return std::nullopt;
  // A date alone stands for its midnight.
  if (s.empty()) return date;
  if (s.front() != ' ' && s.front() != 'T') return std::nullopt;
  s.remove_prefix(1);
  const auto time = ParseTimePart(s);
  if (!time) return std::nullopt;
  // 2024-01-31 24:00 comes out as 2024-02-01 00:00.
  return ComposeDateTime(*date, *time);
}

}  // namespace kalvex
