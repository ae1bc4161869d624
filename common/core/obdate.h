// Calendar dates with a null state, date ranges with both days included, a
// sorted list of keyed date ranges, and the German month and weekday tables.
//
// A null date (0/0 with year 0, 1900 or 2000) stands for "no date"; valid
// dates lie in the years 1901 to 2399. Wherever a date becomes a date-time
// value, every date that is not valid, the null date included, becomes
// 31.12.2099, so an open end of a range behaves as a far future date. Day
// counts instead see a null date as unbounded (day number 2147483647).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/collections.h"
#include "platform/datetime.h"

namespace kalvex {

// Day number of a null date: later than every real day.
inline constexpr std::int32_t kNullDayNumber = 2147483647;

// Results of tObDate::Compare.
inline constexpr int kDateEqual = 0;
inline constexpr int kDateEarlier = 1;
inline constexpr int kDateLater = 2;

class tObDate {
 public:
  std::uint16_t Year = 0;
  std::uint16_t Month = 0;
  std::uint16_t Day = 0;

  constexpr tObDate() = default;
  constexpr tObDate(std::uint16_t day, std::uint16_t month, std::uint16_t year) : Year(year), Month(month), Day(day) {}

  void Assign(const tObDate& source) { *this = source; }
  void AssignTo(tObDate& target) const { target = *this; }

  tObDate& Clear();
  // Sets the three fields as given, without a check.
  tObDate& SetDate(std::uint16_t day, std::uint16_t month, std::uint16_t year);
  tObDate& SetDateTime(TDateTime value);
  tObDate& SetToday();

  bool IsNull() const;
  bool IsValid() const;
  // True when the date has exactly this day, month and year.
  bool IsDate(std::uint16_t day, std::uint16_t month, std::uint16_t year) const {
    return Day == day && Month == month && Year == year;
  }
  // Midnight of a valid date; 31.12.2099 for every other date. Inline: the
  // evaluation asks it for every day, booking and absence.
  TDateTime GetDateTime() const { return static_cast<TDateTime>(SerialDay()); }
  // Days since 01.01.0001 (day 1); kNullDayNumber for a null date.
  std::int32_t GetDayNumber() const;
  // kDateEqual, kDateEarlier (this before other) or kDateLater, as whole days
  // of GetDateTime: null and invalid dates count as 31.12.2099.
  int Compare(const tObDate& other) const;
  std::int32_t DiffDays(const tObDate& other) const;
  // One day back or forward across month and year ends. A date that is no
  // calendar day at all (month 0, day 0, 31.02.) stays unchanged.
  tObDate& PrevDay();
  tObDate& NextDay();
  // 0 Sunday, 1 Monday ... 6 Saturday.
  int GetDayOfWeek() const;
  // ISO 8601 week and the year that week belongs to.
  void GetWeekOfYear(std::uint16_t& week, std::uint16_t& year) const;
  // "dd.mm.yyyy" for 10, "dd.mm.yy" for 8, "dd.mm" for 5.
  std::string GetDateStr(std::uint8_t length = 10) const;
  // "yyyymmdd" for 8, "yymmdd" for 6.
  std::string GetSortDateStr(std::uint8_t length = 6) const;
  // The same text appended to out.
  void AppendSortDateStr(std::string& out, std::uint8_t length = 6) const;
  // Four bytes: high and low byte of the year, month, day. Keys of valid
  // dates sort in date order when compared as unsigned bytes. Not text.
  std::string GetKey() const;

  friend bool operator==(const tObDate&, const tObDate&) = default;

