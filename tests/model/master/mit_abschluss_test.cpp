// The period-close archive readers, on both engines.
#include "model/master/mit_abschluss_io.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "model/access/run_prefetch.h"
#include "model/tree/mit_selection.h"
#include "platform/db/query.h"
#include "platform/db/statement_clock.h"
#include "tests/model/master/model_test_db.h"
#include "tests/support/schema_tables.h"

namespace kalvex {
namespace {

using testing::D;
using testing::DateValue;

// Seeds each test with one employee and one close for 1 to 31 May 2024, with hours stored as
// decimals. The tbl_mar tables are created here because the base fixture's master tables don't
// include them.
class MitAbschlussTest : public testing::ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    // A skip in the base leaves just the base's SetUp, so it has to be checked again here before
    // Data() is used.
    if (IsSkipped()) return;
    testing::CreateSchemaTables(Data(), {"tbl_mar", "tbl_mar_zkto", "tbl_mar_ukto", "tbl_mar_dcnt"});
    mit_ = Insert("tbl_mit", {{"Nachname", "Huber"}});
    close_ = Insert("tbl_mar", {{"MitID", mit_},
                                {"PNr", "0815"},
                                {"Von", DateValue(1, 5, 2024)},
                                {"Bis", DateValue(31, 5, 2024)},
                                {"Ist", 160.5},
                                {"Diff", -2.25},
                                {"AbUser", 3},
                                {"AbDate", testing::DateTimeValue(3, 6, 2024, 10, 30)}});
  }

  std::int32_t mit_ = 0;
  std::int32_t close_ = 0;
};

// The close ends on 31 May, so the days on either side of it must miss: the look-up compares the
// end date for equality and doesn't pick the close that covers or precedes the date. The record
// number reader reports the same miss as 0.
TEST_P(MitAbschlussTest, OnlyTheExactEndFindsTheClose) {
  struct Case {
    tObDate date;
    bool found;
  };
  for (const Case& c : {Case{D(31, 5, 2024), true}, Case{D(1, 6, 2024), false}, Case{D(30, 5, 2024), false}}) {
    tMitAbschlussAusw close;
    EXPECT_EQ(ReadMitAbschlussByBis(mit_, c.date, close), c.found) << c.date.GetDateStr();
    EXPECT_EQ(GetMitAbschlussRecNoByBis(mit_, c.date), c.found ? close_ : 0);
  }
  // Employee 0 and an employee without any row take the same "not found" path. mit_ + 1 is free
  // because the fixture inserted a single employee.
  tMitAbschlussAusw close;
  EXPECT_FALSE(ReadMitAbschlussByBis(0, D(31, 5, 2024), close));
  EXPECT_EQ(GetMitAbschlussRecNoByBis(mit_ + 1, D(31, 5, 2024)), 0);
}

TEST_P(MitAbschlussTest, CloseWithoutChildRowsHasEmptyAccounts) {
  tMitAbschlussAusw close;
  // These planted values show that the reader resets the whole record, since no child row exists
  // that could overwrite them.
  close.Zeitkonto[2].Saldo = 999;  // left over from an earlier read
  close.DayCounter[5].Saldo = 7;
  ASSERT_TRUE(ReadMitAbschlussByBis(mit_, D(31, 5, 2024), close));
  EXPECT_EQ(close.RecNo, close_);
  EXPECT_EQ(close.PNr, "0815");
  EXPECT_EQ(close.Von, D(1, 5, 2024));
  // Hours become whole minutes: 160.5 * 60 = 9630, and -2.25 * 60 = -135 with the sign kept.
  EXPECT_EQ(close.Ist, 9630);
  EXPECT_EQ(close.Diff, -135);
  EXPECT_EQ(close.AbUser, 3);
  // The column holds 10:30 on that day, yet the value must equal the plain date.
  EXPECT_EQ(close.AbDate, D(3, 6, 2024));
  // An account without a row still carries its own index as number, so callers can rely on Nummer
  // for each of these entries.
  EXPECT_EQ(close.Zeitkonto[2].Nummer, 2);
  EXPECT_EQ(close.Zeitkonto[2].Saldo, 0);
  EXPECT_EQ(close.DayCounter[5].Nummer, 5);
  EXPECT_EQ(close.DayCounter[5].Saldo, 0);
  EXPECT_EQ(close.UrlKonto[4].Nummer, 4);
}

