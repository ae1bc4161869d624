// Shift plans on both engines: the header conversions, the rotation in week
// order whatever the week numbers, the look-ups by number, and the duty
// roster that no table holds.
#include <gtest/gtest.h>

#include "model/roster/schichtplan_io.h"
#include "tests/model/roster/roster_test_db.h"

namespace kalvex::testing {
namespace {

// Checks how stored shift plan rows become the in-memory plan. The fixture first creates the day
// rules, wage types, accounts and holiday level that a plan refers to, because the plan and week
// tables hold the RecNos of those rows while the read plan shows their numbers. Each case then
// inserts its own plans and weeks, runs a reader and compares the result. Several cases put a
// marker into the record beforehand, which shows whether a read clears it or a failed read leaves
// it alone.
class SchichtplanIo : public RosterDbTest {
 protected:
  // Day rules 11..17 (Nummer) and masters for the references of a plan.
  void SetUp() override {
    RosterDbTest::SetUp();
    // A skip raised in the base SetUp only leaves that function, so this one has to stop by itself
    // before it touches the database.
    if (IsSkipped()) return;
    // tag_[i] keeps the RecNo of the rule whose Nummer is 11 + i, so a week built with tag_[2]
    // must read back as 13.
    for (int i = 0; i < 7; ++i) tag_[i] = Insert("tbl_tagprofil", {{"Nummer", 11 + i}, {"Bezeichnung", "T"}});
    la_ = Insert("tbl_lohnart", {{"Nummer", "L100"}, {"Bezeichnung", "Überstunden 25"}});
    la2_ = Insert("tbl_lohnart", {{"Nummer", "L200"}, {"Bezeichnung", "Urlaub"}});
    kto_ = Insert("tbl_stamm_zkto", {{"Nummer", 3}, {"Bezeichnung", "Gleitzeit"}});
    kto2_ = Insert("tbl_stamm_zkto", {{"Nummer", 7}, {"Bezeichnung", "Bonus"}});
    stufe_ = Insert("tbl_stamm_fstufe", {{"Nummer", 2}});
  }

  // mo and so are indexes into tag_, not rule numbers. A negative so stores 0, meaning no rule on
  // Sunday; mo has no such case and must lie in 0..6. Tuesday to Saturday stay 0, so only Monday
  // and Sunday can tell the weeks apart.
  std::int32_t Woche(std::int32_t spid, std::int32_t nr, int mo, int so) {
    return Insert("tbl_sp_woche", {{"SPID", spid},
                                   {"WocheNr", nr},
                                   {"Montag", tag_[mo]},
                                   {"Dienstag", 0},
                                   {"Mittwoch", 0},
                                   {"Donnerstag", 0},
                                   {"Freitag", 0},
                                   {"Samstag", 0},
                                   {"Sonntag", so < 0 ? 0 : tag_[so]}});
  }

