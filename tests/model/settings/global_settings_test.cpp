// The general settings of a client on both engines: defaults, wage types and
// week rule by their numbers, leave reasons, and every column round trip.
#include <gtest/gtest.h>

#include "model/settings/global_settings.h"
#include "model/settings/global_settings_columns.h"
#include "model/settings/mandant.h"
#include "platform/db/query.h"
#include "tests/model/settings/column_walkers.h"
#include "tests/model/settings/settings_test_db.h"

namespace kalvex::testing {
namespace {

// Checks that the general settings of a client survive storing and reading, and how references and
// gaps are resolved on the way. The fixture creates the tables and one client and keeps that
// client's RecNo, which the settings row uses as its key, while the ByMandant reader takes the
// client's number. The helpers add wage types, week rules and leave reasons, which must exist
// before a record refers to them. Some cases look at the raw row as well, since it holds RecNos
// where the record holds numbers.
class GlobalSettingsTest : public SettingsDbTest {
 protected:
  void SetUp() override {
    SettingsDbTest::SetUp();
    if (IsSkipped()) return;
    CreateSchemaTables(Data(), {"tbl_mandant", "tbl_settings", "tbl_lohnart", "tbl_wochprofil",
                              "tbl_stamm_gehtgr"});
    ASSERT_TRUE(InsertMandant(tMandant{1, "Standard"}));
    mandant = GetMandantRecNoByNummer(1);
  }

  std::int32_t AddLohnart(const std::string& nummer) {
    Exec(Data(), "INSERT INTO tbl_lohnart (Nummer, Bezeichnung) VALUES (:p1, :p2)",
         {Value(nummer), Value("Lohnart " + nummer)});
    // The highest RecNo is that of the row just inserted, as the test is the only writer.
    return static_cast<std::int32_t>(
        QueryInt(Data(), "SELECT MAX(RecNo) FROM tbl_lohnart"));
  }
  std::int32_t AddWochenregel(std::int32_t nummer) {
    Exec(Data(),
         "INSERT INTO tbl_wochprofil (Nummer, Bezeichnung, Montag, Dienstag, Mittwoch, Donnerstag, "
         "Freitag, Samstag, Sonntag) VALUES (:p1, 'Woche', 0, 0, 0, 0, 0, 0, 0)",
         {Value(nummer)});
    return static_cast<std::int32_t>(QueryInt(Data(), "SELECT MAX(RecNo) FROM tbl_wochprofil"));
  }
  void AddGehtgrund(std::int32_t nummer, const std::string& name) {
    Exec(Data(),
         "INSERT INTO tbl_stamm_gehtgr (Nummer, Bezeichnung, Paid, PaidMax, PlausLimit) "
         "VALUES (:p1, :p2, :p3, :p4, :p5)",
         {Value(nummer), Value(name), Value(true), Value::Time(EncodeTime(1, 30, 0, 0)),
          Value::Time(EncodeTime(4, 0, 0, 0))});
  }

