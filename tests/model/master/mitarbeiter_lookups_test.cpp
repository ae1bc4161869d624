// The self-service server's employee, account, job and device look-ups and
// the employee writer of the PIN change.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/base/basefunc.h"
#include "model/master/mitarbeiter_lookups.h"
#include "model/master/mitarbeiter_table.h"
#include "model/master/mitarbeiter_update.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "tests/model/master/model_test_db.h"
#include "tests/support/schema_tables.h"

namespace kalvex {
namespace {

using testing::D;

// Adds the vacation account and device tables, which the base fixture's master tables don't
// include.
class MitarbeiterLookupsTest : public testing::ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    if (IsSkipped()) return;
    testing::CreateSchemaTables(Data(), {"tbl_mit_ukto", "tbl_stamm_device"});
  }

  // Bytes for a byte-array column (a text may hold no zero byte).
  static Value Bytes(const std::string& bytes) { return Value::Bytes(bytes); }

  // Every column of the employee row but the stamps the database keeps.
  std::map<std::string, std::string> Row(std::int32_t recNo) {
    db::Query q(Data());
    q.Add("SELECT * FROM tbl_mit WHERE RecNo = :RecNo");
    q.ParamByName("RecNo") = recNo;
    q.Open();
    std::map<std::string, std::string> row;
    for (int i = 0; i < q.FieldCount(); ++i) {
      // Names are lowered because the engines may report them in different case; the tests look
      // columns up by lower-case name.
      const std::string name = db::AsciiLower(q.FieldName(i));
      if (name == "lastchangetime" || name == "lockhelper") continue;
      // The marker keeps NULL apart from an empty text, a difference the write-back test depends
      // on.
      row[name] = q.Field(i).IsNull() ? "<NULL>" : q.Field(i).AsString();
    }
    return row;
  }
};

TEST_P(MitarbeiterLookupsTest, PersonnelNumberIsCompareExactly) {
  const std::int32_t a = Insert("tbl_mit", {{"PersNr", "1001"}, {"Nachname", "Huber"}});
  const std::int32_t b = Insert("tbl_mit", {{"PersNr", "ab7"}, {"Nachname", "Maier"}});
  EXPECT_EQ(GetMitarbeiterRecNoByPersNr("1001"), a);
  // A trailing blank or another letter case must miss on both engines, even where the database's
  // own text comparison would let them match.
  EXPECT_EQ(GetMitarbeiterRecNoByPersNr("1001 "), 0);
  EXPECT_EQ(GetMitarbeiterRecNoByPersNr("ab7"), b);
  EXPECT_EQ(GetMitarbeiterRecNoByPersNr("AB7"), 0);
  EXPECT_EQ(GetMitarbeiterPersNrByRecNo(b), "ab7");
  // With the connection closed a query could not succeed, so the 0 shows that the empty number is
  // answered beforehand. This has to stay at the end of the test.
  Data().Close();  // an empty number asks nothing
  EXPECT_EQ(GetMitarbeiterRecNoByPersNr(""), 0);
}

TEST_P(MitarbeiterLookupsTest, BadgeSharedByTwoAnswersTheHigherRecNo) {
  Insert("tbl_mit", {{"Nachname", "A"}, {"AusweisNr", std::int64_t{4711}}, {"Alt_AusweisNr", 9}});
  const std::int32_t second = Insert("tbl_mit", {{"Nachname", "B"}, {"AusweisNr", std::int64_t{4711}}});
  // The flag selects the column: false searches AusweisNr, true searches Alt_AusweisNr. Two rows
  // hold 4711 and the later one, with the higher record number, wins.
  EXPECT_EQ(GetMitarbeiterRecNoByAusweisNr(false, nullptr, 4711), second);
  // Relies on the two inserts getting consecutive record numbers, as the first one's number wasn't
  // kept.
  EXPECT_EQ(GetMitarbeiterRecNoByAusweisNr(true, nullptr, 9), second - 1);
  EXPECT_EQ(GetMitarbeiterRecNoByAusweisNr(false, nullptr, 4712), 0);
  Data().Close();  // badge 0 runs no query
  EXPECT_EQ(GetMitarbeiterRecNoByAusweisNr(false, nullptr, 0), 0);
}

