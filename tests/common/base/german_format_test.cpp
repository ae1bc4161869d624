/*
 * Checks the German text forms of dates, times and numbers against literal strings, so decimal
 * commas, grouping points, umlauts and rounding must match byte for byte.
 */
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
  // The name arrays count from zero: index 2 is March, and Monday at 1 leaves 0 for Sunday.
  EXPECT_EQ(GermanFormatSettings.LongMonthNames[2], "März");
  EXPECT_EQ(GermanFormatSettings.ShortDayNames[1], "Mo");
}

TEST(GermanFormat, FixedTakesTenDigitsThenRoundsHalfAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // 1.005 is stored slightly below the tie; at ten significant digits it reads 1.005000000, which
  // then rounds up to 1,01.
  const Case cases[] = {
      {0.005, 2, "0,01"},
      {12.125, 2, "12,13"},
      {1.005, 2, "1,01"},
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {-1e-15, 2, "0,00"},
      {0.1 - 0.4 + 0.3, 2, "0,00"},
      {-0.0, 2, "0,00"},
      {0.0000123456, 6, "0,000012"},
      {9.9999, 2, "10,00"},
      {1234.5, 3, "1234,500"},
      {123456789.126, 2, "123456789,10"},  // ten significant digits first
      {1e15, 2, "1,000000000E+15"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
  EXPECT_EQ(FormatFixed(12.125, 2, GermanFormatSettings, 15), "12,13");
}

// The function takes finished text, not a number: a minus sign is no digit to group after, and the
// exponent form has a single integer digit, so it stays as it is.
TEST(GermanFormat, ThousandsSeparatorsInTheIntegerPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"4890,00", "4.890,00"}, {"-1234567,5", "-1.234.567,5"}, {"999,99", "999,99"}, {"100000", "100.000"},
      {"0,00", "0,00"},        {"-12", "-12"},                 {"1,000000000E+15", "1,000000000E+15"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(GroupThousands(in), out) << in;
}

}  // namespace
}  // namespace kalvex