  std::int32_t mandant = 0;
};

// Dump needs one callable object, whereas the visit function is used with Filler as well as
// Dumper; the lambda settles which use is meant.
auto visitGlobalColumns = [](const tGlobalSettings& s, Dumper& d) { VisitGlobalSettingsColumns(s, d); };

TEST_P(GlobalSettingsTest, ClearedRecordStoresItsDefaults) {
  tGlobalSettings cleared;
  cleared.Clear();
  cleared.FehlLA = "999";  // names no wage type: stored as 0
  cleared.StdEWPlan = 12;  // names no week rule: stored as 0
  ASSERT_TRUE(InsertGlobalSettings(cleared, mandant));
  {
    // Looks at the stored row itself, because the reader replaces references and could hide what
    // was really written.
    db::Query q(Data());
    q.Add("SELECT * FROM tbl_settings");
    q.Open();
    EXPECT_EQ(q.AsInt("FehlLA", -1), 0);
    EXPECT_EQ(q.AsInt("StdEWPlan", -1), 0);
    EXPECT_EQ(FormatIsoDate(q.AsDateTime("LastPerAbVon")), "2099-12-31");
    EXPECT_EQ(q.AsString("BWare_OffPlFilename"), "standard.dta");
    EXPECT_DOUBLE_EQ(q.AsDouble("JourCoreVioFilter"), 0.08);
    EXPECT_DOUBLE_EQ(q.AsDouble("JourFrameVioFilter"), 0.5);
    EXPECT_EQ(q.AsString("ASW_Inox_Zust"), "Lohnbüro");
  }
  tGlobalSettings read;
  ASSERT_TRUE(ReadGlobalSettingsByMandant(read, 1));
  // The reader was called with client number 1, but the record carries the client's RecNo.
  EXPECT_EQ(read.Mandant, mandant);
  EXPECT_EQ(read.FehlLA, "");
  EXPECT_EQ(read.StdEWPlan, 0);
  EXPECT_EQ(read.LastPerAb.From.GetDateStr(10), "31.12.2099");
  EXPECT_EQ(read.BWare_FlagOffset, 3000);
  EXPECT_EQ(read.BWare_Version, 5);
  EXPECT_EQ(read.CAP_Days, 28);
  EXPECT_TRUE(read.CAP_GrpKumul);
  EXPECT_EQ(read.JahrAbMonat, 1);
  EXPECT_TRUE(read.JahrAbKeinVerfallAustria);
  EXPECT_TRUE(read.eplan_WorkDayMon);
  EXPECT_FALSE(read.eplan_WorkDaySun);
  EXPECT_EQ(FormatIsoDateTime(read.UVerfallDoneDT), "1990-01-01 00:00:01.000");
  // The milliseconds have to survive too; storage in whole seconds would lose the .999.
  EXPECT_EQ(FormatIsoTime(read.eplan_WorkFinish), "23:59:59.999");
  EXPECT_EQ(FormatIsoTime(read.DoubleFilterRange), "00:02:00.000");
  EXPECT_NE(read.LastChangeTime, 0);
  EXPECT_FALSE(InsertGlobalSettings(cleared, mandant));  // one row per client
  EXPECT_FALSE(InsertGlobalSettings(cleared, 0));
}

TEST_P(GlobalSettingsTest, EveryColumnRoundTrips) {
  std::vector<std::string> wageTypes;
  // A short number, a longer one, one with a non-ASCII letter and one of ten characters. They must
  // exist as rows, because an unknown number is stored as 0 and would read back empty.
  for (const char* n : {"100", "2000", "L-ä", "1234567890"}) {
    AddLohnart(n);
    wageTypes.emplace_back(n);
  }
  AddWochenregel(3);
  AddWochenregel(40);
  // Two passes, so that each Boolean column is tested once as true and once as false.
  for (bool odd : {true, false}) {
    tGlobalSettings written;
    written.Clear();
    Filler filler(odd, wageTypes, {3, 40});
    VisitGlobalSettingsColumns(written, filler);
    // A client can have only one row, so the second pass could not insert without this.
    Exec(Data(), "DELETE FROM tbl_settings");
    ASSERT_TRUE(InsertGlobalSettings(written, mandant));
    tGlobalSettings read;
    ASSERT_TRUE(ReadGlobalSettings(read, GetGlobalSettingsRecNo(mandant)));
    // Comparing the dumps makes a failure name the column that differs.
    EXPECT_EQ(Dump(read, visitGlobalColumns), Dump(written, visitGlobalColumns));
  }
}

TEST_P(GlobalSettingsTest, ReferencesReadAsNumbers) {
  const std::int32_t la = AddLohnart("500");
  const std::int32_t gone = AddLohnart("600");
  const std::int32_t woche = AddWochenregel(7);
  // Written by hand to put RecNos and an empty file name straight into the row, past the
  // conversions of InsertGlobalSettings.
  Exec(Data(),
       "INSERT INTO tbl_settings (Mandant, SollLA, KurzArbLA, StdEWPlan, BWare_OffPlFilename) "
       "VALUES (:p1, :p2, :p3, :p4, '')",
       {Value(mandant), Value(la), Value(gone), Value(woche)});
  // Deleted only after the settings row refers to it, which leaves a RecNo that leads nowhere.
  Exec(Data(), "DELETE FROM tbl_lohnart WHERE RecNo = :p1", {Value(gone)});

  tGlobalSettings s;
  ASSERT_TRUE(ReadGlobalSettingsByMandant(s, 1));
  EXPECT_EQ(s.SollLA, "500");
  EXPECT_EQ(s.KurzarbLA, "");  // the wage type was deleted
  EXPECT_EQ(s.StdEWPlan, 7);
  EXPECT_EQ(s.BWare_OffPlFilename, "standard.dta");  // empty reads as the default name

  // Writing the record back stores the RecNo again, and 0 for the deleted one.
  Exec(Data(), "DELETE FROM tbl_settings");
  ASSERT_TRUE(InsertGlobalSettings(s, mandant));
  db::Query q(Data());
  q.Add("SELECT SollLA, KurzArbLA, StdEWPlan FROM tbl_settings");
  q.Open();
  EXPECT_EQ(q.AsInt("SollLA"), la);
  // The reader had turned the dangling reference into an empty number, so the old RecNo cannot
  // come back.
  EXPECT_EQ(q.AsInt("KurzArbLA", -1), 0);
  EXPECT_EQ(q.AsInt("StdEWPlan"), woche);
}

TEST_P(GlobalSettingsTest, LeaveReasonsByTheirNumbers) {
  AddGehtgrund(0, "Pause");
  AddGehtgrund(1, "Arzt");
  AddGehtgrund(5, "Dienstgang");
  AddGehtgrund(31, "Außer Reichweite");
  tGlobalSettings cleared;
  cleared.Clear();
  ASSERT_TRUE(InsertGlobalSettings(cleared, mandant));

  tGlobalSettings s;
  // A leftover name at an index without a database row; the loop below expects the read to have
  // emptied it.
  s.Gehtgruende[2].Bezeichnung = "alt";
  ASSERT_TRUE(ReadGlobalSettingsByMandant(s, 1));
  EXPECT_EQ(s.Gehtgruende[0].Bezeichnung, "Pause");
  EXPECT_EQ(s.Gehtgruende[1].Bezeichnung, "Arzt");
  EXPECT_EQ(s.Gehtgruende[5].Bezeichnung, "Dienstgang");
  EXPECT_TRUE(s.Gehtgruende[5].Paid);
  // AddGehtgrund stores 1:30 as the paid maximum, which is 90 minutes.
  EXPECT_EQ(s.Gehtgruende[5].PaidMax.GetMinutes(), 90);
  EXPECT_EQ(s.Gehtgruende[5].PlausLimit.Hour, 4);
  for (int i : {2, 3, 4, 6, 29}) {
    // An index without a row still carries its own number, so number and position agree across the
    // gaps.
    EXPECT_EQ(s.Gehtgruende[static_cast<std::size_t>(i)].Nummer, i);
    EXPECT_EQ(s.Gehtgruende[static_cast<std::size_t>(i)].Bezeichnung, "") << i;
  }

  // A copy is independent of its source.
  tGlobalSettings copy;
  s.AssignTo(copy);
  // Changes an array element, a date inside a range and a time in the copy; if any of them were
  // shared, the change would show in s.
  copy.Gehtgruende[1].Bezeichnung = "geändert";
  copy.LastPerAb.From.SetDate(1, 2, 2024);
  copy.BWare_FixTime.SetTime(8, 0, 0);
  EXPECT_EQ(s.Gehtgruende[1].Bezeichnung, "Arzt");
  EXPECT_NE(s.LastPerAb.From, copy.LastPerAb.From);
  EXPECT_NE(s.BWare_FixTime, copy.BWare_FixTime);
}

TEST_P(GlobalSettingsTest, ClientWithoutRowKeepsTheRecord) {
  ASSERT_TRUE(InsertMandant(tMandant{2, "Ohne"}));
  tGlobalSettings s;
  // Neither the default of 28 nor 0, so a failed read that reset the record would be noticed as
  // well.
  s.CAP_Days = 5;
  EXPECT_FALSE(ReadGlobalSettingsByMandant(s, 2));
  EXPECT_FALSE(ReadGlobalSettingsByMandant(s, 0));
  EXPECT_FALSE(ReadGlobalSettings(s, 0));
  EXPECT_EQ(GetGlobalSettingsRecNo(0), 0);
  EXPECT_EQ(s.CAP_Days, 5);
}

KALVEX_INSTANTIATE_DB_TEST(GlobalSettingsTest);

}  // namespace
}  // namespace kalvex::testing