TEST_P(MitarbeiterLookupsTest, NamesCountsAccountsAndJobs) {
  const std::int32_t boss = Insert("tbl_mit", {{"Nachname", "Chef"}, {"Vorname", "Carl"}});
  const std::int32_t m = Insert("tbl_mit", {{"Nachname", "Huber"}, {"Vorname", ""}, {"Vorgesetzter", boss}});
  Insert("tbl_mit", {{"Nachname", "Maier"}, {"Vorgesetzter", boss}});
  // The separator stays even when the first name is empty, unlike in GetNVPString, which leaves
  // out empty parts. An unknown record number gives an empty text.
  EXPECT_EQ(GetMitarbeiterNameByRecNo(m), "Huber, ");
  EXPECT_EQ(GetMitarbeiterNameByRecNo(boss), "Chef, Carl");
  EXPECT_EQ(GetMitarbeiterNameByRecNo(999), "");
  EXPECT_EQ(CountMitarbeiterOfVorgesetzter(boss), 2);
  EXPECT_EQ(CountMitarbeiterOfVorgesetzter(m), 0);

  const std::int32_t konto = Insert("tbl_mit_ukto", {{"MitID", m}, {"Nummer", 2}, {"Saldo", 12.5}, {"Aktiv", true}});
  EXPECT_EQ(GetMitUrlKontoRecNoByNummer(m, 2), konto);
  EXPECT_EQ(GetMitUrlKontoRecNoByNummer(m, 3), 0);
  tMitUrlKonto k;
  ASSERT_TRUE(ReadMitUrlKonto(k, konto));
  EXPECT_EQ(k.Nummer, 2);
  EXPECT_EQ(k.MitID, m);
  EXPECT_DOUBLE_EQ(k.Saldo, 12.5);
  EXPECT_TRUE(k.Aktiv);

  Insert("tbl_stamm_zkto", {{"Nummer", 3}, {"Kurz", "GLZ"}});
  EXPECT_EQ(GetZeitkontoKurz(3), "GLZ");
  // A number without a row falls back to a generated label, "ZK 7", while 0 stands for no account
  // and gives an empty text.
  EXPECT_EQ(GetZeitkontoKurz(7), "ZK 7");
  EXPECT_EQ(GetZeitkontoKurz(0), "");
  const std::int32_t job = Insert("tbl_stamm_jobdescr", {{"Nummer", 5}, {"Kurz", "Dreh"}});
  // Job descriptions are looked up by record number, not by Nummer as the accounts above are;
  // passing 5 here would be a different question.
  EXPECT_EQ(GetJobDescrKurz(job), "Dreh");
  EXPECT_EQ(GetJobDescrKurz(job + 1), "");
}