TEST_P(MitAbschlussTest, ArchivedAccountsWithTheirReferences) {
  // Account and wage type references are stored as record numbers. The reader has to turn them
  // into the account's Nummer (4) and the wage type's Nummer ("L17"), which is what callers
  // compare with.
  const std::int32_t kto4 = Insert("tbl_mit_zkto", {{"MitID", mit_}, {"Nummer", 4}});
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "L17"}});
  const std::int32_t row = Insert("tbl_mar_zkto", {{"MitID", mit_},
                                                   {"AbID", close_},
                                                   {"Nummer", 2},
                                                   {"InUse", true},
                                                   {"Saldo", 1.5},
                                                   {"PerLimO_aktiv", true},
                                                   {"PerLimO", 10.0},
                                                   {"PerLimO_Kto", kto4},
                                                   {"PerLimO_LA", la},
                                                   {"PerLimO_Fak", 50.0},
                                                   {"PerLimU_Kto", 0},
                                                   {"PerLimU_LA", 0},
                                                   {"VorVortrag", 0.5},
                                                   {"Vortrag", -0.75},
                                                   {"ZuSumme", 2.0},
                                                   {"Umsp_Kto", kto4}});
  // Had this row won, account 2 would show 5.0 * 60 = 300 instead of the 90 minutes from the first
  // row's 1.5 hours.
  Insert("tbl_mar_zkto", {{"MitID", mit_}, {"AbID", close_}, {"Nummer", 2}, {"Saldo", 5.0}});  // second row: ignored
  Insert("tbl_mar_zkto", {{"MitID", mit_}, {"AbID", close_}, {"Nummer", 11}, {"Saldo", 5.0}});  // no such account
  Insert("tbl_mar_ukto", {{"MitID", mit_}, {"AbID", close_}, {"Nummer", 1}, {"Aktiv", true}, {"Saldo", 12.5}});
  Insert("tbl_mar_dcnt", {{"MitID", mit_}, {"AbID", close_}, {"Nummer", 1}, {"Saldo", 2.9}, {"Vortrag", -2.9}});
  Insert("tbl_mar_dcnt", {{"MitID", mit_}, {"AbID", close_}, {"Nummer", 2}, {"Saldo", -0.5}, {"Vortrag", 3.0}});

  tMitAbschlussAusw close;
  ASSERT_TRUE(ReadMitAbschlussByBis(mit_, D(31, 5, 2024), close));
  const tMitZeitkonto& k = close.Zeitkonto[2];
  EXPECT_TRUE(k.InUse);
  EXPECT_EQ(k.Saldo, 90);
  EXPECT_TRUE(k.PerLimO_aktiv);
  EXPECT_EQ(k.PerLimO, 600);
  EXPECT_EQ(k.PerLimO_Kto, 4);
  EXPECT_EQ(k.PerLimO_LA, "L17");
  // The factor is taken over as stored, unlike the limit beside it, which goes from 10.0 hours to
  // 600 minutes.
  EXPECT_EQ(k.PerLimO_Fak, 50.0);
  // Reference 0 means no target: it gives account 0 and an empty wage type, and the read still
  // succeeds.
  EXPECT_EQ(k.PerLimU_Kto, 0);
  EXPECT_EQ(k.PerLimU_LA, "");
  EXPECT_EQ(k.VorVortrag, 30);
  EXPECT_EQ(k.Vortrag, -45);
  EXPECT_EQ(k.ZuSumme, 120);
  EXPECT_EQ(k.Umsp_Kto, 4);
  // Vacation balances stay fractional and aren't multiplied by 60.
  EXPECT_EQ(close.UrlKonto[1].Saldo, 12.5);
  EXPECT_TRUE(close.UrlKonto[1].Aktiv);
  // Day counters are cut towards zero: 2.9 gives 2, -2.9 gives -2 and -0.5 gives 0. Rounding would
  // give 3 and -3, and rounding down would give -3 and -1 for the negative ones.
  EXPECT_EQ(close.DayCounter[1].Saldo, 2);
  EXPECT_EQ(close.DayCounter[1].Vortrag, -2);
  EXPECT_EQ(close.DayCounter[2].Saldo, 0);
  EXPECT_EQ(close.DayCounter[2].Vortrag, 3);

  // The single-row readers agree.
  EXPECT_EQ(GetMarZeitkontoRecNo(close_, 2), row);
  EXPECT_EQ(GetMarZeitkontoRecNo(close_, 0), 0);
  EXPECT_EQ(GetMarZeitkontoRecNo(0, 2), 0);
  tMitZeitkonto single;
  ASSERT_TRUE(ReadMarZeitkonto(single, row));
  EXPECT_EQ(single.PerLimO_LA, "L17");
  EXPECT_FALSE(ReadMarZeitkonto(single, 0));
  tMitDayCounter counter;
  ASSERT_TRUE(ReadMarDayCounter(counter, GetMarDayCounterRecNo(close_, 1)));
  EXPECT_EQ(counter.Saldo, 2);
  tMitUrlKonto vacation;
  ASSERT_TRUE(ReadMarUrlKonto(vacation, GetMarUrlKontoRecNo(close_, 1)));
  EXPECT_EQ(vacation.Saldo, 12.5);
  // No row has number 3, so the look-up gives 0 and the reader turns that 0 into false. The two
  // calls can therefore be chained without a check between them.
  EXPECT_FALSE(ReadMarUrlKonto(vacation, GetMarUrlKontoRecNo(close_, 3)));
}

