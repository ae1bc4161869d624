// Conversions of single field values into the record types, by the same
// rules as the readers' helpers (reader_helpers.h): a NULL date is the null
// date (an open end), a time column gives its time of day, a NULL number is
// 0. They work on a value rather than a column name, so that the field
// binding of the production bookings reads by position through the very
// same conversions as the reader by name.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "platform/debug_check.h"
#include "platform/value.h"

namespace kalvex::booking_fields {

inline tObDate FieldDate(const Value& v) {
  tObDate d;
  if (!v.IsNull()) d.SetDateTime(v.AsDateTime());
  return d;
}

inline tObTime FieldTime(const Value& v) {
  tObTime t;
  if (!v.IsNull()) t.SetDateTime(v.AsDateTime());
  return t;
}

// The last value of one column converted, with what it gave. Rule: a
// conversion depends on the value alone, so the same value gives the same
// date or time again. Rows come by employee and day, so a column's value
// mostly repeats the row before (a day's bookings, an unchanged original),
// which then costs a comparison in place of the calendar arithmetic. NaN,
// the value at start, equals nothing.
template <class Converted>
class LastConversion {
 public:
  const Converted& Of(TDateTime v) {
    if (v != value_) {
      converted_.SetDateTime(v);
      value_ = v;
    } else if constexpr (kDebugChecks) {
      Converted fresh;
      fresh.SetDateTime(v);
      KALVEX_CHECK_RULE(fresh == converted_, "LastConversion: a value converted again gives what it gave before");
    }
    return converted_;
  }

 private:
  TDateTime value_ = std::numeric_limits<TDateTime>::quiet_NaN();
  Converted converted_;
};

// FieldDate and FieldTime through the column's last conversion.
inline tObDate FieldDate(const Value& v, LastConversion<tObDate>& last) {
  return v.IsNull() ? tObDate() : last.Of(v.AsDateTime());
}
inline tObTime FieldTime(const Value& v, LastConversion<tObTime>& last) {
  return v.IsNull() ? tObTime() : last.Of(v.AsDateTime());
}

inline TDateTime FieldDateTime(const Value& v) { return v.IsNull() ? 0 : v.AsDateTime(); }
inline std::int32_t FieldInt(const Value& v) { return VarAsIntDef(v, 0); }
inline std::int64_t FieldInt64(const Value& v) { return VarAsInt64Def(v, 0); }
inline std::uint8_t FieldByte(const Value& v) { return static_cast<std::uint8_t>(VarAsIntDef(v, 0)); }
inline std::int16_t FieldSmall(const Value& v) { return static_cast<std::int16_t>(VarAsIntDef(v, 0)); }
inline bool FieldBool(const Value& v) { return VarAsBool(v); }
inline double FieldDouble(const Value& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }
inline std::string FieldText(const Value& v) { return v.IsNull() ? std::string() : v.AsString(); }

// A date as a query parameter; a null or invalid date binds as 31.12.2099,
// so an open end of a range reaches far into the future.
inline Value DateParam(const tObDate& d) { return Value::Date(d.GetDateTime()); }

}  // namespace kalvex::booking_fields