TEST_P(MitarbeiterLookupsTest, DeviceGuidAndSoftTerminalSwitches) {
  const std::int32_t device = Insert("tbl_stamm_device", {{"Nummer", 3},
                              {"SWT_StayOpen", true},
                              {"SWT_PIN", true},
                              {"SWT_TagReader", 2},
                              {"SWT_BCReader", 5}});
  const std::string hex = "00112233445566778899aabbccddeeff";
  // The engines write binary literals differently, so the statement is put together per engine.
  // Both forms store the same 16 bytes.
  testing::Exec(Data(), "UPDATE tbl_stamm_device SET DevGUID = " +
                            (IsPg() ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'") +
                            " WHERE RecNo = " + std::to_string(device));
  // The first three groups are stored with their low byte first: bytes 00 11 22 33 read as
  // 33221100, 44 55 as 5544 and 66 77 as 7766. The last eight bytes keep their stored order.
  EXPECT_EQ(GUIDToString(GetDeviceGUIDByNummer(3)), "{33221100-5544-7766-8899-AABBCCDDEEFF}");
  EXPECT_EQ(GetDeviceGUIDByNummer(4), NullGUID);

  // Each switch starts at the opposite of its expected value, so one that the reader forgot to set
  // would show. select starts true and must turn false, as its column was left out of the insert.
  bool stayOpen = false, select = true, pin = false;
  std::int32_t tag = 0, bc = 0;
  ASSERT_TRUE(ReadDeviceSWTSettings(3, nullptr, stayOpen, select, pin, tag, bc));
  EXPECT_TRUE(stayOpen);
  EXPECT_FALSE(select);
  EXPECT_TRUE(pin);
  EXPECT_EQ(tag, 2);
  EXPECT_EQ(bc, 5);

  // On an unknown device the outputs must keep the caller's values. One variable can stand in for
  // several outputs here because a write to any of them would be wrong.
  bool untouched = true;
  std::int32_t keep = 77;
  EXPECT_FALSE(ReadDeviceSWTSettings(4, nullptr, untouched, untouched, untouched, keep, keep));
  EXPECT_TRUE(untouched);
  EXPECT_EQ(keep, 77);
}

TEST_P(MitarbeiterLookupsTest, UpdateWritesTheRowBackAsItWasRead) {
  const std::int32_t week = Insert("tbl_wochprofil", {{"Nummer", 12}, {"Bezeichnung", "Woche"}});
  const std::int32_t job = Insert("tbl_stamm_jobdescr", {{"Nummer", 5}});
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "100"}});
  // The row holds values that are easily damaged on the way through the record: umlauts, a badge
  // number that would shrink to 3 in 32 bits, and badge data ending in a zero byte, whose length
  // of 16 is given explicitly so that the zero isn't lost.
  const std::int32_t m = Insert("tbl_mit", {{"PersNr", "1001"},
                                            {"Nachname", "Grün"},
                                            {"Vorname", "Jörg"},
                                            {"AusweisNr", std::int64_t{(1LL << 40) + 3}},
                                            {"AusweisData", Bytes(std::string("0123456789ABCDE\0", 16))},
                                            {"Geburtsdatum", testing::DateValue(3, 4, 1970)},
                                            {"LastAbMon", Value::Null()},
                                            {"Wegezeit", 0.5},
                                            {"FixSollwert", 7.75},
                                            {"FixSollOLA", la},
                                            {"ESS_PIN", "000042"},
                                            {"ACC_PIN", "123456"},
                                            {"EPPlanID", week},
                                            {"DefaultWP", week},
                                            {"EPTaetID", job},
                                            {"UseEPlan", true},
                                            {"Merkmale", "AB"},
                                            {"Provisory", true}});
  const std::int32_t konto = Insert("tbl_mit_zkto", {{"MitID", m}, {"Nummer", 4}});
  // The account references are set afterwards because the account row needs the employee's record
  // number first.
  testing::Exec(Data(), "UPDATE tbl_mit SET DefPlusKto = " + std::to_string(konto) + ", MonDiffKto = " +
                            std::to_string(konto) + " WHERE RecNo = " + std::to_string(m));
  const auto before = Row(m);

  tMitarbeiter record;
  ASSERT_TRUE(ReadMitarbeiter(record, m));
  ASSERT_TRUE(UpdateMitarbeiter(record, m));
  // Every value the row held comes back; an empty column becomes the
  // record's neutral value (0, false, empty), a missing date stays empty.
  const auto written = Row(m);
  for (const auto& [column, value] : before) {
    // Columns that were NULL are passed over, since they may come back as 0 or empty. The three
    // date-related ones are compared all the same, because they must still be NULL.
    if (value != "<NULL>" || column == "geburtsdatum" || column == "lastabmon" || column == "lastabjahr") {
      EXPECT_EQ(written.at(column), value) << column;
    }
  }
  // A second round starts from a row already in neutral form, so now the complete rows must match,
  // including the columns passed over above.
  ASSERT_TRUE(ReadMitarbeiter(record, m));
  ASSERT_TRUE(UpdateMitarbeiter(record, m));
  EXPECT_EQ(Row(m), written);

  // The PINs as six digits, a longer one as zeros; DefaultWP follows the plan.
  testing::Exec(Data(), "UPDATE tbl_mit SET DefaultWP = 0, ACC_PIN = '12a' WHERE RecNo = " + std::to_string(m));
  ASSERT_TRUE(ReadMitarbeiter(record, m));
  // Seven digits don't fit the column's six-digit form, so zeros are written instead of a
  // shortened PIN. ACC_PIN reaches the same text another way: '12a' is read as 0 and padded to
  // "000000".
  record.ESS_PIN = 1234567;
  ASSERT_TRUE(UpdateMitarbeiter(record, m));
  auto after = Row(m);
  EXPECT_EQ(after["ess_pin"], "000000");
  EXPECT_EQ(after["acc_pin"], "000000");
  // DefaultWP was set to 0 in the row, so this value can only come from EPPlanID. The earlier
  // rounds couldn't show that, as both columns held the same week.
  EXPECT_EQ(after["defaultwp"], std::to_string(week));
  EXPECT_EQ(after["lastabmon"], "<NULL>");

  // Record number 0 names no row, so the writer refuses it and reports false.
  EXPECT_FALSE(UpdateMitarbeiter(record, 0));
}

KALVEX_INSTANTIATE_DB_TEST(MitarbeiterLookupsTest);

}  // namespace
}  // namespace kalvex
