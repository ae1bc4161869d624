// Production-data settings on both engines.
#include <gtest/gtest.h>

#include "model/settings/mandant.h"
#include "model/settings/settings_bde.h"
#include "model/settings/settings_bde_columns.h"
#include "platform/db/query.h"
#include "platform/trace.h"
#include "tests/model/settings/column_walkers.h"
#include "tests/model/settings/settings_test_db.h"

namespace kalvex::testing {
namespace {

// Checks storing and reading of the production-data settings, with the defaults, the names of the
// booking levels and the completion modes. The fixture creates the tables and one client, and
// cases add levels through AddLevel as they need them. At least one level with a booking position
// must exist for the read by client to answer true, which is why most database cases start by
// adding one. The last case needs no database and works on the global settings record, which it
// restores at the end.
class SettingsBDETest : public SettingsDbTest {
 protected:
  void SetUp() override {
    SettingsDbTest::SetUp();
    if (IsSkipped()) return;
    CreateSchemaTables(Data(), {"tbl_mandant", "tbl_settings_bde", "tbl_stamm_ebene"});
    ASSERT_TRUE(InsertMandant(tMandant{1, "Standard"}));
    mandant = GetMandantRecNoByNummer(1);
  }

  void AddLevel(int nummer, const char* name, int erfEbene) {
    Exec(Data(),
         "INSERT INTO tbl_stamm_ebene (Nummer, Bezeichnung, Bez_Plural, Kurz, ErfEbene) "
         "VALUES (:p1, :p2, :p3, :p4, :p5)",
         {Value(nummer), Value(name), Value(std::string(name) + "e"), Value(std::string(name).substr(0, 2)),
          Value(erfEbene)});
  }

