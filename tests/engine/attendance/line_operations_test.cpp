// The line operations on plain lists: windows over midnight, splits, moves,
// copies, totals, times in the lines and rounding; and two keyed result
// lists (links, wage-type sums).
#include "engine/attendance/line_operations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/result_lists.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

using testing::T;

// Only the number is filled in; the other fields keep the defaults of tLohnart, and LineOperations
// tests that need more, such as Nachtstunden, set it themselves.
tLohnart LA(std::string_view nummer) {
  tLohnart w;
  w.Nummer = std::string(nummer);
  return w;
}

const tLohnart kAnw = LA(kLA_Anwesenheit);
const tLohnart kPause = LA(kLA_PauseProfil);
const tLohnart kAll = LA("");

// Sets the two times and leaves the duration alone. An end at or before the start stands for the
// next day once AddLine has taken the range: 20:00 to 06:00 becomes 600 minutes.
tObTimeRange W(const tObTime& from, const tObTime& to) {
  tObTimeRange r;
  r.Start = from;
  r.End = to;
  return r;
}

// The lines as "hh:mm[+]-hh:mm[+] wage type minutes", '+' for the next day.
std::vector<std::string> LineTexts(const tBewertungsListe& lines) {
  std::vector<std::string> out;
  for (const tBewertungsEintrag& l : lines) {
    char buffer[80];
    // The minutes come from the stored DurationMin and are not worked out from the two times, so a
    // test sees when they differ, as for duration lines with a negative sign. snprintf cuts the
    // text to fit the buffer.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d%s-%02d:%02d%s %s %d", l.Range.Start.Hour, l.Range.Start.Minute,
                  l.StartNextDay ? "+" : "", l.Range.End.Hour, l.Range.End.Minute, l.EndNextDay ? "+" : "",
                  l.WageType.Str().c_str(), l.Range.DurationMin);
    out.emplace_back(buffer);
  }
  return out;
}

using Lines = std::vector<std::string>;

// Goes through AddLine so that next-day flags, minutes and sort order arise as in real use. The
// order of the ranges given here is therefore not the order of the list.
tBewertungsListe With(std::initializer_list<tObTimeRange> ranges, const tLohnart& wageType = kAnw) {
  tBewertungsListe lines;
  for (const tObTimeRange& r : ranges) AddLine(lines, 1, testing::D(3, 6, 2024), r, 0, wageType);
  return lines;
}

TEST(LineOperations, AddLinePutsTimesPastMidnightOnTheNextDay) {
  tObTimeRange r = W(T(22, 0), T(0, 0));
  // Sets the end to 25 hours after midnight, which is 01:00 on the next day. From 22:00 that makes
  // 180 minutes.
  r.End.SetSeconds(25 * 3600);
  // The ranges go in starting at 22:00, 20:00 and 00:00 and come out sorted by start. An end of
  // exactly 24:00 stays on the same day and is not turned into 00:00 of the next.
  EXPECT_EQ(LineTexts(With({r, W(T(20, 0), T(6, 0)), W(T(0, 0), T(24, 0))})),
            (Lines{"00:00-24:00 99999000 1440", "20:00-06:00+ 99999000 600", "22:00-01:00+ 99999000 180"}));
}

TEST(LineOperations, CutOut) {
  struct Case {
    const char* name;
    tObTimeRange line;
    tObTimeRange window;
    Lines expected;
  };
  // Cutting 12:00-12:30 out of 08:00-17:00 leaves 240 and 270 minutes. In the night case the
  // window covers only the line's first day, so the 120 minutes before midnight go and the 360
  // after it stay.
  const Case cases[] = {
      {"a window inside the line leaves both ends", W(T(8, 0), T(17, 0)), W(T(12, 0), T(12, 30)),
       {"08:00-12:00 99999000 240", "12:30-17:00 99999000 270"}},
      // The covered line stays in the list, empty, in its place.
      {"a covering window empties the line", W(T(8, 0), T(12, 0)), W(T(7, 0), T(13, 0)),
       {"12:00-12:00 99999000 0"}},
      {"a whole day cut from a night line", W(T(22, 0), T(6, 0)), W(T(0, 0), T(24, 0)),
       {"00:00+-06:00+ 99999000 360"}},
      {"no overlap changes nothing", W(T(8, 0), T(12, 0)), W(T(12, 0), T(13, 0)), {"08:00-12:00 99999000 240"}},
  };
  for (const Case& c : cases) {
    tBewertungsListe lines = With({c.line});
    CutOut(lines, c.window, kAll);
    EXPECT_EQ(LineTexts(lines), c.expected) << c.name;
    // Processed is a working mark of the walk over the list. One left set could make a later
    // operation skip the line, so it must be clear again on return.
    for (const tBewertungsEintrag& l : lines) EXPECT_FALSE(l.Processed) << c.name;
  }
}

