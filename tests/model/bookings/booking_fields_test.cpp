// The field conversions of the booking readers: a column's last conversion
// answers exactly what a conversion of each value on its own gives.
#include "model/bookings/booking_fields.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/datetime.h"

namespace kalvex::booking_fields {
namespace {

// Values as a column meets them row after row: repeats, a change and back,
// a null between two equal values, a time of day on a date, 0 and a
// negative value.
std::vector<Value> ColumnValues() {
  const double may1 = EncodeDate(2024, 5, 1), may2 = EncodeDate(2024, 5, 2);
  return {Value::Date(may1),       Value::Date(may1), Value::Date(may2),     Value::Date(may1),
          Value(),                 Value::Date(may1), Value::DateTime(may2 + 0.25),
          Value::DateTime(may2 + 0.25), Value::Date(0), Value::Date(0),     Value::Date(-1.5),
          Value::Date(may2)};
}

TEST(BookingFields, LastConversionGivesWhatEachValueGivesAlone) {
  LastConversion<tObDate> dates;
  LastConversion<tObTime> times;
  int row = 0;
  for (const Value& v : ColumnValues()) {
    EXPECT_EQ(FieldDate(v, dates), FieldDate(v)) << "row " << row;
    EXPECT_EQ(FieldTime(v, times), FieldTime(v)) << "row " << row;
    ++row;
  }
}

}  // namespace
}  // namespace kalvex::booking_fields
