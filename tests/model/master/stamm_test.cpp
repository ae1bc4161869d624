// Leave reasons with their cache, the time-account master, holiday levels
// and day counters.
#include <gtest/gtest.h>

#include <map>

#include "common/base/global_state.h"
#include "common/core/indexed_array.h"
#include "common/rules/reasons.h"
#include "model/lookups/gehtgrund_cache.h"
#include "model/lookups/gehtgrund_io.h"
#include "model/master/stamm_tables.h"
#include "platform/db/database.h"
#include "tests/model/master/model_test_db.h"

namespace kalvex {
namespace {

// Checks the readers of four small master tables against rows the tests insert themselves. Insert
// answers a record number; some readers take that number and others the value of the Nummer
// column, so the tests keep the two apart. Outputs are preset to marker values before a call,
// which shows whether a reader filled, cleared or left them. Calls made after the database is
// closed have to be answered without a query. Where a cache takes part in the lookups, the table
// answers first and the cache second.
class StammTest : public testing::ModelDbTest {};

// Separates a row that exists, a record number without a row and record number 0. The wage-type
// reader answers true for the first two, with empty texts where nothing is found, and false for 0.
TEST_P(StammTest, TimeAccountMaster) {
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "PLUS"}});
  const std::int32_t kto = Insert("tbl_stamm_zkto", {{"Nummer", 3}, {"Bezeichnung", "Gleitzeit"}, {"PlusLA", la}});
  EXPECT_EQ(GetZeitkontoBezeichnung(3), "Gleitzeit");
  EXPECT_EQ(GetZeitkontoBezeichnung(7), "Zeitkonto 7");
  EXPECT_EQ(GetZeitkontoNummerByRecNo(kto), 3);
  std::string stand = "x", plus = "x", minus = "x";
  EXPECT_TRUE(GetZeitkontoLohnarten(kto, stand, plus, minus));
  EXPECT_EQ(stand, "");
  EXPECT_EQ(plus, "PLUS");
  // The marker is set again so that the next check shows an unknown record number emptying the
  // text.
  plus = "x";
  EXPECT_TRUE(GetZeitkontoLohnarten(4711, stand, plus, minus));
  EXPECT_EQ(plus, "");

  Data().Close();  // no query for these keys
  EXPECT_EQ(GetZeitkontoBezeichnung(0), "");
  EXPECT_EQ(GetZeitkontoNummerByRecNo(0), 0);
  // For record number 0 the marker survives, unlike in the 4711 call above.
  plus = "x";
  EXPECT_FALSE(GetZeitkontoLohnarten(0, stand, plus, minus));
  EXPECT_EQ(plus, "x");
  EXPECT_EQ(GetFeiertagsstufeNummerByRecNo(0), 0);
  EXPECT_EQ(GetDaycounterNummerByRecNo(0), 0);
}

// The postings step reads the master rows of all ten accounts at once; each
// account must get what the single readers give for its first row.
TEST_P(StammTest, TimeAccountMasterByNumber) {
  const std::int32_t stand = Insert("tbl_lohnart", {{"Nummer", "STAND"}});
  const std::int32_t plus = Insert("tbl_lohnart", {{"Nummer", "PLUS"}});
  const std::int32_t minus = Insert("tbl_lohnart", {{"Nummer", "MINUS"}});
  const std::int32_t second = Insert("tbl_stamm_zkto", {{"Nummer", 2}, {"StandLA", stand}, {"MinusLA", minus}});
  const std::int32_t fifth = Insert("tbl_stamm_zkto", {{"Nummer", 5}, {"PlusLA", plus}, {"MinusLA", 4711}});
  // Account 11 lies outside the array's range of 1 to 10, so the bulk reader has to pass over this
  // row.
  Insert("tbl_stamm_zkto", {{"Nummer", 11}, {"PlusLA", plus}});

  const std::map<std::int32_t, std::int32_t> masterRow = {{2, second}, {5, fifth}};

  IndexedArray<tZeitkontoLohnarten, 1, 10> all;
  // Account 1 has no master row, so this text must be gone after the read: the array is cleared,
  // not merely filled.
  all[1].PlusLA = "stale";
  ReadZeitkontenLohnarten(all);
  for (std::int32_t k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    std::string s = "x", p = "x", m = "x";
    const std::int32_t recNo = masterRow.contains(k) ? masterRow.at(k) : 0;
    if (recNo != 0) GetZeitkontoLohnarten(recNo, s, p, m);
    // The single reader leaves its outputs alone for record number 0, so the expected empty texts
    // are set by hand.
    if (recNo == 0) s = p = m = "";
    EXPECT_EQ(all[k].StandLA, s);
    EXPECT_EQ(all[k].PlusLA, p);
    EXPECT_EQ(all[k].MinusLA, m);
  }
  // Fixed values back up the comparison, which alone would also pass if both readers erred in the
  // same way.
  EXPECT_EQ(all[2].StandLA, "STAND");
  EXPECT_EQ(all[2].PlusLA, "");
  EXPECT_EQ(all[5].MinusLA, "");  // a reference without a wage-type row
  EXPECT_EQ(all[5].PlusLA, "PLUS");
}

