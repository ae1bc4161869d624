// Deployments on both engines: a month read day by day, a month without
// rows, several rows of one date, and the copy of one row.
#include <gtest/gtest.h>

#include <memory>

#include "model/roster/einsatz_io.h"
#include "platform/db/query.h"
#include "tests/model/roster/roster_test_db.h"

namespace kalvex::testing {
namespace {

// Stores rows in tbl_einsatz and checks what the readers make of them. Three tests go through
// ReadEinsatzPlan, which fills a month's plan indexed by day of the month. The last one takes the
// two steps singly: OpenEinsaetze for the query, then ReadEinsatzTagFromDataSet for its current
// row. RosterDbTest sets up the tables and the thread's main database before each body runs, so
// the readers are given no database.
class EinsatzIo : public RosterDbTest {
 protected:
  // Fills slot 1 only. A second call for the same employee and date adds a second row, because the
  // fixture lets idx_MitDatum hold duplicates.
  std::int32_t Einsatz(std::int32_t mit, const Value& datum, const Value& von1, const Value& bis1,
                       const std::string& kommentar = "") {
    return Insert("tbl_einsatz", {{"MitID", mit},
                                  {"Datum", datum},
                                  {"Active1", true},
                                  {"Von1", von1},
                                  {"Bis1", bis1},
                                  {"Kommentar1", kommentar}});
  }
};

// The rows sit on both sides of each month boundary: 31.1. and 1.3. must stay out, 1.2. and 29.2.
// must come in, so an off-by-one at either end changes the result.
TEST_P(EinsatzIo, FebruaryOfALeapYear) {
  Einsatz(1, DateValue(31, 1, 2024), TimeValue(6, 0), TimeValue(14, 0));
  Einsatz(1, DateValue(1, 2, 2024), TimeValue(6, 0), TimeValue(14, 0), "erster");
  Einsatz(1, DateValue(29, 2, 2024), TimeValue(22, 0), TimeValue(6, 0), "letzter");
  Einsatz(1, DateValue(1, 3, 2024), TimeValue(6, 0), TimeValue(14, 0));
  Einsatz(2, DateValue(15, 2, 2024), TimeValue(6, 0), TimeValue(14, 0));

  TEinsatzPlan plan;
  // Text left from an earlier use must be gone after a successful read, so a plan can be filled
  // again without being cleared first.
  plan.Text13 = "alt";
  ASSERT_TRUE(ReadEinsatzPlan(plan, 1, 2, 2024));
  EXPECT_EQ(plan.Month, 2);
  EXPECT_EQ(plan.Year, 2024);
  EXPECT_EQ(plan.Text13, "");
  EXPECT_EQ(plan.Days[1].Datum, D(1, 2, 2024));
  EXPECT_EQ(plan.Days[1].Einsatz[1].Kommentar, "erster");
  EXPECT_EQ(plan.Days[29].Datum, D(29, 2, 2024));
  // A shift over midnight keeps an end that is earlier than its start, and is filed under the date
  // of its row.
  EXPECT_EQ(plan.Days[29].Einsatz[1].Range.Start, T(22, 0));
  EXPECT_EQ(plan.Days[29].Einsatz[1].Range.End, T(6, 0));
  EXPECT_EQ(plan.Days[29].MitID, 1);
  int filled = 0;
  for (int d = 1; d <= 31; ++d) filled += plan.Days[d].IsEmpty() ? 0 : 1;
  EXPECT_EQ(filled, 2);  // neither 31.1. nor 1.3. nor the other employee's day
  // The array has 31 days whatever the month; those past its end, here the 30th, carry no date.
  EXPECT_TRUE(plan.Days[30].Datum.IsNull());
}

TEST_P(EinsatzIo, MonthWithoutRowsLeavesThePlanAsItWas) {
  Einsatz(1, DateValue(10, 3, 2024), TimeValue(6, 0), TimeValue(14, 0), "März");
  TEinsatzPlan plan;
  ASSERT_TRUE(ReadEinsatzPlan(plan, 1, 3, 2024));
  const TEinsatzPlan before = plan;
  // None of these failures may touch the plan: April has no rows, 0 is no employee, 13 and 0 are
  // no months. A reader that cleared the plan before finding rows would lose the March data
  // compared below.
  EXPECT_FALSE(ReadEinsatzPlan(plan, 1, 4, 2024));
  EXPECT_FALSE(ReadEinsatzPlan(plan, 0, 3, 2024));
  EXPECT_FALSE(ReadEinsatzPlan(plan, 1, 13, 2024));
  EXPECT_FALSE(ReadEinsatzPlan(plan, 1, 0, 2024));
  EXPECT_TRUE(plan == before);
  EXPECT_EQ(plan.Days[10].Einsatz[1].Kommentar, "März");
}

// Rows come in ascending Von1 and a later one replaces the day, so 14:00 overwrites 06:00.
TEST_P(EinsatzIo, OfTwoRowsOfOneDateTheLaterInVon1OrderWins) {
  // Stored with the later shift first: the reader's order decides, not the table's.
  Einsatz(1, DateValue(5, 2, 2024), TimeValue(14, 0), TimeValue(22, 0), "spät");
  Einsatz(1, DateValue(5, 2, 2024), TimeValue(6, 0), TimeValue(14, 0), "früh");
  TEinsatzPlan plan;
  ASSERT_TRUE(ReadEinsatzPlan(plan, 1, 2, 2024));
  EXPECT_EQ(plan.Days[5].Einsatz[1].Kommentar, "spät");
}

TEST_P(EinsatzIo, RowCopiedIntoTheDay) {
  Insert("tbl_einsatz", {{"MitID", 3},
                         {"Datum", DateValue(12, 8, 2024)},
                         {"WocheID", 33},
                         {"TolMinsActive", true},
                         {"TolMinsStart", 10},
                         {"TolMinsFinish", 15},
                         {"VirtIstActive", true},
                         {"Active1", true},
                         {"Von1", TimeValue(6, 0)},
                         {"Bis1", TimeValue(10, 0)},
                         {"TaetID1", 4},
                         {"LocID1", 5},
                         {"Kommentar1", "eins"},
                         {"Active3", true},
                         {"Von3", TimeValue(10, 1)},
                         {"Bis3", TimeValue(12, 0)},
                         {"TaetID3", 6},
                         {"LocID3", 7},
                         {"Kommentar3", "drei"}});
  std::unique_ptr<db::Query> q;
  ASSERT_TRUE(OpenEinsaetze(3, Range(D(1, 8, 2024), D(31, 8, 2024)), q));
  ASSERT_NE(q, nullptr);
  tEinsatzTag day;
  // The query is already on its first row after opening, so no Next is needed before this read.
  ASSERT_TRUE(ReadEinsatzTagFromDataSet(*q, day));
  EXPECT_EQ(day.MitID, 3);
  EXPECT_EQ(day.Datum, D(12, 8, 2024));
  EXPECT_EQ(day.WocheID, 33);
  EXPECT_TRUE(day.TolMinsActive);
  EXPECT_EQ(day.TolMinsStart, 10);
  EXPECT_EQ(day.TolMinsFinish, 15);
  EXPECT_TRUE(day.VirtIstActive);
  EXPECT_EQ(day.Einsatz[1].TaetID, 4);
  EXPECT_EQ(day.Einsatz[1].LocID, 5);
  // The insert names no column of slot 2, which must read as inactive and not take over values
  // from its neighbours.
  EXPECT_FALSE(day.Einsatz[2].Active);
  EXPECT_EQ(day.Einsatz[3].Range.Start, T(10, 1));
  EXPECT_EQ(day.Einsatz[3].Kommentar, "drei");
  EXPECT_EQ(day.CountEinsaetze(), 2);
  day.Compact();  // the empty slot 2 keeps them apart
  EXPECT_EQ(day.CountEinsaetze(), 2);

  // q still holds the August query here; a failed open resets it to null, so a caller cannot go on
  // reading the old rows.
  EXPECT_FALSE(OpenEinsaetze(3, Range(D(1, 9, 2024), D(30, 9, 2024)), q));
  EXPECT_EQ(q, nullptr);
  EXPECT_FALSE(OpenEinsaetze(0, Range(D(1, 8, 2024), D(31, 8, 2024)), q));
}

KALVEX_INSTANTIATE_DB_TEST(EinsatzIo);

}  // namespace
}  // namespace kalvex::testing
