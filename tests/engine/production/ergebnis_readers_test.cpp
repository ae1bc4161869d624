// The readers of stored result rows: the top orders an employee works on at
// a moment, and the display copy with the user's rights and the orders'
// names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/settings/benutzer.h"
#include "model/settings/rights.h"
#include "engine/production/ergebnis_readers.h"
#include "model/tree/proj_lookups.h"
#include "model/tree/proj_tree_io.h"
#include "platform/db/query.h"
#include "tests/engine/production/production_test_db.h"

namespace kalvex::testing {
namespace {

// Checks the readers of stored result rows against a small order tree in a test database. Each
// test writes rows to tbl_erg_bde through Row and then calls a reader: GetMitProjByZeitpunkt for
// one employee, GetAllMitProjByZeitpunkt for all at once, or FillErgBDEDataSet for a query the
// test opened itself. The one-employee reader serves as the yardstick for the one that answers for
// all. The rights flags and the current user are globals outside the fixture, so TearDown puts
// them back before the next test.
TDateTime JuneMinuteAt(int day, int hour, int minute = 0) {
  // Date times count in days, so minutes become a fraction: 8:30 is 510 minutes, 510 / 1440.0 of a
  // day. The divisor must stay a floating number, or times before midnight would come out as 0.
  return tObDate(day, 6, 2024).GetDateTime() + (hour * 60 + minute) / 1440.0;
}

class ErgebnisReadersTest : public ProductionDbTest {
 protected:
  void SetUp() override {
    ProductionDbTest::SetUp();
    // A skip in the base SetUp returns from that method only; without this check the inserts below
    // would still run in a skipped test.
    if (IsSkipped()) return;
    mit = Insert("tbl_mit", {{"Nachname", "Berg"}, {"Vorname", "Ida"}, {"PersNr", "17"}});
    ress = Insert("tbl_stamm_ress", {{"Nummer", "R1"}, {"Bezeichnung", "Presse"}});
    top = Order("A-100", {{"ForeignKey", "K-100"}});
    const std::int32_t level2 = Insert("tbl_stamm_ebene", {{"Nummer", 2}, {"Bezeichnung", "Arbeitsgang"}});
    // Both operations hang under A-100 through OwnerID. Only op1 has a ForeignKey, which the
    // display test expects as its number.
    op1 = Insert("tbl_proj_level", {{"Nummer", "10"}, {"Bezeichnung", "Drehen"}, {"EbeneID", level2},
                                    {"OwnerID", top}, {"OPos", 1}, {"ForeignKey", "K-110"}});
    op2 = Insert("tbl_proj_level", {{"Nummer", "20"}, {"Bezeichnung", "Fraesen"}, {"EbeneID", level2},
                                    {"OwnerID", top}, {"OPos", 2}});
  }
  void TearDown() override {
    MitRightsLoaded = false;
    RessRightsLoaded = false;
    CurrentBenutzer = tBenutzer{};
    ProductionDbTest::TearDown();
  }

  // Callers pass 0 for MitID or RessID, whichever does not apply. Dauer is a fixed 1.0 whatever
  // the times, so it is no measure of Bis - Von.
  void Row(std::int32_t projID, std::int32_t mitID, std::int32_t ressID, TDateTime von, TDateTime bis,
           bool provisory = false) {
    Insert("tbl_erg_bde", {{"ProjID", projID}, {"MitID", mitID}, {"RessID", ressID}, {"Von", Value::DateTime(von)},
                           {"Bis", Value::DateTime(bis)}, {"Provisory", provisory}, {"Dauer", 1.0}});
  }

