/*
 * Turns plain numbers into the date, time and column values of test rows; the Value functions go
 * through the platform's encoders.
 */
#include "tests/support/test_values.h"

#include <cstdint>

#include "platform/datetime.h"

namespace kalvex::testing {

// The casts narrow to 16 bits unchecked, so -1 would arrive as 65535.
tObDate D(int day, int month, int year) {
  return tObDate(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
}

tObTime T(int hour, int minute, int second) {
  return tObTime(static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute),
                 static_cast<std::uint16_t>(second));
}

tObDateRange Range(const tObDate& from, const tObDate& to) {
  tObDateRange r;
  r.From = from;
  r.To = to;
  return r;
}

Value DateValue(int day, int month, int year) { return Value::Date(EncodeDate(year, month, day)); }

Value TimeValue(int hour, int minute, int second) { return Value::Time(EncodeTime(hour, minute, second, 0)); }

// The time is added onto the encoded date, so hour and minute left out give midnight.
Value DateTimeValue(int day, int month, int year, int hour, int minute) {
  return Value::DateTime(EncodeDate(year, month, day) + EncodeTime(hour, minute, 0, 0));
}

}  // namespace kalvex::testing