  std::int32_t mandant = 0;
};

auto visitBdeColumns = [](const tGlobalSettings_BDE& s, Dumper& d) { VisitSettingsBDEColumns(s, d); };

TEST_P(SettingsBDETest, ClearedRecordReadsBackWithItsDefaults) {
  AddLevel(1, "Projekt", 1);
  tGlobalSettings_BDE cleared;
  cleared.Clear();
  ASSERT_TRUE(InsertGlobalSettingsBDE(cleared, mandant));
  EXPECT_FALSE(InsertGlobalSettingsBDE(cleared, 0));

  tGlobalSettings_BDE read;
  ASSERT_TRUE(ReadGlobalSettingsBDEByMandant(read, 1));
  // The dumps only prove that both records agree; the single checks after it pin the default
  // values themselves.
  EXPECT_EQ(Dump(read, visitBdeColumns), Dump(cleared, visitBdeColumns));
  EXPECT_TRUE(read.RecalcExpanded);
  EXPECT_TRUE(read.ExtraCheckDate);
  EXPECT_EQ(read.RecalcFixedDays, 7);
  EXPECT_EQ(read.ExtraCheckDateDays, 92);
  EXPECT_EQ(read.SAP_FinConfL40, 1);
  EXPECT_EQ(read.DisplayDays, 90);
  EXPECT_EQ(read.ReportMissingEndRange, 18);
  EXPECT_EQ(DateTimeToMSecs(read.MMMinimum), 1000);
  EXPECT_EQ(read.DefColor_JMUrlaub, 0xFF0000);
  EXPECT_EQ(read.DefTextColor_JMUrlaub, 0xFFFFFF);
  EXPECT_EQ(read.Mandant, mandant);
}

TEST_P(SettingsBDETest, EveryColumnRoundTrips) {
  AddLevel(1, "Projekt", 1);
  for (bool odd : {true, false}) {
    tGlobalSettings_BDE written;
    written.Clear();
    // A new Filler per pass restarts the counter, so both passes write the same values apart from
    // the Booleans.
    Filler filler(odd);
    VisitSettingsBDEColumns(written, filler);
    Exec(Data(), "DELETE FROM tbl_settings_bde");
    ASSERT_TRUE(InsertGlobalSettingsBDE(written, mandant));
    tGlobalSettings_BDE read;
    ASSERT_TRUE(ReadGlobalSettingsBDE(read, GetGlobalSettingsBDERecNo(mandant)));
    EXPECT_EQ(Dump(read, visitBdeColumns), Dump(written, visitBdeColumns));
  }
}

TEST_P(SettingsBDETest, MissingColoursAndSplitterGetTheirDefaults) {
  AddLevel(1, "Projekt", 1);
  // Active and the splitter get values that count as missing, and the two Done colours are not
  // named at all. The read must supply defaults for all four, whereas a 0 in Inactive has to stay
  // 0.
  Exec(Data(),
       "INSERT INTO tbl_settings_bde (Mandant, DefColor_JMActive, DefColor_JMInactive, DefSplitPos) "
       "VALUES (:p1, 0, 0, -5)",
       {Value(mandant)});
  tGlobalSettings_BDE s;
  ASSERT_TRUE(ReadGlobalSettingsBDEByMandant(s, 1));
  EXPECT_EQ(s.DefColor_JMActive, 0xAAFFAA);
  EXPECT_EQ(s.DefColor_JMDoneOdd, 0x53FFFF);
  EXPECT_EQ(s.DefColor_JMDoneEven, 0xB7FFFF);
  EXPECT_EQ(s.DefSplitPos, 185);
  EXPECT_EQ(s.DefColor_JMInactive, 0);  // Runwatch falls back to its own colour
}

TEST_P(SettingsBDETest, BookingLevelNames) {
  tGlobalSettings_BDE cleared;
  cleared.Clear();
  ASSERT_TRUE(InsertGlobalSettingsBDE(cleared, mandant));

  // No booking level: every column is read, but the answer is false.
  AddLevel(1, "Projekt", 0);
  tGlobalSettings_BDE s;
  // False does not mean an untouched record here: DisplayDays has already been filled from the
  // row.
  EXPECT_FALSE(ReadGlobalSettingsBDEByMandant(s, 1));
  EXPECT_EQ(s.DisplayDays, 90);
  EXPECT_EQ(s.EbeneBezeichnung[0], "");

  // Booking levels 1 and 2: elements 1 and 2 filled, 3 empty.
  AddLevel(2, "Auftrag", 2);
  AddLevel(3, "Arbeitsgang", 1);
  // The booking position, counted from 1, chooses the element, counted from 0. Level 3 has
  // position 1 and lands in element 0, ahead of level 2, and level 1 has position 0 and appears
  // nowhere.
  ASSERT_TRUE(ReadGlobalSettingsBDEByMandant(s, 1));
  EXPECT_EQ(s.EbeneBezeichnung[0], "Arbeitsgang");
  EXPECT_EQ(s.EbeneBezPlural[0], "Arbeitsgange");
  EXPECT_EQ(s.EbeneKurz[0], "Ar");
  EXPECT_EQ(s.EbeneBezeichnung[1], "Auftrag");
  EXPECT_EQ(s.EbeneBezeichnung[2], "");
}

TEST_P(SettingsBDETest, ReadTracesAndMissesLeaveTheRecord) {
  std::vector<std::string> lines;
  // The sink gets only a view of each line, so it stores a copy.
  TraceSink previous = SetTraceSink([&](std::string_view l) { lines.emplace_back(l); });
  tGlobalSettings_BDE s;
  s.DisplayDays = 12;
  EXPECT_FALSE(ReadGlobalSettingsBDE(s, 0));
  EXPECT_FALSE(ReadGlobalSettingsBDE(s, 4711));
  EXPECT_FALSE(ReadGlobalSettingsBDEByMandant(s, 0));
  EXPECT_FALSE(ReadGlobalSettingsBDEByMandant(s, 2));
  // Put back before the ASSERT below, which leaves the function when it fails; the sink refers to
  // the local vector and must not outlive it.
  SetTraceSink(previous);
  EXPECT_EQ(s.DisplayDays, 12);
  // Four reads fail, but only two of them leave a trace line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" liest aktuelle BDE-Einstellungen"), std::string::npos);
}

TEST(SettingsBDEModes, CompletionModes) {
  const tGlobalSettings_BDE saved = GlobalSettings_BDE;
  GlobalSettings_BDE.Fertigbuchung = false;
  GlobalSettings_BDE.FertigMode = 1;
  // Mode 1 counts only while Fertigbuchung is on; mode 0 holds whether it is on or off, as the
  // later checks show.
  EXPECT_FALSE(IsFertigMode1());
  EXPECT_FALSE(IsFertigMode0());
  GlobalSettings_BDE.Fertigbuchung = true;
  EXPECT_TRUE(IsFertigMode1());
  GlobalSettings_BDE.FertigMode = 0;
  EXPECT_TRUE(IsFertigMode0());
  GlobalSettings_BDE.Fertigbuchung = false;
  EXPECT_TRUE(IsFertigMode0());
  GlobalSettings_BDE.EnableGenStamm();
  EXPECT_TRUE(GlobalSettings_BDE.DefGenStamm && GlobalSettings_BDE.GenStamm &&
              GlobalSettings_BDE.GenStammNoSkip);
  // The checks above are all EXPECT, which carry on after a failure, so this restore is reached
  // and other tests see the old settings.
  GlobalSettings_BDE = saved;
}

KALVEX_INSTANTIATE_DB_TEST(SettingsBDETest);

}  // namespace
}  // namespace kalvex::testing