  std::int32_t mit = 0, ress = 0, top = 0, op1 = 0, op2 = 0;
};

TEST_P(ErgebnisReadersTest, TheTopOrdersOfAnEmployeeAtAMoment) {
  Row(op1, mit, 0, JuneMinuteAt(10, 8), JuneMinuteAt(10, 12));
  Row(op2, mit, 0, JuneMinuteAt(10, 9), JuneMinuteAt(10, 11));  // the same top order: one entry
  Row(op2, mit, 0, JuneMinuteAt(11, 8), JuneMinuteAt(11, 8, 30), true);
  // Starts filled, so the exact comparison below also proves that the reader replaces old content.
  std::vector<std::string> numbers{"stale"};

  EXPECT_TRUE(GetMitProjByZeitpunkt(mit, &numbers, nullptr, JuneMinuteAt(10, 10)));
  EXPECT_EQ(numbers, std::vector<std::string>{"A-100"});
  // 13:00 lies after the end of both rows (12:00 and 11:00): the answer is false and the list is
  // emptied, not left at A-100.
  EXPECT_FALSE(GetMitProjByZeitpunkt(mit, &numbers, nullptr, JuneMinuteAt(10, 13)));
  EXPECT_TRUE(numbers.empty());
  // A provisional row counts all day long.
  EXPECT_TRUE(GetMitProjByZeitpunkt(mit, &numbers, nullptr, JuneMinuteAt(11, 23)));
  EXPECT_EQ(numbers, std::vector<std::string>{"A-100"});
  // The provisional row of the 11th stops counting at the change of day, so one o'clock on the
  // 12th finds nothing.
  EXPECT_FALSE(GetMitProjByZeitpunkt(mit, &numbers, nullptr, JuneMinuteAt(12, 1)));

  // A moment of 0 is refused, and so is a call whose two pointers are both null.
  EXPECT_FALSE(GetMitProjByZeitpunkt(mit, &numbers, nullptr, 0));
  EXPECT_FALSE(GetMitProjByZeitpunkt(mit, nullptr, nullptr, JuneMinuteAt(10, 10)));
}

// Every employee's orders at once answer as the single reader of each:
// employees on two top orders, on an order with no top order (a node that
// is gone, a node without parent), on the root itself, provisional rows.
TEST_P(ErgebnisReadersTest, TheTopOrdersOfAllEmployeesAsEachOnItsOwn) {
  const std::int32_t other = Order("B-200");
  const std::int32_t orphan = Insert("tbl_proj_level", {{"Nummer", "W"}, {"Bezeichnung", "Waise"}});
  std::vector<std::int32_t> mits = {mit};
  for (int i = 0; i < 8; ++i) mits.push_back(Insert("tbl_mit", {{"Nachname", "M" + std::to_string(i)}}));
  const std::vector<std::int32_t> orders = {op1, op2, top, other, orphan, 99999, 0, GetProjRootRecNo()};
  // Nine employees walk over eight orders, the second row with stride 3, which shares no factor
  // with 8 and so reaches each order too. For i = 3 that gives other and, from (3 * 3 + 1) % 8 =
  // 2, top: an employee on two top orders. Odd i make the second row provisional.
  for (std::size_t i = 0; i < mits.size(); ++i) {
    Row(orders[i % orders.size()], mits[i], 0, JuneMinuteAt(10, 8), JuneMinuteAt(10, 12));
    Row(orders[(i * 3 + 1) % orders.size()], mits[i], 0, JuneMinuteAt(10, 9), JuneMinuteAt(10, 11), i % 2 == 1);
  }
  // Runs from 20:00 to 21:00, so neither 10:00 nor 22:00 falls inside it; it can count there only
  // by being provisional.
  Row(op2, mits[2], 0, JuneMinuteAt(10, 20), JuneMinuteAt(10, 21), true);
  for (TDateTime moment : {JuneMinuteAt(10, 10), JuneMinuteAt(10, 22), JuneMinuteAt(11, 1)}) {
    std::map<std::int32_t, std::vector<std::string>> all{{12345, {"stale"}}};
    // True even for 1:00 on the 11th, when the rows of the 10th no longer count: unlike the
    // one-employee reader, this result does not tell whether anyone was found.
    EXPECT_TRUE(GetAllMitProjByZeitpunkt(&all, nullptr, moment));
    for (const std::int32_t m : mits) {
      SCOPED_TRACE(m);
      std::vector<std::string> one;
      const bool found = GetMitProjByZeitpunkt(m, &one, nullptr, moment);
      // An employee without orders must have no key at all, not an empty list. It is an ASSERT
      // because all[m] below would create a missing entry.
      ASSERT_EQ(all.count(m) == 1, found);
      if (found) {
        EXPECT_EQ(all[m], one);
      }
    }
    EXPECT_EQ(all.count(12345), 0u);
  }
  std::map<std::int32_t, std::vector<std::string>> all;
  EXPECT_FALSE(GetAllMitProjByZeitpunkt(&all, nullptr, 0));
  EXPECT_FALSE(GetAllMitProjByZeitpunkt(nullptr, nullptr, JuneMinuteAt(10, 10)));
}

TEST_P(ErgebnisReadersTest, TheOrdersRowsShowOnlyWhomTheUserMaySee) {
  Row(op1, mit, 0, JuneMinuteAt(10, 8), JuneMinuteAt(10, 12));
  Row(op1, 0, ress, JuneMinuteAt(10, 8), JuneMinuteAt(10, 12));
  db::Query q(Data());
  q.Add("SELECT e.*, m.PersNr, m.Nachname, m.Vorname, r.Nummer, r.Bezeichnung FROM tbl_erg_bde e");
  // One row has no employee, the other no resource; LEFT JOIN keeps both and leaves the columns of
  // the absent side NULL.
  q.Add(" LEFT JOIN tbl_mit m ON m.RecNo = e.MitID LEFT JOIN tbl_stamm_ress r ON r.RecNo = e.RessID");
  q.Add(" ORDER BY e.RecNo");
  q.Open();

  CurrentBenutzer.IsAdmin = true;
  std::vector<ErgBDEDisplayRow> rows;
  ASSERT_TRUE(FillErgBDEDataSet(rows, q, kErgBDEModusAuftrag));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Nummer, "17");
  EXPECT_EQ(rows[0].Bezeichnung, "Berg, Ida");
  EXPECT_EQ(rows[1].Nummer, "R1");
  EXPECT_EQ(rows[1].Bezeichnung, "Presse");
  EXPECT_EQ(rows[0].ProjID, op1);
  EXPECT_DOUBLE_EQ(rows[0].Von, JuneMinuteAt(10, 8));