TEST(LineOperations, CutOutSelectsByWageType) {
  tBewertungsListe lines = With({W(T(8, 0), T(12, 0))});
  AddLine(lines, 1, testing::D(3, 6, 2024), W(T(9, 0), T(10, 0)), 0, kPause);
  // Both lines overlap the window, but only the kPause line is emptied. The kAnw line keeps its
  // 240 minutes although the same hour lies inside it.
  CutOut(lines, W(T(9, 0), T(10, 0)), kPause);
  EXPECT_EQ(LineTexts(lines), (Lines{"08:00-12:00 99999000 240", "10:00-10:00 99999001 0"}));
}

TEST(LineOperations, RelabelSplitsAndMovesTheWindow) {
  struct Case {
    const char* name;
    tObTimeRange line;
    tObTimeRange window;
    // The minutes that Relabel returns: the part of the line inside the window, not the length of
    // the line.
    std::int32_t moved;
    Lines expected;
  };
  tObTimeRange longLine = W(T(0, 0), T(0, 0));
  // Start and end are both 00:00 by the clock, so the length must be given as seconds. The line
  // runs 1500 minutes, of which a whole-day window may take 1440 and must leave 60.
  longLine.End.SetSeconds(25 * 3600);
  const Case cases[] = {
      {"night window on a night line", W(T(20, 0), T(6, 0)), W(T(22, 0), T(2, 0)), 240,
       {"20:00-22:00 99999000 120", "22:00-02:00+ 99999001 240", "02:00+-06:00+ 99999000 240"}},
      // A whole day moves 1440 minutes, not 0.
      {"whole day on a whole-day line", W(T(0, 0), T(24, 0)), W(T(0, 0), T(24, 0)), 1440,
       {"00:00-24:00 99999001 1440"}},
      {"whole day on a 25-hour line", longLine, W(T(0, 0), T(24, 0)), 1440,
       {"00:00-00:00+ 99999001 1440", "00:00+-01:00+ 99999000 60"}},
  };
  for (const Case& c : cases) {
    tBewertungsListe lines = With({c.line});
    // The values 1.5, 50 and 3 end up as Faktor, AccountFactor and Account of the relabelled line,
    // as the loop below checks. In the first case 120 + 240 + 240 still add up to the 600 minutes
    // of the original line.
    EXPECT_EQ(Relabel(lines, c.window, kAnw, 1.5, 50, 3, kPause), c.moved) << c.name;
    EXPECT_EQ(LineTexts(lines), c.expected) << c.name;
    for (const tBewertungsEintrag& l : lines) {
      EXPECT_FALSE(l.Processed) << c.name;
      if (l.WageType == kPause.Nummer) {
        EXPECT_EQ(l.Account, 3);
        EXPECT_EQ(l.AccountFactor, 50);
        EXPECT_EQ(l.Faktor(), 1.5);
      }
    }
  }
}

TEST(LineOperations, RelabelMinutesRunsOverGaps) {
  tBewertungsListe lines = With({W(T(8, 0), T(8, 20)), W(T(9, 0), T(9, 40))});
  // The 30 minutes count attendance, not clock time: 20 come from the first line, the gap from
  // 08:20 to 09:00 counts nothing, and the last 10 split the second line at 09:10.
  EXPECT_TRUE(RelabelMinutes(lines, T(8, 0), 30, 1, 0, 0, kAnw, kPause));
  EXPECT_EQ(LineTexts(lines), (Lines{"08:00-08:20 99999001 20", "09:00-09:10 99999001 10", "09:10-09:40 99999000 30"}));

  tBewertungsListe few = With({W(T(8, 0), T(8, 20))});
  // Only 20 of the 30 minutes exist, which the return value reports. What the list looks like
  // afterwards is not checked here.
  EXPECT_FALSE(RelabelMinutes(few, T(8, 0), 30, 1, 0, 0, kAnw, kPause));
}

