// Time models and the three kinds of profile.
#include <gtest/gtest.h>

#include "model/master/profile.h"
#include "model/master/zeitmodell.h"
#include "platform/db/database.h"
#include "tests/model/master/model_test_db.h"

namespace kalvex {
namespace {

// Reads time models, their weekdays and the three kinds of profile, and checks the unit
// conversions on the way from column to field. Weekday rows hold minutes and profile rows hold
// hours, while both end up as whole minutes or times of day. Records are preset with impossible
// values where a test has to show that a reader left a field alone. Readers differ in whether they
// store the record number, and the tests pin this down for each kind they check.
class ZeitmodellProfileTest : public testing::ModelDbTest {};

TEST_P(ZeitmodellProfileTest, RoundingMinutesBecomeTimesOfDay) {
  const std::int32_t model = Insert("tbl_zmsimple", {{"Nummer", 1}});
  struct Case {
    double basis;
    tObTime step;
  };
  // Minutes beyond a day wrap around: 1500 - 1440 = 60, which gives 01:00. A basis of 90 gives
  // 01:30, and 0 gives the empty time.
  const Case cases[] = {{90, tObTime(1, 30, 0)}, {1500, tObTime(1, 0, 0)}, {0, tObTime()}};
  std::uint8_t day = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.basis);
    const std::int32_t entry =
        Insert("tbl_zmsimple_entry", {{"ModID", model}, {"ModDay", std::int32_t{day}}, {"RundBasis", c.basis}});
    tZeitModellTag t;
    EXPECT_EQ(ReadZeitmodellTag(t, day, model), entry);
    EXPECT_EQ(t.Rund.Step, c.step);
    EXPECT_EQ(t.RecNo, entry);
    // The cases share one model, so each needs a weekday of its own to be found again.
    ++day;
  }
}

// Columns holding record numbers come back as the wage type's text and the account's number; a
// reference left out gives account 0.
TEST_P(ZeitmodellProfileTest, DayReferencesAreConverted) {
  const std::int32_t model = Insert("tbl_zmsimple", {{"Nummer", 1}});
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "NACHT"}});
  const std::int32_t kto = Insert("tbl_stamm_zkto", {{"Nummer", 3}});
  Insert("tbl_zmsimple_entry", {{"ModID", model},
                                {"ModDay", 1},
                                {"Soll", 480.0},
                                {"NachtLA", la},
                                {"NachtKto", kto},
                                {"Mehr2LA", la},
                                {"Mehr2Kto", kto},
                                {"Pause1Von", testing::TimeValue(12, 0)},
                                {"Pause1Len", 30.0}});
  tZeitModellTag t;
  ASSERT_NE(ReadZeitmodellTag(t, 1, model), 0);
  // Soll and Pause1Len are already minutes and are taken over without conversion.
  EXPECT_EQ(t.Soll, 480);
  EXPECT_EQ(t.NachtLA, "NACHT");
  EXPECT_EQ(t.NachtKto, 3);
  EXPECT_EQ(t.Mehr[2].LA, "NACHT");
  EXPECT_EQ(t.Mehr[2].Kto, 3);
  EXPECT_EQ(t.Mehr[1].Kto, 0);
  EXPECT_EQ(t.Pause[1].Start, tObTime(12, 0, 0));
  EXPECT_EQ(t.Pause[1].Len, 30);
  EXPECT_EQ(t.FeierKto, 0);
}

// The weekdays are read in order and the first gap ends the read. Number and text are filled
// before that, RecNo is not.
TEST_P(ZeitmodellProfileTest, MissingWednesdayStopsTheModel) {
  const std::int32_t model = Insert("tbl_zmsimple", {{"Nummer", 12}, {"Bezeichnung", "Früh"}});
  for (int d : {0, 1, 2, 4, 5, 6}) Insert("tbl_zmsimple_entry", {{"ModID", model}, {"ModDay", d}, {"Soll", 60.0 * d}});
  tZeitmodell m;
  // Sunday's target is a real 0, so -1 marks the days that were not read.
  for (auto& t : m.Tag) t.Soll = -1;
  m.RecNo = -7;
  EXPECT_FALSE(ReadZeitmodell(m, false, model));
  EXPECT_EQ(m.Nummer, 12);
  EXPECT_EQ(m.Bezeichnung, "Früh");
  EXPECT_EQ(m.RecNo, -7);
  EXPECT_EQ(m.Tag[0].Soll, 0);
  EXPECT_EQ(m.Tag[2].Soll, 120);
  // Days 4 to 6 have rows but come after the gap at 3, so they keep the marker as well.
  for (int d = 3; d <= 6; ++d) EXPECT_EQ(m.Tag[d].Soll, -1) << d;
  // With the flag set, the missing Wednesday does not make the read fail.
  EXPECT_TRUE(ReadZeitmodell(m, true, model));
  EXPECT_EQ(GetZeitmodellRecNoByNummer(12), model);
  EXPECT_EQ(GetZeitmodellNummerByRecNo(model), 12);

  tZeitModellTag t;
  t.Soll = 5;
  EXPECT_EQ(ReadZeitmodellTag(t, 3, model), 0);
  EXPECT_EQ(t.Soll, 5);
}