 private:
  std::int32_t SerialDay() const;
};

namespace obdate_detail {

// Days of the year before the first of each month, and of each month (non-leap year).
inline constexpr std::array<std::int32_t, 13> kDaysBeforeMonth = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
inline constexpr std::array<std::int32_t, 13> kDaysOfMonth = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// 30.12.1899, serial day 0, counted from 01.01.0001 as day 1.
inline constexpr std::int32_t kDayNumberOfSerialZero = 693594;
// Days since 01.01.0001 (day 1) of a calendar day.
constexpr std::int32_t DayNumberOf(std::int32_t year, std::int32_t month, std::int32_t day, bool leap) {
  const std::int32_t y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[static_cast<std::size_t>(month)] +
         (month > 2 && leap ? 1 : 0) + day;
}
// 31.12.2099, what every date that is not valid becomes as a date-time value.
inline constexpr std::int32_t kFarFutureSerial = DayNumberOf(2099, 12, 31, false) - kDayNumberOfSerialZero;

// The plain computation of a serial day, for the Debug check of the inline one.
void CheckSerialDay(const tObDate& date, std::int32_t dayNumber);

}  // namespace obdate_detail

// IsValid, then GetDayNumber, in one pass with the leap year told once.
inline std::int32_t tObDate::SerialDay() const {
  using namespace obdate_detail;
  if (Year <= 1900 || Year >= 2400 || Month < 1 || Month > 12 || Day < 1) return kFarFutureSerial;
  const bool leap = Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
  const std::int32_t monthDays = Month == 2 && leap ? 29 : kDaysOfMonth[Month];
  if (Day > monthDays) return kFarFutureSerial;
  const std::int32_t dayNumber = DayNumberOf(Year, Month, Day, leap);
#ifndef NDEBUG
  CheckSerialDay(*this, dayNumber);
#endif
  return dayNumber - kDayNumberOfSerialZero;
}

// A from-to range of dates, both days included.
class tObDateRange {
 public:
  tObDate From;
  tObDate To;

  void Assign(const tObDateRange& source) { *this = source; }
  void AssignTo(tObDateRange& target) const { target = *this; }
  void Clear();
  // Both dates valid and the start not after the end.
  bool IsValid() const;

  std::int32_t GetDayCount() const;
  std::int32_t GetOverlapDays(const tObDateRange& other) const;
  // The shared days into result, answered as their count; no shared day
  // clears result and answers 0.
  std::int32_t GetIntersection(const tObDateRange& other, tObDateRange& result) const;
  bool ContainsDate(const tObDate& date) const;
  // weekday: 1 Monday ... 7 Sunday, 0 also Sunday.
  bool ContainsWeekday(std::uint8_t weekday) const;

  friend bool operator==(const tObDateRange&, const tObDateRange&) = default;
};

class TObDateRange_ListEntry : public tObDateRange {
 public:
  std::string Key;  // bytes, see MakeKey

  void Assign(const TObDateRange_ListEntry& source) { *this = source; }
  void AssignTo(TObDateRange_ListEntry& target) const { target = *this; }
  void Clear();
  // Key := From.GetKey + To.GetKey (8 bytes): entries order by From, then To.
  void MakeKey();

  friend bool operator==(const TObDateRange_ListEntry&, const TObDateRange_ListEntry&) = default;
};

struct DateRangeEntryKey {
  static std::string_view KeyOf(const TObDateRange_ListEntry& e) { return e.Key; }
  static int Compare(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
};

// Date ranges ordered by their key; without Duplicates a second entry with
// the same From and To is refused.
class TObDateRange_List : public TObSortedCollection<TObDateRange_ListEntry, DateRangeEntryKey> {
 public:
  using TObSortedCollection::TObSortedCollection;
};

struct MonthTableEntry {
  std::string_view Name;
  std::uint8_t Days;  // February: 28; see DaysOfMonth for leap years
};
struct WeekdayTableEntry {
  std::string_view Name;   // filled with blanks to 10 characters
  std::string_view Short;  // two letters
};

// Index 1 to 12; entry 0 is empty.
extern const std::array<MonthTableEntry, 13> MonthTable;
// Index 0 and 7 are both Sunday, so that 0 = Sunday .. 6 = Saturday and
// 1 = Monday .. 7 = Sunday can both index it.
extern const std::array<WeekdayTableEntry, 8> WeekdayTable;

// The length of a month in a year (Gregorian leap years); 0 for a month
// outside 1..12.
int DaysOfMonth(int month, int year);

}  // namespace kalvex