  // Loaded rights without a row for this user: nobody is visible.
  CurrentBenutzer.IsAdmin = false;
  MitRightsLoaded = true;
  RessRightsLoaded = true;
  rows.clear();
  // The query is handed over as the first call left it, and two rows come back again. Missing
  // rights blank the number and the name but do not drop the row.
  ASSERT_TRUE(FillErgBDEDataSet(rows, q, kErgBDEModusAuftrag));
  ASSERT_EQ(rows.size(), 2u);
  for (const ErgBDEDisplayRow& row : rows) {
    EXPECT_EQ(row.Nummer, "");
    EXPECT_EQ(row.Bezeichnung, "");
  }
}

TEST_P(ErgebnisReadersTest, AnEmployeesRowsShowTheOrdersKeyAndExpandedName) {
  Row(op1, mit, 0, JuneMinuteAt(10, 8), JuneMinuteAt(10, 12));
  Row(999999, mit, 0, JuneMinuteAt(10, 13), JuneMinuteAt(10, 14));  // its order is gone
  db::Query q(Data());
  // COALESCE gives the row whose order is gone a key and a name to fall back on. Sorting by Von
  // puts it second, 13:00 after 8:00.
  q.Add("SELECT e.*, COALESCE(p.ForeignKey, 'K-alt') AS ForeignKey, COALESCE(p.Bezeichnung, 'Alter Auftrag') AS Bezeichnung");
  q.Add(" FROM tbl_erg_bde e LEFT JOIN tbl_proj_level p ON p.RecNo = e.ProjID ORDER BY e.Von");
  q.Open();
  std::vector<ErgBDEDisplayRow> rows;
  ASSERT_TRUE(FillErgBDEDataSet(rows, q, kErgBDEModusMitarbeiter));
  ASSERT_EQ(rows.size(), 2u);
  std::string expanded;
  ASSERT_TRUE(GetProjExpandedBez(op1, expanded));
  EXPECT_NE(expanded.find("Drehen"), std::string::npos);
  // Gives the comparison below its meaning: were the expanded name just Drehen, a reader that
  // merely copied the query's Bezeichnung would pass too.
  EXPECT_NE(expanded, "Drehen");
  EXPECT_EQ(rows[0].Nummer, "K-110");
  EXPECT_EQ(rows[0].Bezeichnung, expanded);
  EXPECT_EQ(rows[1].Nummer, "K-alt");
  EXPECT_EQ(rows[1].Bezeichnung, "Alter Auftrag");
}

KALVEX_INSTANTIATE_DB_TEST(ErgebnisReadersTest);

}  // namespace
}  // namespace kalvex::testing
