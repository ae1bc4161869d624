/*
 * Pins the calendar rules of the date type, the date range built from two of them, and the sorted
 * list of ranges. Much of it concerns dates that are null or no calendar day: they are values the
 * type must carry, not errors, and which date stands in for them depends on the method. Keys made
 * from dates are compared as bytes, which ties the order of the range list to the date order
 * checked before it. Expected values are literal calendar facts, with weeks counted the ISO way.
 */
#include "common/core/obdate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvex {
namespace {

// Takes plain ints to spare casts in the tables and checks nothing, so days such as 31.2. can be
// built on purpose.
tObDate D(int day, int month, int year) {
  return tObDate(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
}

// The ends are stored as given; tests use reversed ranges to show that they hold no day.
tObDateRange R(tObDate from, tObDate to) {
  tObDateRange r;
  r.From = from;
  r.To = to;
  return r;
}

const tObDate kNull;

// Null needs day and month both 0 and is not tied to one year: 0.0.1900 and 0.0.2000 are null,
// while 0.0.2024 is neither null nor valid. Valid years run from 1901 to 2399. 2100 has no 29
// February because centuries are leap years only when divisible by 400.
TEST(ObDateTest, NullValidAndInvalid) {
  struct Case {
    tObDate d;
    bool null, valid;
  } cases[] = {
      {kNull, true, false},           {D(0, 0, 2000), true, false},   {D(0, 0, 1900), true, false},
      {D(0, 1, 2000), false, false},  {D(0, 0, 2024), false, false},  {D(29, 2, 2024), false, true},
      {D(29, 2, 2023), false, false}, {D(29, 2, 2100), false, false}, {D(29, 2, 2000), false, true},
      {D(31, 12, 1900), false, false}, {D(1, 1, 1901), false, true},  {D(31, 12, 2399), false, true},
      {D(1, 1, 2400), false, false},  {D(31, 4, 2024), false, false}, {D(1, 13, 2024), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.d.IsNull(), c.null) << c.d.GetDateStr(10);
    EXPECT_EQ(c.d.IsValid(), c.valid) << c.d.GetDateStr(10);
    // Null and invalid dates alike turn into 31.12.2099 here, so a caller cannot tell them from
    // that real day by the result.
    const double want = c.valid ? EncodeDate(c.d.Year, c.d.Month, c.d.Day) : EncodeDate(2099, 12, 31);
    EXPECT_EQ(c.d.GetDateTime(), want) << c.d.GetDateStr(10);
  }
}

TEST(ObDateTest, DayNumbersCompareAndDiff) {
  EXPECT_EQ(D(1, 1, 1).GetDayNumber(), 1);
  EXPECT_EQ(D(2, 1, 1).GetDayNumber(), 2);
  // As a day number null is the largest 32-bit value, not the number of 31.12.2099 that Compare
  // uses for it below. Day counts and comparisons therefore treat an open end differently.
  EXPECT_EQ(kNull.GetDayNumber(), 2147483647);
  EXPECT_EQ(D(1, 3, 2024).GetDayNumber() - D(28, 2, 2024).GetDayNumber(), 2);
  EXPECT_EQ(D(1, 3, 2100).GetDayNumber() - D(28, 2, 2100).GetDayNumber(), 1);
  EXPECT_EQ(D(1, 1, 2024).DiffDays(D(31, 12, 2023)), 1);
  // The difference has no sign: swapping the two dates gives 1 again.
  EXPECT_EQ(D(31, 12, 2023).DiffDays(D(1, 1, 2024)), 1);

  EXPECT_EQ(kNull.Compare(D(31, 12, 2099)), kDateEqual);
  EXPECT_EQ(kNull.Compare(D(1, 1, 2024)), kDateLater);
  EXPECT_EQ(D(1, 1, 2024).Compare(kNull), kDateEarlier);
  EXPECT_EQ(D(31, 2, 2024).Compare(kNull), kDateEqual) << "invalid counts as 31.12.2099";
  EXPECT_EQ(D(2, 1, 2024).Compare(D(1, 1, 2024)), kDateLater);
}

// Null and impossible dates stay as they are. 31.12.1900 still steps to 1.1.1901 although IsValid
// refuses it, so being a real calendar day is what counts for stepping, not the range of valid
// years.
TEST(ObDateTest, PrevAndNextDayCrossMonthsAndYears) {
  struct Case {
    tObDate from;
    bool next;
    tObDate want;
  } cases[] = {
      {D(1, 3, 2024), false, D(29, 2, 2024)}, {D(1, 3, 2023), false, D(28, 2, 2023)},
      {D(1, 1, 2024), false, D(31, 12, 2023)}, {D(28, 2, 2023), true, D(1, 3, 2023)},
      {D(28, 2, 2024), true, D(29, 2, 2024)}, {D(31, 12, 2023), true, D(1, 1, 2024)},
      {D(31, 12, 1900), true, D(1, 1, 1901)}, {kNull, true, kNull},
      {D(0, 1, 2024), false, D(0, 1, 2024)},   {D(31, 2, 2024), true, D(31, 2, 2024)},
  };
  for (const auto& c : cases) {
    tObDate d = c.from;
    if (c.next) {
      d.NextDay();
    } else {
      d.PrevDay();
    }
    EXPECT_EQ(d, c.want) << c.from.GetDateStr(10) << (c.next ? " next" : " prev");
  }
}

TEST(ObDateTest, WeekdaysAndIsoWeeks) {
  // Sunday is 0 and Monday 1.
  EXPECT_EQ(D(1, 1, 2024).GetDayOfWeek(), 1);
  EXPECT_EQ(D(7, 1, 2024).GetDayOfWeek(), 0);
  EXPECT_EQ(kNull.GetDayOfWeek(), 4) << "31.12.2099 is a Thursday";

  // An ISO week belongs to the year that holds its Thursday. 1.1.2021 is a Friday whose Thursday
  // is 31.12.2020, hence week 53 of 2020; 29.12.2025 is a Monday whose Thursday is 1.1.2026, hence
  // week 1 of 2026. The year must therefore be returned along with the week.
  struct Case {
    tObDate d;
    int week, year;
  } cases[] = {
      {D(1, 1, 2021), 53, 2020}, {D(3, 1, 2021), 53, 2020}, {D(4, 1, 2021), 1, 2021},
      {D(31, 12, 2024), 1, 2025}, {D(29, 12, 2025), 1, 2026}, {D(28, 12, 2025), 52, 2025},
      {D(1, 1, 2024), 1, 2024}, {D(31, 12, 2020), 53, 2020}, {D(1, 1, 2023), 52, 2022},
      {D(15, 6, 2024), 24, 2024},
  };
  for (const auto& c : cases) {
    std::uint16_t week = 0;
    std::uint16_t year = 0;
    c.d.GetWeekOfYear(week, year);
    EXPECT_EQ(week, c.week) << c.d.GetDateStr(10);
    EXPECT_EQ(year, c.year) << c.d.GetDateStr(10);
  }
}

TEST(ObDateTest, GermanDateStringsAndSortStrings) {
  const tObDate d = D(5, 3, 2024);
  // The argument is the wanted text length and selects the form: 10 with the full year, 8 with two
  // year digits, 5 without a year. Null prints as zeros, not as the 31.12.2099 used for comparing.
  EXPECT_EQ(d.GetDateStr(10), "05.03.2024");
  EXPECT_EQ(d.GetDateStr(8), "05.03.24");
  EXPECT_EQ(d.GetDateStr(5), "05.03");
  EXPECT_EQ(d.GetSortDateStr(6), "240305");
  EXPECT_EQ(d.GetSortDateStr(8), "20240305");
  EXPECT_EQ(D(1, 1, 2007).GetDateStr(8), "01.01.07");
  EXPECT_EQ(kNull.GetDateStr(10), "00.00.0000");
}

TEST(ObDateTest, SetDateTimeAndToday) {
  tObDate d;
  // 0.75 of a day is 18:00; the time is dropped, not rounded up to the next day.
  d.SetDateTime(EncodeDate(2024, 2, 29) + 0.75);
  EXPECT_EQ(d, D(29, 2, 2024));
  d.SetToday();
  EXPECT_TRUE(d.IsValid());
  EXPECT_EQ(d.GetDateTime(), Today());
}

TEST(ObDateTest, KeysSortInDateOrderAsUnsignedBytes) {
  // 1919 is 0x077F and 1920 is 0x0780: a signed byte comparison would put 1920 first.
  const std::vector<tObDate> dates = {D(31, 12, 1919), D(1, 1, 1920), D(1, 2, 1920), D(2, 2, 1920), D(1, 1, 2024)};
  // Comparing neighbours is enough, since the order carries over from pair to pair.
  for (std::size_t i = 1; i < dates.size(); ++i) {
    EXPECT_LT(CompareBytes(dates[i - 1].GetKey(), dates[i].GetKey()), 0) << dates[i].GetDateStr(10);
  }
  // The key is the year with its high byte first, then month and day: 1919 is 07 7F, December 0C,
  // the 31st 1F.
  EXPECT_EQ(D(31, 12, 1919).GetKey(), std::string("\x07\x7f\x0c\x1f", 4));
}

TEST(ObDateRangeTest, DayCountsAndOverlaps) {
  const tObDateRange march = R(D(1, 3, 2024), D(31, 3, 2024));
  EXPECT_EQ(march.GetDayCount(), 31);
  // Both ends count: 15 to 31 March is 17 days.
  EXPECT_EQ(march.GetOverlapDays(R(D(15, 3, 2024), D(15, 4, 2024))), 17);
  EXPECT_EQ(march.GetOverlapDays(R(D(1, 4, 2024), D(30, 4, 2024))), 0);
  EXPECT_EQ(march.GetOverlapDays(R(D(1, 2, 2024), kNull)), 31) << "open end";
  // The null end enters as 2147483647 and a start in 2024 is below 800000, so the count stays far
  // above this bound.
  EXPECT_GT(R(D(1, 3, 2024), kNull).GetDayCount(), 700000000) << "an open end is unbounded";
  EXPECT_EQ(R(D(2, 3, 2024), D(1, 3, 2024)).GetDayCount(), 0);
}

TEST(ObDateRangeTest, Intersection) {
  tObDateRange result;
  // June to December has 30+31+31+30+31+30+31 = 214 days; the open end gives way to the earlier
  // closed one.
  EXPECT_EQ(R(D(1, 1, 2024), D(31, 12, 2024)).GetIntersection(R(D(1, 6, 2024), kNull), result), 214);
  EXPECT_EQ(result, R(D(1, 6, 2024), D(31, 12, 2024)));

  EXPECT_EQ(R(D(1, 1, 2024), D(31, 1, 2024)).GetIntersection(R(D(1, 2, 2024), D(5, 2, 2024)), result), 0);
  // Without a common day the result is overwritten with null ends, so nothing of the previous
  // intersection remains.
  EXPECT_EQ(result, R(kNull, kNull));

  // Two open ends stay open; on equal day numbers the other range's date is taken.
  const std::int32_t unbounded = R(D(1, 1, 2024), D(0, 0, 2000)).GetIntersection(R(D(1, 1, 2024), kNull), result);
  // The start's day number is at least 1, so adding 1 for the inclusive count cannot overflow.
  EXPECT_EQ(unbounded, kNullDayNumber - D(1, 1, 2024).GetDayNumber() + 1);
  EXPECT_EQ(result, R(D(1, 1, 2024), kNull));
}

TEST(ObDateRangeTest, ContainsDateWithOpenEnds) {
  const tObDateRange openEnd = R(D(1, 6, 2024), kNull);
  EXPECT_TRUE(openEnd.ContainsDate(D(1, 6, 2024)));
  // A null To compares as 31.12.2099.
  EXPECT_TRUE(openEnd.ContainsDate(D(31, 12, 2099)));
  EXPECT_FALSE(openEnd.ContainsDate(D(1, 1, 2100)));
  EXPECT_FALSE(openEnd.ContainsDate(D(31, 5, 2024)));
  // A null start also counts as 31.12.2099, not as the beginning of time, so this range holds just
  // that one day.
  const tObDateRange openStart = R(kNull, D(31, 12, 2099));
  EXPECT_FALSE(openStart.ContainsDate(D(1, 1, 2024)));
  EXPECT_TRUE(openStart.ContainsDate(D(31, 12, 2099)));
}

// From 28.12. to 3.1. the end has the smaller day and month. Testing day, month and year
// separately would refuse 31.12.2023, and leaving out the year would accept 2.1.2023.
TEST(ObDateRangeTest, ContainsDateAcrossMonthAndYearEnds) {
  struct Case {
    tObDateRange r;
    tObDate date;
    bool want;
  } cases[] = {
      {R(D(28, 12, 2023), D(3, 1, 2024)), D(31, 12, 2023), true},
      {R(D(28, 12, 2023), D(3, 1, 2024)), D(1, 1, 2024), true},
      {R(D(28, 12, 2023), D(3, 1, 2024)), D(4, 1, 2024), false},
      {R(D(28, 12, 2023), D(3, 1, 2024)), D(27, 12, 2023), false},
      {R(D(28, 12, 2023), D(3, 1, 2024)), D(2, 1, 2023), false},  // day and month inside, year not
      {R(D(29, 2, 2024), D(1, 3, 2024)), D(29, 2, 2024), true},
      {R(D(29, 2, 2024), D(1, 3, 2024)), D(28, 2, 2024), false},
      {R(D(30, 4, 2024), D(2, 5, 2024)), D(1, 5, 2024), true},
      {R(D(30, 4, 2024), D(2, 5, 2024)), D(31, 5, 2024), false},  // day inside, month not
      {R(D(15, 5, 2024), D(15, 5, 2024)), D(15, 5, 2024), true},
      {R(D(16, 5, 2024), D(15, 5, 2024)), D(15, 5, 2024), false},  // reversed: no day
      // A date that is no calendar day counts as 31.12.2099.
      {R(D(1, 1, 2024), D(31, 12, 2099)), D(31, 2, 2024), true},
      {R(D(1, 1, 2024), D(31, 12, 2030)), D(31, 2, 2024), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.ContainsDate(c.date), c.want)
        << c.r.From.GetDateStr(10) << "-" << c.r.To.GetDateStr(10) << " " << c.date.GetDateStr(10);
  }
}

// Sunday answers to both 0 and 7. 6 to 8 January 2024 runs from Saturday to Monday, so the weekday
// numbers wrap inside the range and a plain test between first and last would fail.
TEST(ObDateRangeTest, ContainsWeekday) {
  struct Case {
    tObDateRange r;
    int weekday;
    bool want;
  } cases[] = {
      {R(D(3, 1, 2024), D(4, 1, 2024)), 3, true},  {R(D(3, 1, 2024), D(4, 1, 2024)), 4, true},
      {R(D(3, 1, 2024), D(4, 1, 2024)), 1, false}, {R(D(3, 1, 2024), D(4, 1, 2024)), 5, false},
      {R(D(6, 1, 2024), D(8, 1, 2024)), 6, true},  {R(D(6, 1, 2024), D(8, 1, 2024)), 7, true},
      {R(D(6, 1, 2024), D(8, 1, 2024)), 0, true},  {R(D(6, 1, 2024), D(8, 1, 2024)), 1, true},
      {R(D(6, 1, 2024), D(8, 1, 2024)), 2, false}, {R(D(1, 1, 2024), D(7, 1, 2024)), 5, true},
      {R(D(1, 1, 2024), kNull), 4, true},          {R(D(2, 1, 2024), D(1, 1, 2024)), 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.r.ContainsWeekday(static_cast<std::uint8_t>(c.weekday)), c.want)
        << c.r.From.GetDateStr(10) << "-" << c.r.To.GetDateStr(10) << " weekday " << c.weekday;
  }
}

TEST(DateRangeListTest, OrdersByFromThenToAndRefusesEqualRanges) {
  TObDateRange_List list(4, 4);
  auto add = [&](tObDateRange r) {
    auto e = std::make_unique<TObDateRange_ListEntry>();
    e->From = r.From;
    e->To = r.To;
    // The key has to be made once both ends are set and before the list takes the entry; it holds
    // both dates at four bytes each.
    e->MakeKey();
    return list.InsertOrFree(std::move(e)) != nullptr;
  };
  EXPECT_TRUE(add(R(D(15, 1, 2025), D(20, 1, 2025))));
  EXPECT_TRUE(add(R(D(1, 2, 2024), D(20, 2, 2024))));
  EXPECT_TRUE(add(R(D(1, 2, 2024), D(10, 2, 2024))));
  EXPECT_TRUE(add(R(D(1, 1, 1920), D(1, 1, 1920))));
  // Inserted after the range starting 1.1.1920 but expected before it: 1919 and 1920 differ in a
  // low year byte of 7F against 80, where signed bytes would reverse the order.
  EXPECT_TRUE(add(R(D(31, 12, 1919), D(1, 1, 1920))));
  EXPECT_FALSE(add(R(D(1, 2, 2024), D(10, 2, 2024))));
  ASSERT_EQ(list.Count(), 5);
  std::vector<std::string> order;
  for (auto* e : list) order.push_back(e->From.GetDateStr(10) + "-" + e->To.GetDateStr(10));
  EXPECT_EQ(order, (std::vector<std::string>{"31.12.1919-01.01.1920", "01.01.1920-01.01.1920",
                                             "01.02.2024-10.02.2024", "01.02.2024-20.02.2024",
                                             "15.01.2025-20.01.2025"}));
  EXPECT_EQ(list.At(0)->Key.size(), 8u);
}

TEST(CalendarTablesTest, MonthAndWeekdayNames) {
  // These month entries are counted from 1, and February stands at 28 days; the leap day comes
  // from DaysOfMonth, which returns 0 for a month that does not exist.
  EXPECT_EQ(MonthTable[3].Name, "März");
  EXPECT_EQ(MonthTable[2].Days, 28);
  EXPECT_EQ(DaysOfMonth(2, 2024), 29);
  EXPECT_EQ(DaysOfMonth(2, 2100), 28);
  EXPECT_EQ(DaysOfMonth(13, 2024), 0);
  // Names are padded with blanks to the ten letters of "Donnerstag", so they line up in columns.
  // Sunday is entered at 0 and again at 7 to serve both numberings.
  EXPECT_EQ(WeekdayTable[0].Name, "Sonntag   ");
  EXPECT_EQ(WeekdayTable[7].Name, WeekdayTable[0].Name);
  EXPECT_EQ(WeekdayTable[4].Name, "Donnerstag");
  EXPECT_EQ(WeekdayTable[2].Short, "Di");
  for (const auto& w : WeekdayTable) EXPECT_EQ(w.Name.size(), 10u);
}

}  // namespace
}  // namespace kalvex

namespace kalvex {
namespace {

TEST(ObDateServerChecks, IsDateAndRangeValidity) {
  const tObDate d(29, 2, 2024);
  EXPECT_TRUE(d.IsDate(29, 2, 2024));
  EXPECT_FALSE(d.IsDate(1, 3, 2024));
  struct Case {
    tObDate from, to;
    bool valid;
  };
  // A valid range needs two valid ends with the start not after the end. Equal ends make a range
  // of one day, and the first and last valid dates are themselves allowed.
  const Case cases[] = {
      {tObDate(5, 3, 2024), tObDate(5, 3, 2024), true},   // one day
      {tObDate(5, 3, 2024), tObDate(4, 3, 2024), false},  // start after end
      {tObDate(), tObDate(5, 3, 2024), false},            // null start
      {tObDate(31, 2, 2024), tObDate(5, 3, 2024), false},
      {tObDate(1, 1, 1901), tObDate(31, 12, 2399), true},
  };
  for (const Case& c : cases) {
    tObDateRange r;
    r.From = c.from;
    r.To = c.to;
    EXPECT_EQ(r.IsValid(), c.valid) << r.From.GetDateStr() << " - " << r.To.GetDateStr();
  }
}

}  // namespace
}  // namespace kalvex
