// Roster records: joining shifts that meet, counting shifts and weeks, the
// texts of the calendar kinds, and the bounds of the fixed arrays.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/roster/dienstplan.h"
#include "model/roster/einsatz.h"
#include "model/roster/kalender.h"
#include "model/roster/schichtplan.h"
#include "tests/model/roster/roster_test_db.h"

namespace kalvex::testing {
namespace {

// Checks the roster records in memory, without a database. Slot and Day build a day from a short
// list, which the tests of Compact and of the counting use as input and, in the table of cases,
// also as the expected result. The other tests set the fields of plans directly and look at
// clearing, copying, counting weeks and index bounds.
struct Slot {
  bool active;
  tObTime from;
  tObTime to;
  std::string kommentar;
};

// Slots are numbered from 1, and those not listed keep their defaults. A list of more than three
// would throw, as the array ends at 3. TaetID gets the slot number, so a test can see which slot's
// activity survived a join.
tEinsatzTag Day(const std::vector<Slot>& slots) {
  tEinsatzTag day;
  int n = 0;
  for (const Slot& s : slots) {
    tEinsatz& e = day.Einsatz[++n];
    e.Active = s.active;
    e.Range.Start = s.from;
    e.Range.End = s.to;
    e.Kommentar = s.kommentar;
    e.TaetID = n;
  }
  return day;
}

// Neighbouring slots join when the second starts at the minute the first ends or one minute later:
// 10:00 and 10:01 meet, 10:00 and 10:02 do not. The joined slot runs from the first start to the
// last end.
TEST(RosterRecords, CompactJoinsShiftsThatMeet) {
  // Stands for the times of an unused slot. Some cases list fewer slots before than after, so
  // default times must compare equal to 00:00.
  const tObTime z = T(0, 0);
  struct Case {
    const char* what;
    std::vector<Slot> before;
    std::vector<Slot> after;
    int count;
  };
  const Case cases[] = {
      {"three shifts meeting pairwise take two passes",
       {{true, T(6, 0), T(10, 0), "Früh"}, {true, T(10, 1), T(14, 0), "Mittag"}, {true, T(14, 0), T(18, 0), "Spät"}},
       {{true, T(6, 0), T(18, 0), "Früh"}, {false, z, z, ""}, {false, z, z, ""}},
       1},
      {"two minutes apart stay apart",
       {{true, T(6, 0), T(10, 0), "a"}, {true, T(10, 2), T(14, 0), "b"}},
       {{true, T(6, 0), T(10, 0), "a"}, {true, T(10, 2), T(14, 0), "b"}, {false, z, z, ""}},
       2},
      {"slots 2 and 3 join, slot 1 stays",
       {{true, T(6, 0), T(8, 0), "a"}, {true, T(9, 0), T(12, 0), "b"}, {true, T(12, 1), T(15, 0), "c"}},
       {{true, T(6, 0), T(8, 0), "a"}, {true, T(9, 0), T(15, 0), "b"}, {false, z, z, ""}},
       2},
      {"an empty slot between two shifts is not closed up",
       {{true, T(6, 0), T(10, 0), "a"}, {false, z, z, ""}, {true, T(10, 0), T(14, 0), "c"}},
       {{true, T(6, 0), T(10, 0), "a"}, {false, z, z, ""}, {true, T(10, 0), T(14, 0), "c"}},
       2},
      {"an active slot of 00:00-00:00 plans nothing and joins nothing",
       {{true, T(22, 0), T(0, 0), "a"}, {true, z, z, "b"}},
       {{true, T(22, 0), T(0, 0), "a"}, {true, z, z, "b"}, {false, z, z, ""}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tEinsatzTag day = Day(c.before);
    day.Compact();
    const tEinsatzTag expected = Day(c.after);
    // The fields are compared singly because Day numbers TaetID even in inactive slots, while a
    // slot emptied by Compact goes back to its defaults. Comparing whole records would fail there.
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE("slot " + std::to_string(n));
      EXPECT_EQ(day.Einsatz[n].Active, expected.Einsatz[n].Active);
      EXPECT_EQ(day.Einsatz[n].Range.Start, expected.Einsatz[n].Range.Start);
      EXPECT_EQ(day.Einsatz[n].Range.End, expected.Einsatz[n].Range.End);
      EXPECT_EQ(day.Einsatz[n].Kommentar, expected.Einsatz[n].Kommentar);
    }
    EXPECT_EQ(day.CountEinsaetze(), c.count);
  }
}

// Different activities and locations do not prevent a join; only the times decide, and the values
// of the second slot are lost.
TEST(RosterRecords, JoinedSlotKeepsItsOwnActivityAndComment) {
  tEinsatzTag day = Day({{true, T(6, 0), T(10, 0), "Früh"}, {true, T(10, 1), T(14, 0), "Spät"}});
  day.Einsatz[1].LocID = 7;
  day.Einsatz[2].LocID = 8;
  day.Compact();
  EXPECT_EQ(day.Einsatz[1].Kommentar, "Früh");
  EXPECT_EQ(day.Einsatz[1].TaetID, 1);
  EXPECT_EQ(day.Einsatz[1].LocID, 7);
  // The slot that was joined away is reset completely, including its TaetID and LocID.
  EXPECT_TRUE(day.Einsatz[2] == tEinsatz{});
}

// A slot counts only if its flag is set and its times are not both 00:00. The flag alone leaves
// the day empty; moving the end to 00:01 is enough to make it count.
TEST(RosterRecords, ActiveSlotWithoutTimesDoesNotCount) {
  tEinsatzTag day;
  day.Einsatz[2].Active = true;
  EXPECT_FALSE(day.Einsatz[2].IsActive());
  EXPECT_EQ(day.CountEinsaetze(), 0);
  EXPECT_TRUE(day.IsEmpty());
  day.Einsatz[2].Range.End = T(0, 1);
  EXPECT_TRUE(day.Einsatz[2].IsActive());
  EXPECT_EQ(day.CountEinsaetze(), 1);
}

// Uses the first and last day of the array, so a loop that stops short at either end is noticed.
// Day 1 has shifts that touch, day 31 shifts one minute apart.
TEST(RosterRecords, PlanCompactsEveryDay) {
  TEinsatzPlan plan;
  plan.Days[1] = Day({{true, T(6, 0), T(10, 0), ""}, {true, T(10, 0), T(12, 0), ""}});
  plan.Days[31] = Day({{true, T(6, 0), T(10, 0), ""}, {true, T(10, 1), T(12, 0), ""}});
  plan.Compact();
  EXPECT_EQ(plan.Days[1].CountEinsaetze(), 1);
  EXPECT_EQ(plan.Days[31].CountEinsaetze(), 1);
  EXPECT_EQ(plan.Days[31].Einsatz[1].Range.End, T(12, 0));
}

// Kinds 0 to 9 have a text; the values just outside, 10 and -1, must give the fallback.
TEST(RosterRecords, KalEntryArtTexts) {
  const std::pair<int, const char*> cases[] = {
      {0, "Gesetzlicher Feiertag"}, {1, "Vor- bzw. Nachfeiertag"}, {2, "Betriebsferien"},
      {3, "Betriebsausflug"},       {4, "Brückentag"},             {5, "Urlaubssperre"},
      {6, "Kurzarbeit"},            {7, "Arbeitsfreier Tag"},      {8, "Abweichende Sollzeit"},
      {9, "Veranstaltung"},         {10, "unbekannte Art"},        {-1, "unbekannte Art"},
  };
  for (const auto& [art, text] : cases) EXPECT_EQ(GetKalEntryArtText(art), text) << art;
}

TEST(RosterRecords, CountWochen) {
  TSchichtPlanAusw plan;
  // Without a working Clear this rule would make week 3 count below.
  plan.Woche[3].Tag[1] = 5;
  plan.Clear();
  EXPECT_EQ(plan.CountWochen(), 0);
  plan.Woche[1].Tag[0] = 12;  // only a Sunday rule
  EXPECT_EQ(plan.CountWochen(), 1);
  plan.Woche[52].Tag[6] = 1;
  // A week counts once it has a rule on some day. Week 20 holds only -1 and stays empty, so weeks
  // 1 and 52 give 2.
  plan.Woche[20].Tag[3] = -1;  // no rule
  EXPECT_EQ(plan.CountWochen(), 2);
  EXPECT_TRUE(plan.Woche[20].IsEmpty());
}

// Clear must act on the whole object even when called through a TSchichtPlan reference. If it were
// bound to the header type, the rule in week 7 would remain and the comparison with a fresh plan
// would fail.
TEST(RosterRecords, ClearThroughTheHeaderClearsTheWeeks) {
  TSchichtPlanAusw plan;
  plan.Nummer = 4;
  plan.UebStufe[6].Lim = 90;
  plan.Woche[7].Tag[2] = 3;
  TSchichtPlanAusw copy = plan;
  TSchichtPlan& header = plan;
  header.Clear();
  EXPECT_TRUE(plan == TSchichtPlanAusw{});
  EXPECT_EQ(copy.Woche[7].Tag[2], 3);  // the copy owns its weeks
  EXPECT_EQ(copy.UebStufe[6].Lim, 90);
}

// Slots and days start at 1, so index 0 is an error there, whereas weekdays run from 0 to 6. The
// two last checks make sure that the valid ends, week 52 and Sunday as 0, are not refused.
TEST(RosterRecords, IndexOutsideTheFixedArraysIsAnError) {
  tEinsatzTag day;
  TEinsatzPlan plan;
  TSchichtPlanAusw shifts;
  tSPlanWoche week;
  TDienstplan roster;
  EXPECT_THROW(day.Einsatz[0], std::out_of_range);
  EXPECT_THROW(day.Einsatz[4], std::out_of_range);
  EXPECT_THROW(plan.Days[0], std::out_of_range);
  EXPECT_THROW(plan.Days[32], std::out_of_range);
  EXPECT_THROW(shifts.Woche[53], std::out_of_range);
  EXPECT_THROW(shifts.UebStufe[7], std::out_of_range);
  EXPECT_THROW(week.Tag[7], std::out_of_range);
  EXPECT_THROW(roster.Tag[32], std::out_of_range);
  EXPECT_NO_THROW(shifts.Woche[52]);
  EXPECT_NO_THROW(week.Tag[0]);
}

}  // namespace
}  // namespace kalvex::testing