TEST(LineOperations, CopyOverlapKeepsTheOriginalAndEnds) {
  tBewertungsListe lines = With({W(T(20, 0), T(6, 0))});
  // Unlike Relabel, nothing is taken from the source: the 600 minutes stay whole and the 480
  // inside the window are added as a line of their own.
  CopyOverlap(lines, W(T(22, 0), T(6, 0)), kAnw, 1, 25, 2, kPause);
  EXPECT_EQ(LineTexts(lines), (Lines{"20:00-06:00+ 99999000 600", "22:00-06:00+ 99999001 480"}));

  // Copies onto the source's own wage type are marked done: the walk ends.
  tBewertungsListe same = With({W(T(20, 0), T(6, 0))});
  CopyOverlap(same, W(T(22, 0), T(6, 0)), kAnw, 1, 0, 0, kAnw);
  EXPECT_EQ(LineTexts(same), (Lines{"20:00-06:00+ 99999000 600", "22:00-06:00+ 99999000 480"}));
}

TEST(LineOperations, Sums) {
  tBewertungsListe lines = With({W(T(8, 0), T(12, 0)), W(T(22, 0), T(2, 0))});
  // The first line gives 11:00-12:00 and the second 22:00-23:00, 60 minutes each.
  EXPECT_EQ(SumOverlap(lines, W(T(11, 0), T(23, 0)), kAnw), 120);
  // The sums do not treat kAll as CutOut does: there it selects the attendance lines, here it
  // matches none.
  EXPECT_EQ(SumOverlap(lines, W(T(11, 0), T(23, 0)), kAll), 0);
  // From 11:30 on, the first line still has 30 minutes and the second all of its 240.
  EXPECT_EQ(SumFrom(lines, T(11, 30), kAnw), 270);
  EXPECT_EQ(SumMinutes(lines, kAnw), 480);
  tObTimeRange found;
  ASSERT_TRUE(FindOverlapping(lines, W(T(23, 0), T(1, 0)), kAnw, found));
  // The range handed back is that of the whole line, starting at 22:00, not the overlap that
  // starts at 23:00.
  EXPECT_EQ(found.Start, T(22, 0));
}

// The lines find their wage type by handle: one handle per text on every
// thread, a number of more than ten bytes (which no line holds) selects
// nothing, and the wage-type list answers a line's number as its text.
TEST(LineOperations, WageTypesByHandle) {
  const WageTypeNumber a("4711"), b("4711"), c("04711");
  EXPECT_EQ(a.Handle(), b.Handle());
  // Numbers are compared as text, so a leading zero makes a different wage type.
  EXPECT_NE(a.Handle(), c.Handle());
  EXPECT_EQ(WageTypeNumber().Handle(), 0u);
  // Starts at 0, the handle of a default number, so the comparison below fails if the thread
  // stores nothing. The join must come before the read.
  WageTypeHandle other = 0;
  std::thread([&] { other = WageTypeNumber("4711").Handle(); }).join();
  EXPECT_EQ(other, a.Handle());

  tBewertungsListe lines = With({W(T(8, 0), T(12, 0))}, LA("0123456789"));
  EXPECT_EQ(SumMinutes(lines, LA("0123456789")), 240);
  EXPECT_EQ(SumMinutes(lines, LA("0123456789X")), 0);  // longer than a line holds
  SetAccount(lines, "0123456789X", 3, 50);
  // If the eleven characters were cut to ten, they would match this line and its account would
  // become 3. The number must match as a whole or not at all.
  EXPECT_EQ(lines.At(0).Account, 0);

  tLohnartListe wageTypes(10, 5);
  auto night = std::make_unique<tLohnart>();
  night->Nummer = "N";
  night->Nachtstunden = true;
  wageTypes.InsertRecord(std::move(night));
  tBewertungsListe nights = With({W(T(22, 0), T(2, 0))}, LA("N"));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(SumNightMinutes(nights, wageTypes), 240);  // the second by handle
  // Looking up by the line's number and by text must lead to the same record, not just to equal
  // ones.
  EXPECT_EQ(wageTypes.Lend(nights.At(0).WageType), wageTypes.Lend("N"));
}

TEST(LineOperations, SumAccountMinutesWeighsAndRoundsToEven) {
  tBewertungsListe lines;
  const tObDate day = testing::D(3, 6, 2024);
  AddLine(lines, 1, day, W(T(8, 0), T(8, 45)), 4, LA(kPlusLA[4]));
  AddLine(lines, 1, day, W(T(9, 0), T(9, 30)), 4, LA(kPlusLA[4]));
  AddLine(lines, 1, day, W(T(10, 0), T(11, 0)), 4, LA(kMinusLA[4]));  // the account's own minus: left out
  AddLine(lines, 1, day, W(T(12, 0), T(13, 0)), 5, LA(kPlusLA[5]));
  lines.At(0).AccountFactor = 50;  // 45 at half: 22.5 goes to 22
  // The second line keeps its default factor and counts in full. Rounding a half upwards would
  // give 53 instead of 52.
  EXPECT_EQ(SumAccountMinutes(lines, 4), 22 + 30);
  EXPECT_EQ(SumAccountMinutes(lines, 5), 60);
  EXPECT_EQ(SumAccountMinutes(lines, 11), 0);
}