  std::int32_t tag_[7] = {};
  std::int32_t la_ = 0, la2_ = 0, kto_ = 0, kto2_ = 0, stufe_ = 0;
};

// Columns in hours arrive as whole minutes: 38.5 becomes 2310 and 7.7 becomes 462. References
// arrive as the number of the row they point to, so BonusKto holds a RecNo in the table and 7 in
// the record.
TEST_P(SchichtplanIo, HeaderConversions) {
  const std::int32_t sp = Insert("tbl_schichtplan", {{"Nummer", 4},
                                                     {"Bezeichnung", "Wechselschicht"},
                                                     {"Kommentar", "Nord"},
                                                     {"Priority", 3},
                                                     {"MayAutoChange", true},
                                                     {"ArbTage", 5.0},
                                                     {"Arbeitsstunden", 38.5},
                                                     {"TarifTage", 4.0},
                                                     {"Tarifstunden", 0.375},  // 22.5 min: halves to even
                                                     {"BonusWert", TimeValue(1, 30)},
                                                     {"BonusSchwelle", 0.625},  // 37.5 min
                                                     {"BonusKto", kto2_},
                                                     {"SollDiffWert", 1.0},
                                                     {"SollDiffKto", kto_},
                                                     {"ArbFeier", true},
                                                     {"ArbFeierBisStufe", stufe_},
                                                     {"UseWochUeb", true},
                                                     {"Ueb1LA", la_},
                                                     {"Ueb1Lim", 40.0},
                                                     {"Ueb1Kto", kto_},
                                                     {"Ueb6LA", la2_},
                                                     {"Ueb6Lim", 0.75},
                                                     {"Ueb6Kto", 999},  // no such account
                                                     {"UseAutoShifter", true},
                                                     {"AutoShifterValue", 0.5},
                                                     {"AutoShifterOnFree", true},
                                                     {"LfzUrlLA", la2_},
                                                     {"LfzKrLA", 0},
                                                     {"LfzFeLA", la_},
                                                     {"LfzUrlStd", 8.0},
                                                     {"LfzKrStd", 7.7},
                                                     {"LfzFeStd", 0.0},
                                                     {"AllowBefore", true},
                                                     {"AllowAfter", false},
                                                     {"GuessEmpty", true}});
  TSchichtPlanAusw p;
  p.Woche[9].Tag[1] = 99;  // cleared by the read
  ASSERT_TRUE(ReadSchichtplan(p, sp));
  EXPECT_EQ(p.Nummer, 4);
  EXPECT_EQ(p.Bezeichnung, "Wechselschicht");
  EXPECT_EQ(p.Kommentar, "Nord");
  EXPECT_EQ(p.Priority, 3);
  EXPECT_TRUE(p.MayAutoChange);
  EXPECT_EQ(p.ArbTage, 5);
  EXPECT_EQ(p.Arbeitsstunden, 2310);
  EXPECT_EQ(p.TarifTage, 4);
  // Together with BonusSchwelle this pins the rounding: 22.5 must give 22 and 37.5 must give 38.
  // Rounding halves up would give 23 here, and cutting off the fraction would give 37 there.
  EXPECT_EQ(p.Tarifstunden, 22);
  EXPECT_EQ(p.BonusWert, T(1, 30));
  EXPECT_EQ(p.BonusSchwelle, 38);
  EXPECT_EQ(p.BonusKto, 7);
  EXPECT_EQ(p.SollDiffWert, 60);
  EXPECT_EQ(p.SollDiffKto, 3);
  EXPECT_TRUE(p.ArbFeier);
  EXPECT_EQ(p.ArbFeierBisStufe, 2);
  EXPECT_TRUE(p.UseWochUeb);
  EXPECT_EQ(p.UebStufe[1].LA, "L100");
  EXPECT_EQ(p.UebStufe[1].Lim, 2400);
  EXPECT_EQ(p.UebStufe[1].Kto, 3);
  // The insert names no column of stage 3, so an unset stage has to read as an empty wage type and
  // a zero limit.
  EXPECT_EQ(p.UebStufe[3].LA, "");
  EXPECT_EQ(p.UebStufe[3].Lim, 0);
  EXPECT_EQ(p.UebStufe[6].LA, "L200");
  EXPECT_EQ(p.UebStufe[6].Lim, 45);
  // Only the account of stage 6 is dangling. It falls back to 0 while the wage type and the limit
  // of the same stage are kept.
  EXPECT_EQ(p.UebStufe[6].Kto, 0);
  EXPECT_TRUE(p.UseAutoShifter);
  EXPECT_EQ(p.AutoShifterValue, 30);
  EXPECT_TRUE(p.AutoShifterOnFree);
  EXPECT_EQ(p.lfzUrlLA, "L200");
  // A stored reference of 0 points to no wage type and reads as an empty number.
  EXPECT_EQ(p.lfzKrLA, "");
  EXPECT_EQ(p.lfzFeLA, "L100");
  EXPECT_EQ(p.LfzUrlStd, 480);
  EXPECT_EQ(p.LfzKrStd, 462);
  EXPECT_EQ(p.LfzFeStd, 0);
  EXPECT_TRUE(p.AllowBefore);
  EXPECT_FALSE(p.AllowAfter);
  EXPECT_TRUE(p.GuessEmpty);
  EXPECT_EQ(p.CountWochen(), 0);
}

// The weeks go in as 5, 2, 9 and must come out as positions 1, 2, 3: the week number decides the
// order only and is not the index. Tag[1] is Monday and Tag[0] is Sunday.
TEST_P(SchichtplanIo, WeeksComeInWocheNrOrderWithoutGaps) {
  const std::int32_t sp = Insert("tbl_schichtplan", {{"Nummer", 8}, {"Bezeichnung", "Rotation"}});
  const std::int32_t other = Insert("tbl_schichtplan", {{"Nummer", 9}, {"Bezeichnung", "Andere"}});
  Woche(sp, 5, 2, -1);
  // A week of another plan with the lowest number of all. If the read did not filter by plan, its
  // rule 17 would take position 1 and the count would be 4.
  Woche(other, 1, 6, 6);
  Woche(sp, 2, 0, -1);
  Woche(sp, 9, 1, 4);  // Monday and Sunday
  TSchichtPlanAusw p;
  ASSERT_TRUE(ReadSchichtplanAusw(p, sp));
  EXPECT_EQ(p.CountWochen(), 3);
  EXPECT_EQ(p.Woche[1].Tag[1], 11);  // WocheNr 2
  EXPECT_EQ(p.Woche[2].Tag[1], 13);  // WocheNr 5
  EXPECT_EQ(p.Woche[3].Tag[1], 12);  // WocheNr 9
  EXPECT_EQ(p.Woche[3].Tag[0], 15);  // its Sunday
  EXPECT_EQ(p.Woche[1].Tag[0], 0);
  EXPECT_TRUE(p.Woche[4].IsEmpty());

  TSchichtPlanAusw byNummer;
  ASSERT_TRUE(ReadSchichtplanByNummer(byNummer, 8));
  // Reading by number has to give the same plan, weeks included, as reading by RecNo.
  EXPECT_TRUE(byNummer == p);
  EXPECT_FALSE(ReadSchichtplanByNummer(byNummer, 77));
  EXPECT_FALSE(ReadSchichtplanByNummer(byNummer, 0));
  EXPECT_FALSE(ReadSchichtplanAusw(byNummer, 0));
  EXPECT_TRUE(byNummer == p);  // untouched by the failed reads
}

TEST_P(SchichtplanIo, RowsAfterThe52ndAreLeftOut) {
  const std::int32_t sp = Insert("tbl_schichtplan", {{"Nummer", 1}, {"Bezeichnung", "Lang"}});
  // The rule changes from week to week, so the last slot shows which row filled it: week 52 uses
  // index 52 % 7 = 3, rule 14, whereas weeks 53 and 54 would leave 15 or 16 there.
  for (int nr = 1; nr <= 54; ++nr) Woche(sp, nr, nr % 7, -1);
  TSchichtPlanAusw p;
  ASSERT_TRUE(ReadSchichtplanAusw(p, sp));
  EXPECT_EQ(p.CountWochen(), 52);
  EXPECT_EQ(p.Woche[52].Tag[1], 11 + 52 % 7);
}

TEST_P(SchichtplanIo, LookupsByNummerAndRecNo) {
  const std::int32_t sp = Insert("tbl_schichtplan", {{"Nummer", 12}, {"Bezeichnung", "A"}});
  EXPECT_EQ(GetSchichtplanRecNoByNummer(12), sp);
  // The look-ups answer 0 when nothing matches, in both directions, and zero or negative input
  // gives the same answer.
  EXPECT_EQ(GetSchichtplanRecNoByNummer(13), 0);
  EXPECT_EQ(GetSchichtplanRecNoByNummer(0), 0);
  EXPECT_EQ(GetSchichtplanRecNoByNummer(-12), 0);
  EXPECT_EQ(GetSchichtplanNummerByRecNo(sp), 12);
  EXPECT_EQ(GetSchichtplanNummerByRecNo(sp + 100), 0);
  EXPECT_EQ(GetSchichtplanNummerByRecNo(0), 0);

  const std::int32_t w = Woche(sp, 3, 2, 5);
  tSchichtwoche row;
  // A stale value in a field whose column holds 0; the read must overwrite it with that 0 rather
  // than skip it.
  row.Dienstag = 42;
  ASSERT_TRUE(ReadSchichtwoche(row, w));
  EXPECT_EQ(row.SPID, sp);
  EXPECT_EQ(row.WocheNr, 3);
  // The single week row keeps the RecNo of the day rule, unlike the plan's Tag array, which holds
  // rule numbers.
  EXPECT_EQ(row.Montag, tag_[2]);
  EXPECT_EQ(row.Dienstag, 0);
  EXPECT_EQ(row.Sonntag, tag_[5]);
  EXPECT_FALSE(ReadSchichtwoche(row, 0));
  EXPECT_FALSE(ReadSchichtwoche(row, w + 100));
}

TEST_P(SchichtplanIo, NoDutyRosterForAnyone) {
  TDienstplan roster;
  // A marker that has to survive all the calls below, since a read that answers false must not
  // touch the roster.
  roster.Tag[5] = 17;
  for (std::int32_t mit : {0, 1, 4711}) {
    for (std::uint8_t month : {1, 2, 12}) {
      EXPECT_FALSE(ReadDienstplan(roster, mit, month, 2024));
    }
  }
  EXPECT_EQ(roster.Tag[5], 17);
}

// TEST_P only defines the cases; without an instantiation none of them would run.
KALVEX_INSTANTIATE_DB_TEST(SchichtplanIo);

}  // namespace
}  // namespace kalvex::testing
