/*
 * Pins down how a date and time is held in one double: whole days counted from 1899-12-30, plus
 * the time of day as a fraction. The tests go from known day numbers and refused input to
 * rounding, values before day 0 and ISO text, and end with the clock.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(DateTimeSerial, KnownDates) {
  struct Case {
    int y, m, d;
    double serial;
  };
  const Case cases[] = {
      {1899, 12, 30, 0},     {1899, 12, 31, 1},      {1900, 1, 1, 2},      {1899, 12, 29, -1},
      {2000, 2, 29, 36585},  {2024, 2, 29, 45351},   {1970, 1, 1, 25569},  {2399, 12, 31, 182622},
      {1, 1, 1, -693593},    {9999, 12, 31, 2958465},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    const CivilDate back = DecodeDate(c.serial);
    EXPECT_EQ(back, (CivilDate{c.y, c.m, c.d})) << c.serial;
  }
}

TEST(DateTimeSerial, InvalidDatesAndTimes) {
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29));
  // 2100 is divisible by 100 but not by 400, so it has no 29 February; 2400 has one.
  EXPECT_FALSE(TryEncodeDate(2100, 2, 29));
  EXPECT_TRUE(TryEncodeDate(2400, 2, 29));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1));
  // 24:00 exactly is accepted as a whole day, 1.0, but one millisecond more is refused.
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 1));
  EXPECT_FALSE(TryEncodeTime(23, 60, 0, 0));
  EXPECT_EQ(*TryEncodeTime(24, 0, 0, 0), 1.0);
  EXPECT_THROW(EncodeDate(2023, 2, 29), std::invalid_argument);
}

TEST(DateTimeSerial, TimeRoundTripsToTheMillisecond) {
  for (int h : {0, 7, 12, 23}) {
    for (int n : {0, 29, 59}) {
      for (int s : {0, 30, 59}) {
        for (int ms : {0, 1, 499, 500, 999}) {
          // The sum is seldom exact in binary, so decoding has to round; cutting off could turn
          // 499 ms into 498.
          const TDateTime v = EncodeDate(2024, 2, 29) + EncodeTime(h, n, s, ms);
          EXPECT_EQ(DecodeTime(v), (CivilTime{h, n, s, ms}));
          EXPECT_EQ(DecodeDate(v), (CivilDate{2024, 2, 29}));
        }
      }
    }
  }
}

TEST(DateTimeSerial, RoundingCarriesIntoTheNextDay) {
  // This is 0.4 ms before midnight. Date and time must both be taken from the rounded value, or
  // the result would be 00:00 on the old day.
  const TDateTime almost = EncodeDate(2023, 12, 31) + (kMSecsPerDay - 0.4) / kMSecsPerDay;
  EXPECT_EQ(DecodeDate(almost), (CivilDate{2024, 1, 1}));
  EXPECT_EQ(DecodeTime(almost), (CivilTime{0, 0, 0, 0}));
  // Exact halves of a millisecond go to the even neighbour.
  EXPECT_EQ(DateTimeToMSecs(0.5 / kMSecsPerDay), 0);
  // Rounding halves up would give 1 for the case above, and cutting off would give 1 here.
  EXPECT_EQ(DateTimeToMSecs(1.5 / kMSecsPerDay), 2);
}

TEST(DateTimeSerial, NegativeValuesKeepAPositiveTimeOfDay) {
  // The whole part, -1, is the day and the fraction counts forward from its midnight, so 0.25 is
  // 06:00 on 29 December.
  EXPECT_EQ(DecodeDate(-1.25), (CivilDate{1899, 12, 29}));
  EXPECT_EQ(DecodeTime(-1.25), (CivilTime{6, 0, 0, 0}));
  // Before day 0 the time is subtracted: a plain sum would give -0.75, which is another day.
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
  EXPECT_EQ(ComposeDateTime(36585, 0.25), 36585.25);
  EXPECT_EQ(ComposeDateTime(36585, 1.0), 36586.0) << "24:00 is the next midnight";
}

TEST(DateTimeSerial, IsoTextRoundTrips) {
  const TDateTime v = EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 250);
  EXPECT_EQ(FormatIsoDateTime(v), "2024-02-29 13:05:09.250");
  EXPECT_EQ(*ParseIsoDateTime("2024-02-29 13:05:09.250"), v);
  EXPECT_EQ(*ParseIsoDateTime("2024-02-29T13:05:09.25"), v);
  EXPECT_EQ(*ParseIsoDateTime("2024-02-29"), EncodeDate(2024, 2, 29));
  // A text with only a time gives the bare fraction, without a day.
  EXPECT_EQ(*ParseIsoDateTime("24:00:00"), 1.0);
  EXPECT_EQ(*ParseIsoDateTime("07:30"), EncodeTime(7, 30, 0, 0));
  EXPECT_EQ(*ParseIsoDateTime("12:00:00.0005"), EncodeTime(12, 0, 0, 0)) << "half a millisecond rounds to even";
  EXPECT_FALSE(ParseIsoDateTime("2023-02-29"));
  EXPECT_FALSE(ParseIsoDateTime("29.02.2024"));
  EXPECT_FALSE(ParseIsoDateTime("25:00"));
}

TEST(DateTimeSerial, NowIsToday) {
  const TDateTime now = Now();
  EXPECT_EQ(DateOf(now), Today());
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
}

}  // namespace
}  // namespace kalvex