// These readers report a failing query as false or 0 instead of letting an exception out. The
// child table goes first while the close itself is still readable, so the first false comes from
// the child table alone.
TEST_P(MitAbschlussTest, ABrokenDatabaseAnswersFalse) {
  testing::Exec(Data(), "DROP TABLE tbl_mar_zkto");
  tMitAbschlussAusw close;
  EXPECT_FALSE(ReadMitAbschlussByBis(mit_, D(31, 5, 2024), close));
  EXPECT_EQ(GetMarZeitkontoRecNo(close_, 1), 0);
  tMitZeitkonto k;
  EXPECT_FALSE(ReadMarZeitkonto(k, 1));
  testing::Exec(Data(), "DROP TABLE tbl_mar");
  EXPECT_EQ(GetMitAbschlussRecNoByBis(mit_, D(31, 5, 2024)), 0);
  tMitAbschluss plain;
  EXPECT_FALSE(ReadMitAbschluss(plain, close_));
}

// A batch of evaluations reads the closes and their child rows with one
// statement per table for its employees; each still gets its own close
// (the first by RecNo of those with that end) and only that close's rows.
TEST_P(MitAbschlussTest, ABatchReadsEachEmployeesCloseWithItsOwnRows) {
  const std::int32_t other = Insert("tbl_mit", {{"Nachname", "Maier"}});
  const std::int32_t otherClose =
      Insert("tbl_mar", {{"MitID", other}, {"PNr", "4711"}, {"Bis", DateValue(31, 5, 2024)}});
  // A second close of the same end, and a close of another end: neither's rows count.
  const std::int32_t second = Insert("tbl_mar", {{"MitID", mit_}, {"PNr", "0816"}, {"Bis", DateValue(31, 5, 2024)}});
  const std::int32_t april = Insert("tbl_mar", {{"MitID", mit_}, {"Bis", DateValue(30, 4, 2024)}});
  // Uses account 1 on purpose: if rows of another close leaked in, the expected 60 minutes would
  // become 540 or 480.
  Insert("tbl_mar_zkto", {{"AbID", second}, {"Nummer", 1}, {"Saldo", 9.0}});
  Insert("tbl_mar_zkto", {{"AbID", april}, {"Nummer", 1}, {"Saldo", 8.0}});
  // Account references: to the employee's own accounts, and to one of an
  // employee outside the selection.
  const std::int32_t ownAccount = Insert("tbl_mit_zkto", {{"MitID", mit_}, {"Nummer", 4}});
  const std::int32_t othersAccount = Insert("tbl_mit_zkto", {{"MitID", other}, {"Nummer", 5}});
  const std::int32_t stranger = Insert("tbl_mit", {{"Nachname", "Fremd"}});
  const std::int32_t strangersAccount = Insert("tbl_mit_zkto", {{"MitID", stranger}, {"Nummer", 6}});
  // Child rows belong to a close through AbID alone, so this row must be found although it names
  // no employee.
  Insert("tbl_mar_zkto", {{"AbID", close_}, {"Nummer", 1}, {"Saldo", 1.0}, {"PerLimO_Kto", ownAccount}});  // no MitID
  Insert("tbl_mar_zkto", {{"MitID", other}, {"AbID", otherClose}, {"Nummer", 1}, {"Saldo", 2.0},
                          {"PerLimO_Kto", othersAccount}, {"Umsp_Kto", strangersAccount}});
  Insert("tbl_mar_ukto", {{"AbID", second}, {"Nummer", 2}, {"Saldo", 9.0}});
  Insert("tbl_mar_ukto", {{"MitID", mit_}, {"AbID", close_}, {"Nummer", 2}, {"Saldo", 3.0}});
  Insert("tbl_mar_dcnt", {{"MitID", other}, {"AbID", otherClose}, {"Nummer", 3}, {"Saldo", 4.0}});

  // Holds one value from the close, from each child table and from both kinds of account
  // reference, so that reads with and without the batch can be compared as a whole.
  struct Seen {
    bool found = false;
    std::int32_t recNo = 0;
    std::string pnr;
    std::int32_t account = 0;
    std::int32_t limitAccount = 0;
    int transferAccount = 0;
    double vacation = 0;
    std::int32_t counter = 0;
    bool operator==(const Seen&) const = default;
  };
  std::int64_t statements = 0;
  const auto read = [&](std::int32_t mit) {
    tMitAbschlussAusw close;
    // Reset directly before the read so that the count covers this one call; each call overwrites
    // the count of the one before.
    db::ResetThreadStatementClock();
    const bool found = ReadMitAbschlussByBis(mit, D(31, 5, 2024), close);
    statements = db::ThreadStatementClock().statements;
    return Seen{found,
                close.RecNo,
                close.PNr,
                close.Zeitkonto[1].Saldo,
                close.Zeitkonto[1].PerLimO_Kto,
                close.Zeitkonto[1].Umsp_Kto,
                close.UrlKonto[2].Saldo,
                close.DayCounter[3].Saldo};
  };
  // Account 1 holds 1.0 hour, so 60 minutes, and points to account 4. The other employee has 2.0
  // hours, so 120, with references to accounts 5 and 6; the 6 belongs to the stranger and must
  // still be resolved.
  const Seen own{true, close_, "0815", 60, 4, 0, 3.0, 0};
  const Seen others{true, otherClose, "4711", 120, 5, 6, 0.0, 4};
  // Read once without a batch, as the baseline that the batched reads below must match.
  EXPECT_TRUE(read(mit_) == own);
  EXPECT_TRUE(read(other) == others);

  // The selection table must exist before the insert, and both employees are in it before the
  // batch opens. The stranger stays out, which forces one separate account read.
  ASSERT_TRUE(OpenMitSelTable());
  db::Query select(Data());
  select.SetSQL("INSERT INTO ##mitsel (RecNo, iSortOrder) VALUES (:a, 1); INSERT INTO ##mitsel (RecNo, iSortOrder) "
                "VALUES (:b, 2)");
  select.SetParam("a", mit_).SetParam("b", other);
  select.ExecSQL();
  OpenRunPrefetch();
  EXPECT_TRUE(read(mit_) == own);
  EXPECT_TRUE(read(other) == others);
  CloseRunPrefetch();
  // The second employee's close and its own account came with the first
  // one's statements; only the account outside the selection was read.
  EXPECT_EQ(statements, 1);
}

KALVEX_INSTANTIATE_DB_TEST(MitAbschlussTest);

}  // namespace
}  // namespace kalvex