TEST_P(StammTest, HolidayLevelsAndDayCounters) {
  // The two columns get different values, 40 and 41, so that a mix-up between them would show.
  const std::int32_t stufe = Insert("tbl_stamm_fstufe", {{"Nummer", 2}, {"LfzLAStd", 40}, {"LfzLATg", 41}});
  Insert("tbl_stamm_fstufe", {{"Nummer", 0}, {"LfzLAStd", 7}});
  const std::int32_t dc = Insert("tbl_stamm_dcntdescr", {{"Nummer", 4}});
  EXPECT_EQ(GetFeiertagsstufeNummerByRecNo(stufe), 2);
  EXPECT_EQ(GetFeiertagsstufeLfzLAStd(2), 40);
  EXPECT_EQ(GetFeiertagsstufeLfzLATg(2), 41);
  EXPECT_EQ(GetFeiertagsstufeLfzLAStd(0), 7);  // level 0 is looked up like any other
  EXPECT_EQ(GetFeiertagsstufeLfzLATg(9), 0);
  EXPECT_EQ(GetDaycounterNummerByRecNo(dc), 4);
  EXPECT_EQ(GetDaycounterNummerByRecNo(4711), 0);
}

TEST_P(StammTest, LeaveReasonsWithAndWithoutCache) {
  const std::int32_t first = Insert("tbl_stamm_gehtgr", {{"Nummer", 3}, {"Bezeichnung", "Arzt"}, {"Round2nd", true}});
  const std::int32_t second = Insert("tbl_stamm_gehtgr", {{"Nummer", 3}, {"Bezeichnung", "Behörde"}});
  const std::int32_t zero = Insert("tbl_stamm_gehtgr", {{"Nummer", 0}, {"Bezeichnung", "Pause"}});
  // The table pass has to come first, because the cache opened in the second pass stays open for
  // the calls after it.
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cache" : "table");
    if (cached) {
      ASSERT_TRUE(OpenGehtgrundCache());
    }
    EXPECT_EQ(GetGehtgrundRecNoByNummer(3), first);
    EXPECT_EQ(GetGehtgrundRecNoByNummer(0), zero);
    EXPECT_EQ(GetGehtgrundBezeichnung(3), "Arzt");
    EXPECT_TRUE(GetGehtgrundRound2nd(3));
    EXPECT_FALSE(GetGehtgrundRound2nd(9));
    tGehtgrund g;
    // The marker tells the two sources apart: the table read leaves RecNo at -1, the cache read
    // sets it.
    g.RecNo = -1;
    ASSERT_TRUE(ReadGehtgrund(g, second));  // the cache finds the row that shares its Nummer
    EXPECT_EQ(g.Bezeichnung, "Behörde");
    EXPECT_EQ(g.RecNo, cached ? second : -1);
  }
}

TEST_P(StammTest, LeaveReasonNummerByRecNoAlwaysReadsTheTable) {
  const std::int32_t recNo = Insert("tbl_stamm_gehtgr", {{"Nummer", 5}});
  ASSERT_TRUE(OpenGehtgrundCache());
  // Changes the row behind the open cache, so that the table says 6 and the cache still says 5.
  testing::Exec(Data(), "UPDATE tbl_stamm_gehtgr SET Nummer = 6");
  EXPECT_EQ(GetGehtgrundNummerByRecNo(recNo), 6);
  EXPECT_EQ(GetGehtgrundRecNoByNummer(5), recNo);  // the cache keeps what it read
}

TEST_P(StammTest, ReadGehtgrundWhileDisconnected) {
  const std::int32_t recNo = Insert("tbl_stamm_gehtgr", {{"Nummer", 5}, {"Bezeichnung", "Arzt"}});
  // With the flag cleared and the database closed, the reader has to answer false and leave the
  // record as it was.
  DBConnected = false;
  Data().Close();
  tGehtgrund g;
  g.Bezeichnung = "alt";
  EXPECT_FALSE(ReadGehtgrund(g, recNo));
  EXPECT_EQ(g.Bezeichnung, "alt");
  EXPECT_EQ(GetGehtgrundNummerByRecNo(0), 0);
}

KALVEX_INSTANTIATE_DB_TEST(StammTest);

}  // namespace
}  // namespace kalvex