TEST_P(ZeitmodellProfileTest, ValuationProfileReadsItsAutomaticAccountOnlyWhenUsed) {
  struct Case {
    bool use;
    std::int32_t std;
  };
  for (const Case c : {Case{false, 0}, Case{true, 150}}) {
    const std::int32_t recNo =
        Insert("tbl_bewprofil", {{"UseAutoKto", c.use}, {"AutoKtoStd", 2.5}, {"AutoKto", 4}, {"MehrFilter", 0.5}});
    tBewertprofil p;
    p.AutoKtoStd = 99;
    ASSERT_TRUE(ReadBewertprofil(p, recNo));
    EXPECT_EQ(p.RecNo, recNo);
    EXPECT_EQ(p.AutoKtoStd, c.std);
    EXPECT_EQ(p.AutoKto, c.use ? 4 : 0);
    EXPECT_EQ(p.MehrFilter, 30);
  }
}

TEST_P(ZeitmodellProfileTest, HoursOfEntriesBecomeWholeMinutes) {
  struct Case {
    double hours;
    std::int32_t minutes;
  };
  // Results are rounded, not cut off: 0.0125 * 60 = 0.75 becomes 1.
  for (const Case c : {Case{0.25, 15}, Case{0.0125, 1}, Case{0.0, 0}}) {
    SCOPED_TRACE(c.hours);
    tZeitprofilEintrag z;
    // Entries are read by their own record number, so no profile row has to exist for ProfID 1.
    ASSERT_TRUE(ReadZeitprofilEintrag(z, Insert("tbl_zeitprof_entry", {{"ProfID", 1}, {"Laenge", c.hours}})));
    EXPECT_EQ(z.Laenge, c.minutes);
    tBewertprofilEintrag b;
    ASSERT_TRUE(ReadBewertprofilEintrag(b, Insert("tbl_bewprof_entry", {{"ProfID", 1}, {"Laenge", c.hours}})));
    EXPECT_EQ(b.Laenge, c.minutes);
    tPausenprofilEintrag p;
    ASSERT_TRUE(ReadPausenprofilEintrag(p, Insert("tbl_pausprof_entry", {{"ProfID", 1}, {"MinLaenge", c.hours}})));
    EXPECT_EQ(p.MinLaenge, c.minutes);
  }
}

TEST_P(ZeitmodellProfileTest, ProfileHeaders) {
  const std::int32_t z = Insert("tbl_zeitprofil", {{"Nummer", "Z1"},
                                                   {"RahmenVon", testing::TimeValue(6, 0)},
                                                   {"RahmenBis", testing::TimeValue(20, 0)},
                                                   {"KappEndeBis", testing::TimeValue(2, 0)},
                                                   {"KappEndeBisFT", true},
                                                   {"RundGehenB", testing::TimeValue(0, 15)},
                                                   {"ShiftEqualizer", 1.5}});
  tZeitprofil zp;
  ASSERT_TRUE(ReadZeitprofil(zp, z));
  EXPECT_EQ(zp.RecNo, z);
  EXPECT_EQ(zp.Nummer, "Z1");
  EXPECT_EQ(zp.Rahmen.End, tObTime(20, 0, 0));
  EXPECT_TRUE(zp.KappEnde.EndNextDay);
  // The end 02:00 is marked as belonging to the following day, so it counts as 1440 + 120 = 1560
  // minutes.
  EXPECT_EQ(zp.KappEnde.GetEndMinutes(), 1560);
  EXPECT_EQ(zp.RundGehen.Step, tObTime(0, 15, 0));
  EXPECT_EQ(zp.ShiftEqualizer, 90);

  const std::int32_t p = Insert("tbl_pausprofil", {{"Nummer", "P1"}});
  tPausenprofil pp;
  pp.RecNo = -3;
  ASSERT_TRUE(ReadPausenprofil(pp, p));
  // The break profile's reader does not store the record number, unlike the time profile's above.
  EXPECT_EQ(pp.RecNo, -3);
  EXPECT_EQ(pp.Nummer, "P1");
  EXPECT_FALSE(ReadPausenprofil(pp, 4711));
}

TEST_P(ZeitmodellProfileTest, KeysWithoutRowsAskNoQuery) {
  // With the database closed, the calls below have to be decided by the key alone, for 0 as well
  // as for -1.
  Data().Close();
  tBewertprofilEintrag b;
  tBewertprofil bp;
  tZeitprofil zp;
  tZeitmodell m;
  tZeitModellTag t;
  EXPECT_FALSE(ReadBewertprofilEintrag(b, -1));
  EXPECT_FALSE(ReadBewertprofil(bp, -1));
  EXPECT_FALSE(ReadZeitprofil(zp, 0));
  EXPECT_FALSE(ReadZeitmodell(m, false, 0));
  EXPECT_EQ(ReadZeitmodellTag(t, 1, 0), 0);
  EXPECT_EQ(GetZeitmodellRecNoByNummer(0), 0);
  EXPECT_EQ(GetZeitmodellNummerByRecNo(0), 0);
}

KALVEX_INSTANTIATE_DB_TEST(ZeitmodellProfileTest);

}  // namespace
}  // namespace kalvex
