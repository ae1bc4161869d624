/*
 * Exercises the clock-time type tObTime, its ranges and the free functions on day numbers, mostly
 * through tables of input and expected result. Three ways of counting meet here and must be kept
 * apart: whole minutes rounded from seconds, exact seconds, and fractions of a day held in a
 * double. Times and ranges are built by two small helpers and compared as text, so a failure shows
 * a readable clock time. Hours above 23 are legal in many cases and stand for durations or for the
 * next day, which is why wrapping and non-wrapping calls are tested side by side.
 */
#include "common/core/obtime.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace kalvex {
namespace {

// The width in %02u is a minimum, so hours beyond two digits print in full, as in "65535:59:00".
std::string Str(const tObTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", t.Hour, t.Minute, t.Second);
  return buf;
}

// Sets the two ends only; the stored durations do not follow from them until CalcDurationMin or
// CalcDurationSec is called.
tObTimeRange Range(tObTime start, tObTime end) {
  tObTimeRange r;
  r.Start = start;
  r.End = end;
  return r;
}

// Each time is rounded to a minute before any arithmetic. 07:30:40 counts as 451, so its distance
// to 08:00:00 is 480 - 451 = 29.
TEST(ObTimeTest, MinutesCountThirtySecondsAsOneMore) {
  EXPECT_EQ(tObTime(8, 0, 29).GetMinutes(), 480);
  EXPECT_EQ(tObTime(8, 0, 30).GetMinutes(), 481);
  EXPECT_EQ(tObTime(24, 0, 0).GetMinutes(), 1440);
  EXPECT_EQ(tObTime(24, 0, 0).GetSeconds(), 86400);
  EXPECT_EQ(tObTime(8, 0, 0).DiffMinutes(tObTime(7, 30, 40)), 29);
}

TEST(ObTimeTest, ValidityAndDateTimeFraction) {
  struct Case {
    tObTime t;
    bool valid;
    double fraction;
  } cases[] = {
      {{0, 0, 0}, true, 0.0},
      {{12, 0, 0}, true, 0.5},
      {{23, 59, 59}, true, 86399.0 / 86400.0},
      {{24, 0, 0}, true, 0.0},  // the end of a day is midnight again
      {{24, 0, 1}, false, 0.0},
      {{10, 60, 0}, false, 0.0},
      {{10, 0, 60}, false, 0.0},
      {{25, 0, 0}, false, 0.0},
  };
  // A fraction of 0.0 is ambiguous: midnight, 24:00:00 and each invalid time in the table give it.
  // A caller that must tell them apart has to ask IsValid first.
  for (const auto& c : cases) {
    EXPECT_EQ(c.t.IsValid(), c.valid) << Str(c.t);
    EXPECT_DOUBLE_EQ(c.t.GetDateTime(), c.fraction) << Str(c.t);
  }
  EXPECT_TRUE(tObTime(24, 0, 0).Is24());
  EXPECT_TRUE(tObTime().IsZero());
}

// The OfDay setters reduce the count to one day, also from below: 90000 - 86400 = 3600 gives
// 01:00:00, and -60 becomes 86340, which is 23:59:00. The plain setters keep the surplus as hours,
// so 90000 seconds stay 25:00:00. SetMinutes also zeroes the old seconds. SetDateTime drops the
// whole days and absorbs an error of 0.4 ms below noon instead of falling back to 11:59:59.
// SetTime stores its arguments as given.
TEST(ObTimeTest, SettersSplitCounts) {
  struct Case {
    const char* what;
    tObTime got;
    const char* want;
  } cases[] = {
      {"SetSecondsOfDay(90000)", tObTime().SetSecondsOfDay(90000), "01:00:00"},
      {"SetSeconds(90000)", tObTime().SetSeconds(90000), "25:00:00"},
      {"SetSecondsOfDay(86400)", tObTime().SetSecondsOfDay(86400), "00:00:00"},
      {"SetSecondsOfDay(-60)", tObTime().SetSecondsOfDay(-60), "23:59:00"},
      {"SetMinutesOfDay(1440)", tObTime().SetMinutesOfDay(1440), "00:00:00"},
      {"SetMinutesOfDay(-1)", tObTime().SetMinutesOfDay(-1), "23:59:00"},
      {"SetMinutesOfDay(1501)", tObTime().SetMinutesOfDay(1501), "01:01:00"},
      {"SetMinutes(1501)", tObTime(1, 1, 1).SetMinutes(1501), "25:01:00"},
      {"SetSeconds(3661)", tObTime().SetSeconds(3661), "01:01:01"},
      {"SetDateTime(1.75 + 1ms)", tObTime().SetDateTime(1.75 + kOneMillisecond), "18:00:00"},
      {"SetDateTime(0.5 - 0.4ms)", tObTime().SetDateTime(0.5 - 0.4 * kOneMillisecond), "12:00:00"},
      {"SetTime unchecked", tObTime().SetTime(30, 70, 80), "30:70:80"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(c.got), c.want) << c.what;
}

TEST(ObTimeTest, DurationSettersRejectWhatTheFieldsCannotHold) {
  tObTime t(1, 2, 3);
  EXPECT_THROW(t.SetSeconds(-1), std::invalid_argument);
  EXPECT_THROW(t.SetMinutes(-1), std::invalid_argument);
  // 65536 hours is the first count refused; the last one accepted is 65535 hours and 59 minutes,
  // checked at the end of this test.
  EXPECT_THROW(t.SetMinutes(65536 * 60), std::invalid_argument);
  EXPECT_THROW(t.SetSeconds(std::numeric_limits<std::int32_t>::max()), std::invalid_argument);
  EXPECT_EQ(Str(t), "01:02:03") << "a rejected count changes nothing";
  EXPECT_EQ(Str(t.SetMinutes(65535 * 60 + 59)), "65535:59:00");
}

// The end of a range over midnight moves to the next day, so 22:00-06:00 covers 22:00 to 30:00.
// The tested time is not moved with it: 02:00 lies outside, and a caller who means the following
// night has to pass 26:00. Both ends belong to the range.
TEST(ObTimeTest, IsInRangeDoesNotShiftTheTime) {
  const tObTimeRange night = Range({22, 0, 0}, {6, 0, 0});
  EXPECT_TRUE(tObTime(23, 0, 0).IsInRange(night));
  EXPECT_TRUE(tObTime(26, 0, 0).IsInRange(night));
  EXPECT_FALSE(tObTime(2, 0, 0).IsInRange(night));
  EXPECT_TRUE(tObTime(30, 0, 0).IsInRange(night)) << "06:00 of the next day is the end, inclusive";
  const tObTimeRange day = Range({8, 0, 0}, {24, 0, 0});
  EXPECT_TRUE(IsTimeInRange(day, tObTime(8, 0, 0)));
  EXPECT_TRUE(IsTimeInRange(day, tObTime(24, 0, 0)));
  EXPECT_FALSE(IsTimeInRange(day, tObTime(7, 59, 59)));
}

// The remainder above the last grid point is compared with the threshold, and reaching it rounds
// up: 08:07:30 leaves 7:30 on a 15-minute grid and goes to 08:15. With threshold 0 even a
// remainder of 0 reaches it, so a time already on the grid moves one step on. The result is then
// reduced to one day, which turns 23:59:45 into 00:00:00 rather than 24:00:00.
TEST(ObTimeTest, RoundByStepAndThreshold) {
  tObRound quarter;
  quarter.Step = {0, 15, 0};
  quarter.Threshold = {0, 7, 30};
  tObRound quarterUp;
  quarterUp.Step = {0, 15, 0};
  tObRound minute;
  minute.Step = {0, 1, 0};
  minute.Threshold = {0, 0, 30};
  // Step stays zero here, so the threshold of five minutes must have no effect.
  tObRound none;
  none.Threshold = {0, 5, 0};
  struct Case {
    const char* what;
    tObTime t;
    const tObRound& rule;
    const char* want;
  } cases[] = {
      {"below threshold", {8, 7, 29}, quarter, "08:00:00"},
      {"at threshold", {8, 7, 30}, quarter, "08:15:00"},
      {"on the grid stays", {8, 0, 0}, quarter, "08:00:00"},
      {"threshold 0 moves a time on the grid up", {8, 0, 0}, quarterUp, "08:15:00"},
      {"threshold 0, just after the grid", {8, 0, 1}, quarterUp, "08:15:00"},
      {"wraps at the end of the day", {23, 59, 45}, minute, "00:00:00"},
      {"23:59:29 rounds down", {23, 59, 29}, minute, "23:59:00"},
      {"24:00:00 on the grid wraps to midnight", {24, 0, 0}, minute, "00:00:00"},
      {"step 0 changes nothing", {8, 7, 31}, none, "08:07:31"},
      {"duration past a day wraps", {25, 0, 0}, minute, "01:00:00"},
  };
  for (const auto& c : cases) {
    tObTime t = c.t;
    EXPECT_EQ(Str(t.RoundBy(c.rule)), c.want) << c.what;
  }
}

// A negative difference gets one day added: 06:00 - 22:00 is 360 - 1320 + 1440 = 480 minutes.
// Equal ends give 0, not a full day; a full day needs 24:00 as its end. Minutes and seconds are
// worked out separately, so 08:00:00-16:30:30 has 511 minutes (991 - 480) but 30630 seconds, which
// is 510.5 minutes.
TEST(ObTimeRangeTest, DurationsWrapOverMidnight) {
  struct Case {
    tObTime start, end;
    int minutes, seconds;
  } cases[] = {
      {{22, 0, 0}, {6, 0, 0}, 480, 28800},
      {{8, 0, 0}, {8, 0, 0}, 0, 0},
      {{0, 0, 0}, {24, 0, 0}, 1440, 86400},
      {{8, 0, 0}, {16, 30, 30}, 511, 30630},
      {{23, 59, 59}, {0, 0, 0}, 0, 1},  // 23:59:59 counts as minute 1440
  };
  for (const auto& c : cases) {
    tObTimeRange r = Range(c.start, c.end);
    r.CalcDurationMin();
    r.CalcDurationSec();
    EXPECT_EQ(r.DurationMin, c.minutes) << Str(c.start) << "-" << Str(c.end);
    EXPECT_EQ(r.DurationSec, c.seconds) << Str(c.start) << "-" << Str(c.end);
  }
  tObTimeRange r = Range({1, 0, 0}, {2, 0, 0});
  r.CalcDurationMin();
  r.Start = {0, 0, 0};
  EXPECT_EQ(r.DurationMin, 60) << "stored, not recomputed";
  EXPECT_FALSE(r.IsEmpty());
  r.Clear();
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.DurationMin, 0);
}

// The overlap runs from the later start to the earlier end, after an end before its start has
// moved on by 1440. For 22:00-02:00 and 23:00-01:00 that is 1380 to 1500, hence 120. The limits
// are reported even without an overlap and may then be reversed, as in 1320 and 300, so callers
// must test the returned length first.
TEST(ObTimeRangeTest, OverlapAndIntersection) {
  struct Case {
    tObTimeRange a, b;
    int overlap, from, to;
  } cases[] = {
      {Range({8, 0, 0}, {12, 0, 0}), Range({11, 0, 0}, {14, 0, 0}), 60, 660, 720},
      {Range({8, 0, 0}, {10, 0, 0}), Range({10, 0, 0}, {12, 0, 0}), 0, 600, 600},
      {Range({22, 0, 0}, {2, 0, 0}), Range({23, 0, 0}, {1, 0, 0}), 120, 1380, 1500},
      // One axis from midnight: the early part of the other window is not seen.
      {Range({22, 0, 0}, {6, 0, 0}), Range({1, 0, 0}, {5, 0, 0}), 0, 1320, 300},
      {Range({0, 0, 0}, {24, 0, 0}), Range({8, 0, 0}, {9, 0, 0}), 60, 480, 540},
  };
  for (const auto& c : cases) {
    int from = -1;
    int to = -1;
    // This call fills from and to, which the next two checks read, so it has to come first.
    EXPECT_EQ(c.a.GetOverlap(c.b, from, to), c.overlap) << Str(c.a.Start) << " " << Str(c.b.Start);
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
    EXPECT_EQ(c.a.GetOverlapMinutes(c.b), c.overlap);
  }

  // The result starts with other values to show that it is overwritten: with ends that may pass
  // 24:00, or emptied when the ranges only touch.
  tObTimeRange result = Range({9, 9, 9}, {9, 9, 9});
  EXPECT_EQ(Range({22, 0, 0}, {2, 0, 0}).GetIntersection(Range({23, 0, 0}, {1, 0, 0}), result), 120);
  EXPECT_EQ(Str(result.Start), "23:00:00");
  EXPECT_EQ(Str(result.End), "25:00:00");
  EXPECT_EQ(Range({8, 0, 0}, {10, 0, 0}).GetIntersection(Range({10, 0, 0}, {12, 0, 0}), result), 0);
  EXPECT_TRUE(result.IsEmpty());
}

// Here the day of each end is given by its flag, which adds 1440 minutes. With both flags set,
// start and end move together and the duration remains 480.
TEST(ObTimeRangeExtTest, NextDayFlagsShiftTheEnds) {
  tObTimeRangeExt r;
  r.Start = {22, 0, 0};
  r.End = {6, 0, 0};
  r.EndNextDay = true;
  r.CalcDurationMin();
  r.CalcDurationSec();
  EXPECT_EQ(r.DurationMin, 480);
  EXPECT_EQ(r.DurationSec, 28800);
  r.StartNextDay = true;
  r.CalcDurationMin();
  EXPECT_EQ(r.DurationMin, 480);
  EXPECT_EQ(r.GetStartMinutes(), 1320 + 1440);
  EXPECT_EQ(r.GetEndMinutes(), 360 + 1440);

  // A flag alone makes the range non-empty, although both times are zero.
  tObTimeRangeExt flagsOnly;
  flagsOnly.EndNextDay = true;
  EXPECT_FALSE(flagsOnly.IsEmpty());
  flagsOnly.Clear();
  EXPECT_TRUE(flagsOnly.IsEmpty());
}

// Exact halves go to the even number: 7.5 becomes 8, but 22.5 becomes 22. Values too large for the
// result are held at its maximum, and NaN gives 0.
TEST(HoursConversionTest, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double hours;
    int minutes;
  } cases[] = {
      {7.5, 450}, {0.01, 1}, {0.125, 8} /* 7.5 min */, {0.375, 22} /* 22.5 min */, {0.0, 0},
      {-0.125, -8}, {-0.375, -22}, {1e12, std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HoursToMinutes(c.hours), c.minutes) << c.hours;

  EXPECT_EQ(HoursToSeconds(0.5), 1800);
  const double halfSecond = 1.0 / 7200.0;
  // Makes sure the input really is an exact half after the multiplication; otherwise the next
  // check would not test a tie.
  ASSERT_EQ(halfSecond * 60.0 * 60.0, 0.5);
  EXPECT_EQ(HoursToSeconds(halfSecond), 0);
  EXPECT_DOUBLE_EQ(MinutesToHours(90), 1.5);
  EXPECT_DOUBLE_EQ(SecondsToHours(5400), 1.5);
}

TEST(DateTimeFunctionsTest, EncodeTimeFractionHasNoCheck) {
  EXPECT_DOUBLE_EQ(EncodeTimeFraction(12, 0, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(EncodeTimeFraction(36, 0, 0, 0), 1.5);
  EXPECT_DOUBLE_EQ(EncodeTimeFraction(0, 0, 1, 0), OneSecond);
  EXPECT_DOUBLE_EQ(OneSecond, 1.0 / 86400.0);
}

// Without an overlap both limits are set to 0, so earlier values do not survive a failed call.
// Touching ranges do not overlap.
TEST(DateTimeFunctionsTest, OverlapsOfDateTimeRanges) {
  const double day = 45000.0;
  const double minute = 1.0 / 1440.0;
  double from = -1;
  double to = -1;
  EXPECT_TRUE(GetDateTimeOverlap(day, day + 0.5, day + 0.25, day + 1, from, to));
  EXPECT_DOUBLE_EQ(from, day + 0.25);
  EXPECT_DOUBLE_EQ(to, day + 0.5);
  EXPECT_FALSE(GetDateTimeOverlap(day, day + 0.5, day + 0.5, day + 1, from, to)) << "touching";
  EXPECT_EQ(from, 0.0);
  EXPECT_EQ(to, 0.0);

  // 08:00-08:10 and 08:05-08:20 overlap by 5, 08:00-08:10 and 07:00-09:00 by 10 minutes.
  const double a = day + 480 * minute;
  const double b = day + 490 * minute;
  // The common part is 10 minutes: too short for a minimum of 15, while a minimum of exactly 10 is
  // met.
  EXPECT_FALSE(GetDateTimeOverlapMin(a, b, day + 420 * minute, day + 540 * minute, 15 * minute, from, to));
  EXPECT_EQ(from, 0.0);
  EXPECT_TRUE(GetDateTimeOverlapMin(a, b, day + 420 * minute, day + 540 * minute, 10 * minute, from, to));
  EXPECT_DOUBLE_EQ(from, a);
  EXPECT_DOUBLE_EQ(to, b);
  EXPECT_FALSE(GetDateTimeOverlapMin(a, b, b, b + 1, 0.0, from, to)) << "touching, even for minimum 0";
}

// A reversed pair gives 0, not a negative count. Near day 45000 a double resolves a little under a
// microsecond, so the 59-second difference may not be exact and still has to count as 59.
TEST(DateTimeFunctionsTest, SecondsBetween) {
  const double a = 45000.25;
  EXPECT_EQ(GetSecondsBetween(a, a + 1.5), 129600);
  EXPECT_EQ(GetSecondsBetween(a + 1.5, a), 0);
  EXPECT_EQ(GetSecondsBetween(a, a), 0);
  EXPECT_EQ(GetSecondsBetween(a, a + 59 * OneSecond), 59);
}

}  // namespace
}  // namespace kalvex

namespace kalvex {
namespace {

// Seconds appear at width 8 and above. The text is then cut or padded with blanks to the exact
// width, which leaves a trailing colon at width 6.
TEST(ObTimeText, WidthDecidesTheSeconds) {
  EXPECT_EQ(ObTimeToText(tObTime(7, 5, 9), 8), "07:05:09");
  EXPECT_EQ(ObTimeToText(tObTime(7, 5, 9), 5), "07:05");
  EXPECT_EQ(ObTimeToText(tObTime(24, 0, 0), 6), "24:00:");
  EXPECT_EQ(ObTimeToText(tObTime(23, 59, 1), 10), "23:59:01  ");
}

}  // namespace
}  // namespace kalvex
