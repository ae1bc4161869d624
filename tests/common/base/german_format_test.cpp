#include "common/base/german_format.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(GermanFormat, DatesTimesAndNumbers) {
  const TDateTime v = EncodeDate(2024, 2, 29) + EncodeTime(7, 5, 9, 600);
  EXPECT_EQ(FormatDate(v), "29.02.2024");
  EXPECT_EQ(FormatTime(v), "07:05:09") << "milliseconds are not shown, nor rounded up";
  EXPECT_EQ(FormatDateTime(EncodeDate(1899, 12, 30)), "30.12.1899 00:00:00");
  EXPECT_EQ(FormatDate(EncodeDate(2399, 12, 31)), "31.12.2399");
  EXPECT_EQ(FormatFixed(0.005, 2), "0,01");
  EXPECT_EQ(FormatFixed(1e15, 2), "1,000000000E+15");
  EXPECT_EQ(GermanFormatSettings.LongMonthNames[2], "März");
  EXPECT_EQ(GermanFormatSettings.ShortDayNames[1], "Mo");
}

}  // namespace
}  // namespace kalvex
