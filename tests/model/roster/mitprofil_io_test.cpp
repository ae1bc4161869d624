// Profile assignments on both engines: an open-ended assignment that began
// long before the range is found, an ended one is not, and the row is read
// whole.
#include <gtest/gtest.h>

#include <vector>

#include "model/roster/mitprofil_io.h"
#include "platform/db/query.h"
#include "tests/model/roster/roster_test_db.h"

namespace kalvex::testing {
namespace {

// Stores assignments in tbl_mit_profile and checks which of them OpenMitProfile finds for an
// employee and a range of days, and in which order. The query yields the rows; ReadMitProfil then
// loads each one by its RecNo, a path that Found runs through for the range tests. A missing end
// date means that the assignment is still running.
class MitProfilIo : public RosterDbTest {
 protected:
  std::int32_t Profil(std::int32_t mit, std::int32_t profil, const Value& von, const Value& bis) {
    return Insert("tbl_mit_profile",
                  {{"MitID", mit}, {"Profil_ID", profil}, {"Profil_Art", kProfilArtSchichtplan}, {"Von", von}, {"Bis", bis}});
  }

  // The Profil_ID of each row found for the range, in the reader's order.
  std::vector<std::int32_t> Found(std::int32_t mit, const tObDate& from, const tObDate& to) {
    // A refused or empty search gives an empty list, so callers cannot tell the two apart. The
    // check inside the loop is an EXPECT because an ASSERT would need a function returning void.
    db::Query q;
    std::vector<std::int32_t> out;
    if (!OpenMitProfile(mit, from, to, q)) return out;
    for (; !q.Eof(); q.Next()) {
      tMitProfil p;
      EXPECT_TRUE(ReadMitProfil(p, q.AsInt("RecNo")));
      out.push_back(p.Profil_ID);
    }
    return out;
  }
};

// A row is found if it starts no later than the range ends and has no end or ends no earlier than
// the range starts. Profile 22 (1.2. to 5.3.) passes for 1.3. to 31.3.; 20 ended too early and 24
// starts a day too late.
TEST_P(MitProfilIo, AssignmentsThatShareADayWithTheRange) {
  Profil(1, 10, DateValue(1, 1, 2020), Value::Null());                 // open, since 2020
  Profil(2, 20, DateValue(1, 1, 2020), DateValue(31, 12, 2023));       // ended before
  Profil(2, 21, DateValue(15, 3, 2024), DateValue(20, 3, 2024));       // inside
  Profil(2, 22, DateValue(1, 2, 2024), DateValue(5, 3, 2024));         // runs into the range
  Profil(2, 23, DateValue(25, 3, 2024), Value::Null());                // open, from inside
  Profil(2, 24, DateValue(1, 4, 2024), Value::Null());                 // open, after
  Profil(3, 30, DateValue(1, 1, 2024), DateValue(31, 12, 2024));       // around the range
  const tObDate from = D(1, 3, 2024), to = D(31, 3, 2024);
  EXPECT_EQ(Found(1, from, to), std::vector<std::int32_t>{10});
  // The order is by start date, 1.2., 15.3., 25.3., and differs from both the order of storing and
  // that of the IDs.
  EXPECT_EQ(Found(2, from, to), (std::vector<std::int32_t>{22, 21, 23}));
  EXPECT_EQ(Found(3, from, to), std::vector<std::int32_t>{30});
  EXPECT_EQ(Found(4, from, to), std::vector<std::int32_t>{});
  EXPECT_EQ(Found(1, D(1, 1, 2019), D(31, 12, 2019)), std::vector<std::int32_t>{});

  // Employee 0 is turned away before the caller's query gets a new text.
  db::Query untouched;
  untouched.SetSQL("SELECT 1");
  EXPECT_FALSE(OpenMitProfile(0, from, to, untouched));
  EXPECT_EQ(untouched.SQL(), "SELECT 1");
}

// Both rows start on the same day, so the end decides. By default SQLite sorts NULL first and
// PostgreSQL last in ascending order; the reader must give one order on both.
TEST_P(MitProfilIo, OpenEndSortsLast) {
  Profil(5, 51, DateValue(1, 3, 2024), Value::Null());
  Profil(5, 52, DateValue(1, 3, 2024), DateValue(10, 3, 2024));
  EXPECT_EQ(Found(5, D(1, 3, 2024), D(31, 3, 2024)), (std::vector<std::int32_t>{52, 51}));
}

TEST_P(MitProfilIo, RowReadWhole) {
  const std::int32_t recNo = Insert("tbl_mit_profile", {{"MitID", 7},
                                                        {"Profil_ID", 70},
                                                        {"Profil_Art", kProfilArtWochenregel},
                                                        {"Von", DateValue(1, 1, 2020)},
                                                        {"Startwoche", 3},
                                                        {"DisKto1", 11},
                                                        {"DisKto3", 13}});
  tMitProfil p;
  // The row has no value for DisKto2, so the old 99 must become 0 instead of surviving the read.
  p.DisKto2 = 99;
  ASSERT_TRUE(ReadMitProfil(p, recNo));
  EXPECT_EQ(p.MitID, 7);
  EXPECT_EQ(p.Profil_ID, 70);
  EXPECT_EQ(p.Profil_Art, kProfilArtWochenregel);
  EXPECT_EQ(p.Zeitraum.From, D(1, 1, 2020));
  EXPECT_TRUE(p.Zeitraum.To.IsNull());
  EXPECT_EQ(p.Startwoche, 3);
  EXPECT_EQ(p.DisKto1, 11);
  EXPECT_EQ(p.DisKto2, 0);
  EXPECT_EQ(p.DisKto3, 13);
  EXPECT_FALSE(ReadMitProfil(p, 0));
  EXPECT_FALSE(ReadMitProfil(p, recNo + 100));
  // The two failed reads leave the employee read before in place.
  EXPECT_EQ(p.MitID, 7);
}

KALVEX_INSTANTIATE_DB_TEST(MitProfilIo);

}  // namespace
}  // namespace kalvex::testing