TEST(LineOperations, TimeAtAttendanceCountsPastMidnight) {
  struct Case {
    std::int32_t minutes;
    bool found;
    tObTime time;
  };
  // Minutes count from the start of the 240-minute line, and the answer runs on past 24:00, so 180
  // gives 25:00. Beyond the end (241) the time is set to 00:00; for a negative count it is not
  // touched.
  const Case cases[] = {{0, true, T(22, 0)}, {90, true, T(23, 30)}, {120, true, T(24, 0)},
                        {180, true, T(25, 0)}, {241, false, T(0, 0)}, {-1, false, T(7, 7)}};
  for (const Case& c : cases) {
    tBewertungsListe lines = With({W(T(22, 0), T(2, 0))});
    // An odd time as a marker, so that a result left untouched differs from one set to 00:00.
    tObTime t = T(7, 7);
    EXPECT_EQ(TimeAtAttendance(lines, c.minutes, t), c.found) << c.minutes;
    EXPECT_EQ(t, c.time) << c.minutes;
  }
}

TEST(LineOperations, LinesOfTheDayEnd) {
  tBewertungsListe lines = With({W(T(8, 0), T(12, 0)), W(T(22, 0), T(2, 0))});
  tObTimeRange r;
  tObTime after = T(12, 0);
  // The line ending exactly at 12:00 does not count as after it, so the night line is the next
  // one.
  ASSERT_TRUE(NextLineAfter(lines, after, kAnw, r));
  EXPECT_EQ(r.Start, T(22, 0));
  ASSERT_TRUE(NextLineAfter(lines, T(23, 0), kAnw, r));
  EXPECT_EQ(r.Start, T(23, 0, 1));  // raised to the time + 1 second
  EXPECT_EQ(r.End, T(26, 0));       // next day as hours past 23
  // The latest end by the clock, not by the day: 12:00 beats 02:00.
  ASSERT_TRUE(LatestEnd(lines, kAnw, r));
  EXPECT_EQ(r.End, T(12, 0));
  // Here the day does count: 02:00 on 4 June is later than 12:00 on 3 June. The result is a day
  // number whose fraction is the time, hence 2.0 / 24.
  EXPECT_DOUBLE_EQ(LatestAttendanceEnd(lines), testing::D(4, 6, 2024).GetDateTime() + 2.0 / 24);
}

TEST(LineOperations, DurationAndOffDayLines) {
  tBewertungsListe lines = With({W(T(8, 0), T(12, 0))});
  const tObDate day = testing::D(3, 6, 2024);
  AddOffDayLine(lines, 1, day, 1, -90, 0, kPause);
  // With false the sign is dropped and the line holds 30 minutes; with true, in the next call, it
  // holds -30. The times show the plain length either way.
  AddDurationLine(lines, 1, day, false, 0, -30, 12, kPause);
  AddDurationLine(lines, 1, day, true, 0, -30, 2, kPause);
  // Off-day lines sort after all real times, whatever their length.
  EXPECT_EQ(LineTexts(lines), (Lines{"00:00-00:30 99999001 -30", "00:00-00:30 99999001 30", "08:00-12:00 99999000 240",
                                "48:00-49:30 99999001 -90"}));
  // The line added last stands first among equal times, so index 0 is the one with account 2.
  EXPECT_EQ(lines.At(0).Account, 2);
  EXPECT_EQ(lines.At(1).Account, 0);  // above 10
  AddOffDayLine(lines, 1, day, 1, 600000, 0, kPause);
  // Even 600000 minutes, more than 416 days, are kept exactly and the line stays last.
  EXPECT_EQ(lines.Last().Range.DurationMin, 600000);
}

TEST(LineOperations, RoundLinesKeepsTheNextDay) {
  tObRound hour;
  hour.Step = T(1, 0);
  hour.Threshold = T(0, 30);
  tBewertungsListe lines = With({W(T(23, 0), T(0, 30))});
  RoundLines(lines, kLA_Anwesenheit, hour);
  // 90 minutes are one hour and a rest of 30, which reaches the threshold, so they become 120. The
  // end moves from 00:30 to 01:00 and must keep its next-day flag.
  EXPECT_EQ(LineTexts(lines), (Lines{"23:00-01:00+ 99999000 120"}));

  // A duration of more than a day rounds without wrapping.
  tObTimeRange longLine = W(T(0, 0), T(0, 0));
  longLine.End.SetSeconds(25 * 3600 + 40 * 60);
  tBewertungsListe big = With({longLine});
  RoundLines(big, kLA_Anwesenheit, hour);
  // 25:40 has a rest of 40 minutes and goes up to 26 hours.
  EXPECT_EQ(big.At(0).Range.DurationMin, 26 * 60);
}

