// Breaks turned into attendance and touching attendance lines merged, on a
// hand-built result as the production-order evaluation finds it.
#include "engine/attendance/attendance_merge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/attendance/line_operations.h"
#include "tests/support/test_values.h"

namespace kalvex {
namespace {

using testing::D;
using testing::T;

tLohnart LA(std::string_view nummer) {
  tLohnart w;
  w.Nummer = std::string(nummer);
  return w;
}

// A result over Monday 3.6. to Wednesday 5.6.2024 without an employee: the
// slots exist, no step has run.
std::unique_ptr<tErgebnis_PZE> Days() {
  auto r = std::make_unique<tErgebnis_PZE>();
  // Three days give five slots: index 1 is Monday, 2 Tuesday and 3 Wednesday, while 0 and 4 are
  // the days before and after the range.
  r->Create(testing::Range(D(3, 6, 2024), D(5, 6, 2024)), tMitarbeiter{});
  return r;
}

// A line from..to in seconds of the day (past 86400 on the next day).
void Add(tErgebnis_PZE& r, std::int32_t index, std::string_view wageType, std::int32_t from, std::int32_t to,
         std::int32_t account = 0, double accountFactor = 0) {
  // Takes seconds rather than clock times, so that a test can place a line after midnight: 86400
  // is 00:00 and 108000 is 06:00 of the following day.
  tErgebnis_Tag& day = r.Day(index);
  tObTimeRange range;
  range.Start.SetSeconds(from);
  range.End.SetSeconds(to);
  AddLine(day.Lines, index, day.Date, range, account, LA(wageType));
  // AddLine takes no factor, so the new line is looked up again by start and account. A line past
  // midnight holds its clock time, hence the modulo: 86400 is found as 0. Another line of the day
  // with the same start and account would get the factor too.
  for (tBewertungsEintrag& line : day.Lines) {
    if (line.Range.Start.GetSeconds() == from % 86400 && line.Account == account) line.AccountFactor = accountFactor;
  }
}

// Hours of 24 and more are meant for the next day: S(24, 0) is 86400 and S(30, 0) is 108000.
std::int32_t S(int hour, int minute, int second = 0) { return hour * 3600 + minute * 60 + second; }

// "08:00:00-16:00:00 99999000 480", "+" for the next day.
std::vector<std::string> Show(const tErgebnis_Tag& day) {
  std::vector<std::string> out;
  for (const tBewertungsEintrag& l : day.Lines) {
    char buffer[96];
    // The minutes come from the line's own DurationMin and are not worked out from the printed
    // times, so a merge that moved the end but kept the old duration would be noticed.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d%s-%02d:%02d:%02d%s %s %d", l.Range.Start.Hour,
                  l.Range.Start.Minute, l.Range.Start.Second, l.StartNextDay ? "+" : "", l.Range.End.Hour,
                  l.Range.End.Minute, l.Range.End.Second, l.EndNextDay ? "+" : "", l.WageType.Str().c_str(),
                  l.Range.DurationMin);
    out.emplace_back(buffer);
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(PausenAlsAnwesenheit, BreakLinesBecomeAttendanceOnTheEvaluatedDays) {
  // Both settings turn the break into attendance; they differ in whether the line keeps its
  // account and factor or gets 0 and -1.0.
  for (const bool marks : {false, true}) {
    SCOPED_TRACE(marks ? "MarkenLoeschen" : "marks kept");
    auto r = Days();
    // The same break goes into two evaluated days and into both neighbouring days, so the limits
    // of the range are tested at each end.
    for (std::int32_t i : {0, 1, 3, 4}) Add(*r, i, "99999001", S(12, 0), S(12, 30), 2, 150);
    Add(*r, 1, "99999009", S(9, 0), S(9, 15), 2, 150);  // a deviating break stays
    PausenAlsAnwesenheit(*r, marks);
    for (std::int32_t i : {1, 3}) {
      // The lines are ordered by start: on day 1 the 09:00 line comes first although it was added
      // later, so the 12:00 break is at index 1 there and at index 0 on day 3.
      const tBewertungsEintrag& line = r->Day(i).Lines.At(i == 1 ? 1 : 0);
      EXPECT_EQ(line.WageType, "99999000");
      EXPECT_EQ(line.Account, marks ? 0 : 2);
      EXPECT_EQ(line.AccountFactor, marks ? -1.0 : 150);
    }
    EXPECT_EQ(r->Day(1).Lines.At(0).WageType, "99999009");
    // The day before the range and the one after it are not the caller's.
    EXPECT_EQ(r->Day(0).Lines.At(0).WageType, "99999001");
    EXPECT_EQ(r->Day(4).Lines.At(0).WageType, "99999001");
  }
}

TEST(AnwesenheitZusammenfassen, MergesTouchingAttendanceLines) {
  struct Case {
    const char* name;
    std::function<void(tErgebnis_PZE&)> lines;
    Lines expected;
  };
  // The cases probe the tolerance of one second in both directions, then the properties that must
  // agree. Account and factor are varied one at a time, so a failure points to the comparison that
  // broke.
  const Case cases[] = {
      {"touching",
       [](tErgebnis_PZE& r) {
         Add(r, 1, "99999000", S(8, 0), S(12, 0));
         Add(r, 1, "99999000", S(12, 0), S(16, 0));
       },
       {"08:00:00-16:00:00 99999000 480"}},
      {"a gap of one second",
       [](tErgebnis_PZE& r) {
         // The first line ends at 11:59:59, one second before the next begins, and still counts as
         // touching. The merged line has the full 480 minutes.
         Add(r, 1, "99999000", S(8, 0), S(11, 59, 59));
         Add(r, 1, "99999000", S(12, 0), S(16, 0));
       },
       {"08:00:00-16:00:00 99999000 480"}},
      {"an overlap of one second",
       [](tErgebnis_PZE& r) {
         // Here the first line reaches one second into the second. The overlap must not be counted
         // twice, so the result is again 480 minutes.
         Add(r, 1, "99999000", S(8, 0), S(12, 0, 1));
         Add(r, 1, "99999000", S(12, 0), S(16, 0));
       },
       {"08:00:00-16:00:00 99999000 480"}},
      {"a gap of two seconds",
       [](tErgebnis_PZE& r) {
         // Two seconds are beyond the tolerance. The first line lasts 14398 seconds, a little
         // under 240 minutes, and is nevertheless shown as 240, so its minutes are not cut off.
         Add(r, 1, "99999000", S(8, 0), S(11, 59, 58));
         Add(r, 1, "99999000", S(12, 0), S(16, 0));
       },
       {"08:00:00-11:59:58 99999000 240", "12:00:00-16:00:00 99999000 240"}},
      {"a chain of three, over midnight",
       [](tErgebnis_PZE& r) {
         // 120, 120 and 360 minutes make 600. The second line ends at midnight and the third
         // starts there, so the comparison has to place both on one time axis, and a merged line
         // must be able to take up the next one.
         Add(r, 1, "99999000", S(20, 0), S(22, 0));
         Add(r, 1, "99999000", S(22, 0), S(24, 0));
         Add(r, 1, "99999000", S(24, 0), S(30, 0));
       },
       {"20:00:00-06:00:00+ 99999000 600"}},
      {"another account",
       [](tErgebnis_PZE& r) {
         Add(r, 1, "99999000", S(8, 0), S(12, 0), 1);
         Add(r, 1, "99999000", S(12, 0), S(16, 0), 2);
       },
       {"08:00:00-12:00:00 99999000 240", "12:00:00-16:00:00 99999000 240"}},
      {"another account factor",
       [](tErgebnis_PZE& r) {
         Add(r, 1, "99999000", S(8, 0), S(12, 0), 1, 100);
         Add(r, 1, "99999000", S(12, 0), S(16, 0), 1, 150);
       },
       {"08:00:00-12:00:00 99999000 240", "12:00:00-16:00:00 99999000 240"}},
      {"not attendance",
       [](tErgebnis_PZE& r) {
         // A break between two attendance lines touches both but has another wage type, so it
         // neither merges nor lets its neighbours join across it.
         Add(r, 1, "99999000", S(8, 0), S(12, 0));
         Add(r, 1, "99999001", S(12, 0), S(12, 30));
         Add(r, 1, "99999000", S(12, 30), S(16, 0));
       },
       {"08:00:00-12:00:00 99999000 240", "12:00:00-12:30:00 99999001 30", "12:30:00-16:00:00 99999000 210"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh result for each case keeps lines of an earlier case from touching those of the next.
    auto r = Days();
    c.lines(*r);
    AnwesenheitZusammenfassen(*r);
    EXPECT_EQ(Show(r->Day(1)), c.expected);
  }
}

TEST(AnwesenheitZusammenfassen, BreaksTurnedIntoAttendanceCloseTheDay) {
  auto r = Days();
  Add(*r, 2, "99999000", S(8, 0), S(12, 0));
  // The break starts on account 1, unlike the attendance lines around it, and the call with true
  // below moves it to account 0, where they are.
  Add(*r, 2, "99999001", S(12, 0), S(12, 30), 1);
  Add(*r, 2, "99999000", S(12, 30), S(16, 30));
  PausenAlsAnwesenheit(*r, true);
  // The break left its account, but as -1.0 its factor differs from the
  // attendance lines' 0: the production-order evaluation keeps three slices.
  AnwesenheitZusammenfassen(*r);
  EXPECT_EQ(Show(r->Day(2)), (Lines{"08:00:00-12:00:00 99999000 240", "12:00:00-12:30:00 99999000 30",
                                    "12:30:00-16:30:00 99999000 240"}));
  // Outside the days 1..DayCount nothing merges.
  Add(*r, 0, "99999000", S(8, 0), S(12, 0));
  // These two lines touch and agree in everything compared, so on an evaluated day they would
  // become one. Their remaining two shows that the slot before the range is left out.
  Add(*r, 0, "99999000", S(12, 0), S(16, 0));
  AnwesenheitZusammenfassen(*r);
  EXPECT_EQ(r->Day(0).Lines.Count(), 2);
}

}  // namespace
}  // namespace kalvex
