/*
 * Computes with dates through two counts: the day number and the serial day, which lies 693594
 * lower. Compare, weekday and week use the serial day, where a date that is not valid becomes
 * 31.12.2099. Day counts, overlaps and intersections use the day number, where a null date is the
 * largest 32-bit value, so they subtract in 64 bits. An open end therefore has a different value
 * in each group.
 */
#include "common/core/obdate.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "common/base/basefunc.h"

namespace kalvex {

constexpr std::array<MonthTableEntry, 13> MonthTable = {{
    {"", 0},
    {"Januar", 31},
    {"Februar", 28},
    {"März", 31},
    {"April", 30},
    {"Mai", 31},
    {"Juni", 30},
    {"Juli", 31},
    {"August", 31},
    {"September", 30},
    {"Oktober", 31},
    {"November", 30},
    {"Dezember", 31},
}};

// The serial day, inline in the header, reads the months' lengths from its
// own table, as this one is not visible there: both must agree.
static_assert(
    [] {
      for (std::size_t m = 0; m < MonthTable.size(); ++m) {
        if (MonthTable[m].Days != obdate_detail::kDaysOfMonth[m]) return false;
      }
      return true;
    }(),
    "MonthTable and obdate_detail::kDaysOfMonth give every month the same length");

const std::array<WeekdayTableEntry, 8> WeekdayTable = {{
    {"Sonntag   ", "So"},
    {"Montag    ", "Mo"},
    {"Dienstag  ", "Di"},
    {"Mittwoch  ", "Mi"},
    {"Donnerstag", "Do"},
    {"Freitag   ", "Fr"},
    {"Samstag   ", "Sa"},
    {"Sonntag   ", "So"},
}};

int DaysOfMonth(int month, int year) {
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : MonthTable[static_cast<std::size_t>(month)].Days;
}

namespace {

using obdate_detail::kDayNumberOfSerialZero;
using obdate_detail::kDaysBeforeMonth;
using obdate_detail::kFarFutureSerial;

// Wider than IsValid: years from 1 on count, so PrevDay and NextDay also step through dates such
// as 15.06.1850.
bool IsCalendarDay(const tObDate& d) {
  return d.Year >= 1 && d.Month >= 1 && d.Month <= 12 && d.Day >= 1 && d.Day <= DaysOfMonth(d.Month, d.Year);
}

std::int32_t ClampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::string Number(int value) { return std::to_string(value); }

// value's digits padded with zeros to width, as PadLeftZero(Number(value),
// width): a value with more digits than width gives width zeros.
void AppendZeroPadded(std::string& out, int value, std::size_t width) {
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  const auto n = static_cast<std::size_t>(end - digits);
  if (n > width) {
    out.append(width, '0');
  } else {
    out.append(width - n, '0');
    out.append(digits, n);
  }
}

// Serial day of 1 January of a year (years from 1 on).
std::int32_t SerialOfNewYear(std::int32_t year) {
  // For 1900, y is 1899: 693135 + 474 - 18 + 4 + 1 - 693594 = 2, two days after 30.12.1899.
  const std::int32_t y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400 + 1 - kDayNumberOfSerialZero;
}

// 0 Sunday .. 6 Saturday; serial day 1 (31.12.1899) was a Sunday.
int WeekdayOfSerial(std::int32_t serial) { return ((serial - 1) % 7 + 7) % 7; }

}  // namespace

// ---- tObDate ----

tObDate& tObDate::Clear() { return SetDate(0, 0, 0); }

tObDate& tObDate::SetDate(std::uint16_t day, std::uint16_t month, std::uint16_t year) {
  Day = day;
  Month = month;
  Year = year;
  return *this;
}

tObDate& tObDate::SetDateTime(TDateTime value) {
  const CivilDate c = DecodeDate(value);
  if (c.year < 1 || c.year > 65535) return Clear();
  return SetDate(static_cast<std::uint16_t>(c.day), static_cast<std::uint16_t>(c.month),
                 static_cast<std::uint16_t>(c.year));
}

tObDate& tObDate::SetToday() { return SetDateTime(Today()); }

// Day and month 0 alone are not enough: 0/0 with year 2024 is neither null nor valid.
bool tObDate::IsNull() const { return Month == 0 && Day == 0 && (Year == 0 || Year == 1900 || Year == 2000); }

bool tObDate::IsValid() const {
  return Year > 1900 && Year < 2400 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysOfMonth(Month, Year);
}

// Holds the inline result against two separate computations, GetDayNumber and DateToSerialDay, and
// the far-future constant against the latter.
void obdate_detail::CheckSerialDay(const tObDate& date, std::int32_t dayNumber) {
  if (!date.IsValid() || dayNumber != date.GetDayNumber() ||
      dayNumber - kDayNumberOfSerialZero != DateToSerialDay(date.Year, date.Month, date.Day) ||
      kFarFutureSerial != DateToSerialDay(2099, 12, 31)) {
    throw std::logic_error("tObDate::SerialDay differs from GetDayNumber");
  }
}

std::int32_t tObDate::GetDayNumber() const {
  if (IsNull()) return kNullDayNumber;
  // The divisions count the leap days of the finished years; the current year's own is added only
  // after February. 01.03.2024 gives 738395 + 505 - 20 + 5 = 738885, then 59 + 1 + 1 more, so
  // 738946.
  const std::int32_t y = Year - 1;
  std::int32_t n = y * 365 + y / 4 - y / 100 + y / 400;
  // A month beyond 12 counts the whole year; nothing more is defined for it.
  if (Month > 12) {
    n += 365 + (IsLeapYear(Year) ? 1 : 0);
  } else if (Month >= 1) {
    n += kDaysBeforeMonth[Month] + (Month > 2 && IsLeapYear(Year) ? 1 : 0);
  }
  return n + Day;
}

// The result is one of three codes, not a signed order, so test it against the constants. Two
// different invalid dates compare as equal.
int tObDate::Compare(const tObDate& other) const {
  const std::int32_t a = SerialDay();
  const std::int32_t b = other.SerialDay();
  if (a == b) return kDateEqual;
  return a < b ? kDateEarlier : kDateLater;
}

std::int32_t tObDate::DiffDays(const tObDate& other) const {
  // Widened because a date with year 0 that is not null can have a negative day number, whose
  // distance to a null date exceeds 32 bits.
  return ClampToInt32(std::llabs(static_cast<std::int64_t>(GetDayNumber()) - other.GetDayNumber()));
}

tObDate& tObDate::PrevDay() {
  if (!IsCalendarDay(*this) || (Year == 1 && Month == 1 && Day == 1)) return *this;
  if (Day > 1) {
    --Day;
  } else if (Month > 1) {
    --Month;
    Day = static_cast<std::uint16_t>(DaysOfMonth(Month, Year));
  } else {
    --Year;
    Month = 12;
    Day = 31;
  }
  return *this;
}

tObDate& tObDate::NextDay() {
  // The last day of 65535 stays, as the 16-bit year would wrap to 0.
  if (!IsCalendarDay(*this) || (Year == 65535 && Month == 12 && Day == 31)) return *this;
  if (Day < DaysOfMonth(Month, Year)) {
    ++Day;
  } else if (Month < 12) {
    ++Month;
    Day = 1;
  } else {
    ++Year;
    Month = 1;
    Day = 1;
  }
  return *this;
}

int tObDate::GetDayOfWeek() const { return WeekdayOfSerial(SerialDay()); }

void tObDate::GetWeekOfYear(std::uint16_t& week, std::uint16_t& year) const {
  // The ISO week belongs to the year of its Thursday, which is this date's
  // calendar year or a neighbour.
  const std::int32_t serial = SerialDay();
  const int weekday = WeekdayOfSerial(serial);
  // Sunday counts as day 7, so this goes back to the Sunday before the week and on to its
  // Thursday. Friday 01.01.2021 is serial 44197, its Thursday 44196 lies in 2020, and (44196 -
  // 43831) / 7 + 1 gives week 53.
  const std::int32_t thursday = serial - (weekday == 0 ? 7 : weekday) + 4;
  // SerialDay has already replaced an invalid date by 31.12.2099, so the starting year must match
  // that.
  std::int32_t y = IsValid() ? Year : 2099;
  if (thursday < SerialOfNewYear(y)) {
    --y;
  } else if (thursday >= SerialOfNewYear(y + 1)) {
    ++y;
  }
  week = static_cast<std::uint16_t>((thursday - SerialOfNewYear(y)) / 7 + 1);
  year = static_cast<std::uint16_t>(y);
}

std::string tObDate::GetDateStr(std::uint8_t length) const {
  const int yearValue = length > 8 ? Year : Year % 100;
  const std::size_t yearWidth = length > 6 ? static_cast<std::size_t>(length - 6) : 0;
  std::string s = PadLeftZero(Number(Day), 2) + "." + PadLeftZero(Number(Month), 2) + "." +
                  PadLeftZero(Number(yearValue), yearWidth);
  if (length < 8) s.resize(std::min<std::size_t>(s.size(), length));
  return s;
}

std::string tObDate::GetSortDateStr(std::uint8_t length) const {
  std::string text;
  AppendSortDateStr(text, length);
  return text;
}

void tObDate::AppendSortDateStr(std::string& out, std::uint8_t length) const {
  const int yearValue = length > 6 ? Year : Year % 100;
  const std::size_t yearWidth = length > 4 ? static_cast<std::size_t>(length - 4) : 0;
  // Written in place: the absence caches make a sort key of two such texts
  // per absence. Each part as PadLeftZero(Number(value), width) gives it.
  [[maybe_unused]] const std::size_t start = out.size();
  AppendZeroPadded(out, yearValue, yearWidth);
  AppendZeroPadded(out, Month, 2);
  AppendZeroPadded(out, Day, 2);
#ifndef NDEBUG
  if (out.compare(start, std::string::npos,
                  PadLeftZero(Number(yearValue), yearWidth) + PadLeftZero(Number(Month), 2) + PadLeftZero(Number(Day), 2)) !=
      0) {
    throw std::logic_error("tObDate::GetSortDateStr differs from its padded parts");
  }
#endif
}

std::string tObDate::GetKey() const {
  std::string key(4, '\0');
  // High byte first, so that bytes compare like the number: 2023 gives 07 E7, 2024 gives 07 E8.
  key[0] = static_cast<char>(Year >> 8);
  key[1] = static_cast<char>(Year & 0xFF);
  key[2] = static_cast<char>(Month & 0xFF);
  key[3] = static_cast<char>(Day & 0xFF);
  return key;
}

// ---- tObDateRange ----

void tObDateRange::Clear() {
  From.Clear();
  To.Clear();
}

std::int32_t tObDateRange::GetDayCount() const {
  // A reversed range gives zero or less: 10.03. to 08.03. is -2 + 1 = -1. ContainsWeekday relies
  // on this.
  return ClampToInt32(static_cast<std::int64_t>(To.GetDayNumber()) - From.GetDayNumber() + 1);
}

std::int32_t tObDateRange::GetOverlapDays(const tObDateRange& other) const {
  const std::int64_t to = std::min(To.GetDayNumber(), other.To.GetDayNumber());
  // A null From is the latest day, not the earliest, so against a finite end it gives 0. 01.03. to
  // 10.03. and 08.03. to 20.03. share 10 - 8 + 1 = 3 days.
  const std::int64_t from = std::max(From.GetDayNumber(), other.From.GetDayNumber());
  const std::int64_t n = to - from + 1;
  return n < 0 ? 0 : ClampToInt32(n);
}

std::int32_t tObDateRange::GetIntersection(const tObDateRange& other, tObDateRange& result) const {
  // On equal day numbers the other range's date is taken.
  const tObDate from = From.GetDayNumber() > other.From.GetDayNumber() ? From : other.From;
  const tObDate to = To.GetDayNumber() < other.To.GetDayNumber() ? To : other.To;
  // Written only after both dates are copied, so result may be one of the two input ranges.
  result.From = from;
  result.To = to;
  const std::int64_t diff = static_cast<std::int64_t>(to.GetDayNumber()) - from.GetDayNumber();
  if (diff >= 0 && diff <= 2147483646) return static_cast<std::int32_t>(diff + 1);
  result.Clear();
  return 0;
}

bool tObDateRange::ContainsDate(const tObDate& date) const {
  // Asked for every day against every absence of an employee: valid dates
  // order as (year, month, day), which spares the three day numbers.
  if (From.IsValid() && To.IsValid() && date.IsValid()) {
    // Valid months and days fit in 8 bits, so the parts cannot overlap: 05.03.2024 becomes
    // 0x07E80305.
    const auto order = [](const tObDate& d) {
      return (static_cast<std::uint32_t>(d.Year) << 16) | (static_cast<std::uint32_t>(d.Month) << 8) | d.Day;
    };
    const std::uint32_t day = order(date);
    return order(From) <= day && day <= order(To);
  }
  // Here a null To leaves the range open up to 31.12.2099, while a null From starts it only on
  // that day.
  return !(From.Compare(date) == kDateLater || To.Compare(date) == kDateEarlier);
}

bool tObDateRange::ContainsWeekday(std::uint8_t weekday) const {
  const std::int32_t n = GetDayCount();
  if (n >= 7) return true;  // an open To gives a very large count
  if (n < 1) return false;
  const int first = From.GetDayOfWeek() == 0 ? 7 : From.GetDayOfWeek();  // 1 Monday .. 7 Sunday
  const int w = weekday == 0 ? 7 : weekday;
  // Counts the days from the first weekday to the wanted one. Friday to Monday has n = 4: Monday
  // gives (1 - 5 + 7) % 7 = 3 and is contained, Tuesday gives 4 and is not.
  return ((w - first + 7) % 7) < n;
}

// ---- TObDateRange_ListEntry ----

void TObDateRange_ListEntry::Clear() {
  tObDateRange::Clear();
  Key.clear();
}

// Changing From or To does not refresh Key, and the list searches by Key alone, so call this after
// setting both and before inserting.
void TObDateRange_ListEntry::MakeKey() { Key = From.GetKey() + To.GetKey(); }

// A range with a null To is not valid here, although ContainsDate accepts it as open.
bool tObDateRange::IsValid() const { return From.IsValid() && To.IsValid() && From.Compare(To) != kDateLater; }

}  // namespace kalvex