TEST(LineOperations, NewLinesGoBeforeEqualKeys) {
  tBewertungsListe lines = With({W(T(8, 0), T(9, 0))});
  // Same day and times as the first line, so only the order of insertion decides. Tests that read
  // lines by index depend on this.
  AddLine(lines, 1, testing::D(3, 6, 2024), W(T(8, 0), T(9, 0)), 0, kPause);
  EXPECT_EQ(lines.At(0).WageType, kPause.Nummer);
}

TEST(LineOperations, MarksAndAccounts) {
  tBewertungsListe lines = With({W(T(8, 0), T(9, 0))});
  MarkWageType(lines, kLA_Anwesenheit);
  MarkWageTypeNumber(lines, kLA_Anwesenheit);
  SetAccount(lines, kLA_Anwesenheit, 11, 75);
  EXPECT_TRUE(lines.At(0).Marks[3]);
  EXPECT_TRUE(lines.At(0).Marks[4]);
  // An account above 10 is stored as 0, yet the account factor given with it is kept. Faktor is a
  // separate value and stays 1.0.
  EXPECT_EQ(lines.At(0).Account, 0);
  EXPECT_EQ(lines.At(0).AccountFactor, 75);
  EXPECT_EQ(lines.At(0).Faktor(), 1.0);
}

TEST(ResultLists, LinkKeysKeepAllDigits) {
  tVerknListe links;
  // Chosen to collide if digits got lost: the first two differ only in the last digit, and 12 is
  // the tail of the first.
  for (std::int32_t number : {9990012, 9990013, 12}) {
    auto link = std::make_unique<tVerknEintrag>();
    link->Kind = kLinkWeekRule;
    link->Range = testing::Range(testing::D(1, 6, 2024), testing::D(30, 6, 2024));
    link->RuleNumber = number;
    // The key is built from the fields, so they must be set before this call and the call must
    // come before the insert.
    link->MakeKey();
    EXPECT_NE(links.InsertOrFree(std::move(link)), nullptr) << number;
  }
  EXPECT_EQ(links.Count(), 3);
  const std::int32_t found = links.FindLinkOf(kLinkWeekRule, 9990013, testing::D(5, 6, 2024));
  ASSERT_GE(found, 0);
  EXPECT_EQ(links.At(found)->RuleNumber, 9990013);
  EXPECT_EQ(links.FindLink(kLinkDayRule, testing::D(5, 6, 2024)), -1);
  // The link ends on 30 June, so the next day finds nothing.
  EXPECT_EQ(links.FindLink(kLinkWeekRule, testing::D(1, 7, 2024)), -1);
  // One byte for the kind, then the number padded to ten digits. The literal is in two parts
  // because a hex escape would otherwise swallow the digits that follow it.
  EXPECT_EQ(MakeManStKey(kManStShiftPlan, 20), std::string("\x04") + "0000000020");
}

TEST(ResultLists, WageTypeSums) {
  tLASummenListe sums;
  AddWageTypeSum(sums, "L7", 2, 30);
  AddWageTypeSum(sums, "L7", 5, -10);
  AddWageTypeSum(sums, "L1", 0, 5);
  ASSERT_EQ(sums.Count(), 2);
  EXPECT_EQ(sums.At(0)->WageType, "L1");
  const tLASummenEintrag* l7 = sums.FindSum("L7");
  EXPECT_EQ(l7->Minutes, 20);
  // Minutes add up, 30 - 10, but the flag stays that of the first call; the 5 of the second is
  // dropped.
  EXPECT_EQ(l7->Flag, 2);
  EXPECT_EQ(l7->Percent, 100);
  // Ten characters of a number with umlauts, never a cut inside one.
  AddWageTypeSum(sums, "ÜÄÖÜÄÖÜÄÖÜX", 0, 1);
  // Each umlaut takes two bytes in UTF-8, so the limit must count characters: these ten fill 20
  // bytes, and only the X is cut.
  EXPECT_NE(sums.FindSum("ÜÄÖÜÄÖÜÄÖÜ"), nullptr);
}

}  // namespace
}  // namespace kalvex
