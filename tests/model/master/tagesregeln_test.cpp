// Day rules from profiles and from time models; week rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/settings/global_options.h"
#include "model/master/tagesregeln_io.h"
#include "model/master/wochenregeln_read.h"
#include "platform/trace.h"
#include "tests/model/master/model_test_db.h"

namespace kalvex {
namespace {

using testing::TimeValue;

// Builds day rules along two paths and checks the resulting fields: from a day profile that points
// to a time, a break and a valuation profile, and from one weekday of a time model. Week rules are
// likewise read from their own table or derived from a time model. Rows refer to each other by
// record number while the rules hold the numbers of the referenced rows, so the tests keep both.
// DayProfile has to run before profile entries are inserted, since it sets the members those
// entries use. Options are set before a rule is made because they change its rounding and target
// time.
class TagesregelnTest : public testing::ModelDbTest {
 protected:
  // A day profile with its three profiles; answers the day profile's RecNo.
  std::int32_t DayProfile(std::int32_t nummer, bool withValuation = true) {
    // Each call overwrites zProf, pProf and bProf, so entries inserted afterwards belong to the
    // latest day profile. KeinRahmen is set although frame times are present, which shows that the
    // flag and the times are read independently.
    zProf = Insert("tbl_zeitprofil", {{"Nummer", "Z"},
                                      {"RahmenVon", TimeValue(6, 0)},
                                      {"KernVon", TimeValue(9, 0)},
                                      {"KernBis", TimeValue(15, 0)},
                                      {"RahmenBis", TimeValue(19, 0)},
                                      {"KeinRahmen", true},
                                      {"KeinKern", false},
                                      {"RundKommenB", TimeValue(0, 5)}});
    pProf = Insert("tbl_pausprofil", {{"Nummer", "P"}});
    // Without a valuation profile the day profile stores reference 0, which matches no row.
    bProf = withValuation ? Insert("tbl_bewprofil", {{"Nummer", "B"}}) : 0;
    return Insert("tbl_tagprofil", {{"Nummer", nummer},
                                    {"Bezeichnung", "Normal"},
                                    {"ZProfID", zProf},
                                    {"PProfID", pProf},
                                    {"BProfID", bProf}});
  }

  // A time model whose weekday has the given columns; answers the model's RecNo.
  std::int32_t Model(std::int32_t nummer, int day, testing::Columns columns) {
    // A new model row is made on each call, even for a Nummer already used; callers therefore go
    // on with the returned record number.
    const std::int32_t model = Insert("tbl_zmsimple", {{"Nummer", nummer}});
    // The columns were taken by value, so the link to the model and the weekday can be appended
    // without changing the caller's list.
    columns.emplace_back("ModID", model);
    columns.emplace_back("ModDay", day);
    Insert("tbl_zmsimple_entry", columns);
    return model;
  }

  std::int32_t zProf = 0, pProf = 0, bProf = 0;
};

// Follows one day profile through its references, from the header times down to the entries of the
// three profiles, and ends by reading the same rule by number and comparing it as a whole.
TEST_P(TagesregelnTest, ProfilesFillTheRule) {
  const std::int32_t counter2 = Insert("tbl_stamm_dcntdescr", {{"Nummer", 2}});
  const std::int32_t counter7 = Insert("tbl_stamm_dcntdescr", {{"Nummer", 7}});
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "ZUSCHL"}});
  const std::int32_t kto = Insert("tbl_stamm_zkto", {{"Nummer", 5}});
  const std::int32_t stufe = Insert("tbl_stamm_fstufe", {{"Nummer", 2}});
  const std::int32_t recNo = DayProfile(3);
  // No WHERE is needed, as DayProfile has inserted the one valuation profile of this test. The
  // columns take record numbers, and the counters are crossed on purpose: CntToInc1 points to
  // counter 7 and CntToInc2 to counter 2.
  testing::Exec(Data(), "UPDATE tbl_bewprofil SET CntToInc1 = " + std::to_string(counter7) +
                   ", CntToInc2 = " + std::to_string(counter2));
  // For this duration entry the hours end up in the range fields: Dauer 8.0 becomes the start
  // 08:00 and Maximal 10.0 the end 10:00. They are lengths there, not times of day.
  Insert("tbl_zeitprof_entry", {{"ProfID", zProf}, {"Typ", 2}, {"Normal", true}, {"Dauer", 8.0}, {"Maximal", 10.0}});
  Insert("tbl_zeitprof_entry",
         {{"ProfID", zProf}, {"Typ", 1}, {"Normal", true}, {"Von", TimeValue(7, 0)}, {"Bis", TimeValue(16, 0)}});
  Insert("tbl_pausprof_entry", {{"ProfID", pProf},
                                {"pTyp", 1},
                                {"zTyp", 1},
                                {"Normal", true},
                                {"Von", TimeValue(12, 0)},
                                {"Bis", TimeValue(12, 30)},
                                {"Dauer", 0.5}});
  // Lohnart, Konto and FStufe are stored as record numbers and come back as "ZUSCHL", 5 and 2. Of
  // the weekday columns just Sunday is set, so index 0 of Week is true and index 1 false.
  Insert("tbl_bewprof_entry", {{"ProfID", bProf},
                               {"Typ", 1},
                               {"Normal", true},
                               {"Feiertags", true},
                               {"Von", TimeValue(20, 0)},
                               {"Bis", TimeValue(23, 0)},
                               {"Lohnart", la},
                               {"Konto", kto},
                               {"FStufe", stufe},
                               {"UseWeek", true},
                               {"WeekSo", true},
                               {"Faktor", 0.0}});

  tTagesregeln r;
  ASSERT_TRUE(ReadTagesregeln(r, recNo));
  EXPECT_EQ(r.Nummer, 3);
  EXPECT_EQ(r.Bezeichnung, "Normal");
  EXPECT_TRUE(r.KeinRahmen);
  EXPECT_FALSE(r.KeinKern);
  // The flexible start runs from the beginning of the frame to the beginning of the core time,
  // 06:00 to 09:00. The flexible end runs from the end of the core time to the end of the frame,
  // 15:00 to 19:00.
  EXPECT_EQ(r.GleitBeginn.Start, tObTime(6, 0, 0));
  EXPECT_EQ(r.GleitBeginn.End, tObTime(9, 0, 0));
  EXPECT_EQ(r.GleitEnde.Start, tObTime(15, 0, 0));
  EXPECT_EQ(r.GleitEnde.End, tObTime(19, 0, 0));
  EXPECT_EQ(r.Rundungen[1].Step, tObTime(0, 5, 0));
  // Sections by start time: the duration entry has none and comes first.
  EXPECT_FALSE(r.Abschnitte[1].Kind.IsUhrzeit());
  EXPECT_EQ(r.Abschnitte[1].Range.Start, tObTime(8, 0, 0));
  EXPECT_EQ(r.Abschnitte[1].Range.End, tObTime(10, 0, 0));
  EXPECT_TRUE(r.Abschnitte[2].Kind.IsUhrzeit());
  EXPECT_EQ(r.Abschnitte[2].Range.Start, tObTime(7, 0, 0));
  EXPECT_TRUE(r.Pausen[1].Kind.IsDefined());
  EXPECT_TRUE(r.Pausen[1].Kind.IsFixed());
  // The stored 0.5 hours become a length of 00:30.
  EXPECT_EQ(r.Pausen[1].Abschnitt.Laenge, tObTime(0, 30, 0));
  const tTagesregeln_Werte& w = r.Werte[1];
  EXPECT_EQ(w.Lohnart, "ZUSCHL");
  EXPECT_EQ(w.Konto, 5);
  EXPECT_EQ(w.FStufe, 2);
  EXPECT_TRUE(w.Week[0]);
  EXPECT_FALSE(w.Week[1]);
  // The stored factor 0.0 is answered as 1.0, so an entry without a factor still counts once.
  EXPECT_DOUBLE_EQ(w.Faktor(), 1.0);
  // The index is the counter's Nummer, not the position of the column: CntToInc2 sets index 2
  // because it refers to counter 2, and CntToInc1 does not set index 1.
  EXPECT_TRUE(r.CntToInc[2]);  // counter 7 sets none
  EXPECT_FALSE(r.CntToInc[1]);
  EXPECT_EQ(GetTagesregelnRecNoByNummer(3), recNo);
  EXPECT_EQ(GetTagesregelnNummerByRecNo(recNo), 3);
  tTagesregeln byNummer;
  EXPECT_TRUE(ReadTagesregelnByNummer(byNummer, 3));
  EXPECT_EQ(byNummer, r);
}

// Distinguishes two failures that both answer false: a day profile whose valuation profile is
// missing resets the rule to its defaults, whereas an unknown record number leaves it alone.
TEST_P(TagesregelnTest, MissingValuationProfileGivesAClearedRule) {
  const std::int32_t recNo = DayProfile(4, false);
  tTagesregeln r;
  // Old values are put in first, since an already empty rule could not show that it was cleared.
  r.Nummer = 99;
  r.Bezeichnung = "alt";
  EXPECT_FALSE(ReadTagesregeln(r, recNo));
  EXPECT_EQ(r, tTagesregeln{});
  r.Nummer = 99;
  EXPECT_FALSE(ReadTagesregeln(r, 4711));  // no row: untouched
  EXPECT_EQ(r.Nummer, 99);
}

TEST_P(TagesregelnTest, SurplusEntriesAreDroppedWithATraceLine) {
  const std::int32_t recNo = DayProfile(5);
  // Eleven sections start on the hour from 00:00 to 10:00, one more than a rule holds. The tenth
  // kept section therefore starts at 09:00 and the one at 10:00 is dropped.
  for (int i = 0; i < 11; ++i) {
    Insert("tbl_zeitprof_entry",
           {{"ProfID", zProf}, {"Typ", 1}, {"Normal", true}, {"Von", TimeValue(i, 0)}, {"Bis", TimeValue(i, 30)}});
  }
  std::vector<std::string> lines;
  // The sink writes into a local vector, so the previous one is put back right after the read,
  // before a failing ASSERT could leave the test with the sink still installed.
  const TraceSink previous = SetTraceSink([&](std::string_view l) { lines.emplace_back(l); });
  tTagesregeln r;
  const bool ok = ReadTagesregeln(r, recNo);
  SetTraceSink(previous);
  // Dropping a surplus entry does not count as a failure; the trace line is the sign of it.
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.CountDefinedAbschnitte(), 10);
  EXPECT_EQ(r.Abschnitte[10].Range.Start, tObTime(9, 0, 0));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Tagesregel 5"), std::string::npos) << lines[0];
}

// Traces how one basis and one threshold give different roundings for the slots of a rule.
TEST_P(TagesregelnTest, ModelRounding) {
  struct Case {
    const char* what;
    double basis, schwelle;
    bool opt31;
    tObRound kommen, gehen, ueber;
  };
  // One-minute rounding with a 30-second threshold, expected wherever no basis applies.
  const tObRound minute{tObTime(0, 1, 0), tObTime(0, 0, 30)};
  // With 15/5 slot 1 keeps the threshold 5, while slot 2 gets the rest of the step, 15 - 5 = 10.
  // With 15/20 the threshold exceeds the step, so no rest is taken and both slots get 20. Opt_31
  // turns just the overtime rounding into the one-minute one, and a basis of 0 gives one-minute
  // rounding throughout, whatever the threshold says.
  const Case cases[] = {
      {"15/5", 15, 5, false, {tObTime(0, 15, 0), tObTime(0, 5, 0)}, {tObTime(0, 15, 0), tObTime(0, 10, 0)},
       {tObTime(0, 15, 0), tObTime(0, 5, 0)}},
      {"15/20", 15, 20, false, {tObTime(0, 15, 0), tObTime(0, 20, 0)}, {tObTime(0, 15, 0), tObTime(0, 20, 0)},
       {tObTime(0, 15, 0), tObTime(0, 20, 0)}},
      {"15/5 with Opt_31", 15, 5, true, {tObTime(0, 15, 0), tObTime(0, 5, 0)}, {tObTime(0, 15, 0), tObTime(0, 10, 0)},
       minute},
      {"none", 0, 5, false, minute, minute, minute},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlobalOptions.Opt_31 = c.opt31;
    // A fresh model per case keeps the weekday rows apart, as the read goes by model and day.
    const std::int32_t model = Model(++n, 2, {{"RundBasis", c.basis}, {"RundSchwelle", c.schwelle}});
    tTagesregeln r;
    ASSERT_TRUE(MakeTagesregelnFromZeitmodell(r, model, 2));
    EXPECT_EQ(r.Rundungen[1], c.kommen);
    EXPECT_EQ(r.Rundungen[2], c.gehen);
    // Slot 3 stays at one minute in all four cases, while slot 4, RundMehr and RundFehl share one
    // rounding.
    EXPECT_EQ(r.Rundungen[3], minute);
    EXPECT_EQ(r.Rundungen[4], c.ueber);
    EXPECT_EQ(r.RundMehr, c.ueber);
    EXPECT_EQ(r.RundFehl, c.ueber);
  }
}

TEST_P(TagesregelnTest, ModelBreaksWidenTheTarget) {
  struct Case {
    const char* what;
    bool opt73;
    std::int32_t expected;
  };
  // The target of 480 minutes grows by the break. The whole break from 12:00 to 12:30 gives 480 +
  // 30 = 510. With Opt_73 just the part inside the frame counts, 12:00 to 12:15, which gives 480 +
  // 15 = 495.
  for (const Case c : {Case{"whole break", false, 510}, Case{"break within the frame", true, 495}}) {
    SCOPED_TRACE(c.what);
    GlobalOptions.Opt_73 = c.opt73;
    const std::int32_t model = Model(1, 1,
                                     {{"Soll", 480.0},
                                      {"RahmenVon", TimeValue(6, 0)},
                                      {"RahmenBis", TimeValue(12, 15)},
                                      {"Pause1Von", TimeValue(12, 0)},
                                      {"Pause1Bis", TimeValue(12, 30)},
                                      {"Pause1Schwelle", 360.0},
                                      {"Pause1ML", true},
                                      {"Pause1Immer", true}});
    tTagesregeln r;
    ASSERT_TRUE(MakeTagesregelnFromZeitmodell(r, model, 1));
    // The widened target sits in the start of a section that is not a clock-time section, so it is
    // read as a length in minutes.
    EXPECT_EQ(r.Abschnitte[1].Range.Start.GetMinutes(), c.expected);
    EXPECT_FALSE(r.Abschnitte[1].Kind.IsUhrzeit());
    const tTagesregeln_Pause& p = r.Pausen[1];
    EXPECT_TRUE(p.Kind.IsFixed());
    EXPECT_TRUE(p.Abschnitt.Kind.IsSet(true, true, true, false));
    // The break itself keeps its 30 minutes in both cases; Opt_73 changes the target and not the
    // break.
    EXPECT_EQ(p.Abschnitt.Range.DurationMin, 30);
    EXPECT_EQ(p.MinLaenge, tObTime(0, 30, 0));
    // The threshold column is in minutes, so 360 becomes 06:00.
    EXPECT_EQ(p.Schwelle, tObTime(6, 0, 0));
    EXPECT_FALSE(r.Pausen[2].Kind.IsDefined());
  }
}

// Shows the order in which a model's weekday fills the value slots, and that parts without data
// take up no slot.
TEST_P(TagesregelnTest, ModelValueSlots) {
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "N"}});
  const std::int32_t grund = Insert("tbl_lohnart", {{"Nummer", "G"}});
  const std::int32_t feier = Insert("tbl_lohnart", {{"Nummer", "F"}});
  // Mehr2Limit is left out on purpose, so that band 3 has to follow band 1 directly.
  const std::int32_t model = Model(12, 3,
                                   {{"Soll", 480.0},
                                    {"NachtVon", TimeValue(22, 0)},
                                    {"NachtBis", TimeValue(6, 0)},
                                    {"NachtLA", la},
                                    {"NachtMorgens", true},
                                    {"GrundLA", grund},
                                    {"Mehr1Limit", 60.0},
                                    {"Mehr3Limit", 30.0},
                                    {"FeierLA", feier}});
  tTagesregeln r;
  ASSERT_TRUE(MakeTagesregelnFromZeitmodell(r, model, 3));
  // The model number 12 appears in the text alone; the rule's own number is the weekday, 3.
  EXPECT_EQ(r.Bezeichnung, "Zeitmodell 12, Tag Mi");
  EXPECT_EQ(r.Nummer, 3);
  struct Slot {
    const char* lohnart;
    tObTime from, to;
    bool uhrzeit, normal, feier;
  };
  // NachtMorgens adds a second night slot from 00:00 to 06:00. A band holds its start and its
  // length: band 1 starts after the target of 480 minutes, at 08:00, and lasts 60 minutes. Band 3
  // starts where band 1 stops, 08:00 + 01:00 = 09:00, and lasts 30. Neither has a wage type, hence
  // the empty texts.
  const Slot slots[] = {
      {"N", tObTime(22, 0, 0), tObTime(6, 0, 0), true, true, false},     // night band
      {"N", tObTime(0, 0, 0), tObTime(6, 0, 0), true, true, false},      // its morning part
      {"G", tObTime(0, 0, 0), tObTime(8, 0, 0), false, true, false},     // target
      {"", tObTime(8, 0, 0), tObTime(1, 0, 0), false, true, false},      // band 1
      {"", tObTime(9, 0, 0), tObTime(0, 30, 0), false, true, false},     // band 3
      {"F", tObTime(0, 0, 0), tObTime(0, 0, 0), false, false, true},     // holiday
  };
  int i = 0;
  for (const Slot& s : slots) {
    // The slots count from 1, so the index is raised before it is used.
    const tTagesregeln_Werte& w = r.Werte[++i];
    SCOPED_TRACE(i);
    EXPECT_EQ(w.Lohnart, s.lohnart);
    EXPECT_EQ(w.Range.Start, s.from);
    EXPECT_EQ(w.Range.End, s.to);
    EXPECT_TRUE(w.Kind.IsSet(s.uhrzeit, s.normal, s.feier, false));
  }
  // Six slots are filled without gaps, so the seventh is the first undefined one.
  EXPECT_FALSE(r.Werte[7].Kind.IsDefined());
  EXPECT_FALSE(MakeTagesregelnFromZeitmodell(r, model, 4));  // no Thursday row
  // The rule from the successful call is still there: a weekday without a row leaves the target
  // untouched.
  EXPECT_EQ(r.Bezeichnung, "Zeitmodell 12, Tag Mi");
}

// Reads a week rule by record number and by number, then derives one from a time model that has no
// weekday rows.
TEST_P(TagesregelnTest, WeekRule) {
  const std::int32_t mo = DayProfile(11);
  const std::int32_t so = DayProfile(17);
  const std::int32_t la = Insert("tbl_lohnart", {{"Nummer", "UEB1"}});
  const std::int32_t kto = Insert("tbl_stamm_zkto", {{"Nummer", 2}});
  // Montag and Sonntag take the record numbers of the day profiles; the rule answers their numbers
  // 11 and 17.
  const std::int32_t recNo = Insert("tbl_wochprofil", {{"Nummer", 8},
                                                       {"Bezeichnung", "Woche"},
                                                       {"Montag", mo},
                                                       {"Sonntag", so},
                                                       {"Arbeitsstunden", 38.5},
                                                       {"WeekEnd1Kind", 1},
                                                       {"WeekEnd1Day", 6},
                                                       {"WeekEnd1From", TimeValue(13, 0)},
                                                       {"Ueb1LA", la},
                                                       {"Ueb1Lim", 2.0},
                                                       {"Ueb1Kto", kto}});
  tWochenregeln w;
  ASSERT_TRUE(ReadWochenregeln(w, recNo));
  EXPECT_EQ(w.Nummer, 8);
  // The weekday index starts with Sunday at 0, so Monday is 1. Tuesday has no column value here
  // and gives 0.
  EXPECT_EQ(w.Tagesregeln[1], 11);
  EXPECT_EQ(w.Tagesregeln[0], 17);
  EXPECT_EQ(w.Tagesregeln[2], 0);
  // Hours become minutes: 38.5 * 60 = 2310, and the overtime limit below is 2.0 * 60 = 120.
  EXPECT_EQ(w.Arbeitsstunden, 2310);
  // The weekend array counts from 0 and the overtime levels from 1, so WeekEnd1 lands at index 0
  // but Ueb1 at index 1.
  EXPECT_EQ(w.Wochenende[0].Day, 6);
  EXPECT_EQ(w.Wochenende[0].Range.Start, tObTime(13, 0, 0));
  EXPECT_EQ(w.UebStdStufen[1].LA, "UEB1");
  EXPECT_EQ(w.UebStdStufen[1].Lim, 120);
  EXPECT_EQ(w.UebStdStufen[1].Kto, 2);
  // The row carries no validity dates, so the rule gets the widest span, from 1980 to the end of
  // 2099.
  EXPECT_EQ(w.GueltigAb, tObDate(1, 1, 1980));
  EXPECT_EQ(w.GueltigBis, tObDate(31, 12, 2099));
  tWochenregeln byNummer;
  EXPECT_TRUE(ReadWochenregelnByNummer(byNummer, 8));
  EXPECT_EQ(byNummer, w);

  const std::int32_t model = Insert("tbl_zmsimple", {{"Nummer", 12}, {"Bezeichnung", "Modell"}});
  tWochenregeln m;
  ASSERT_TRUE(MakeWochenregelnFromZeitmodell(m, model));
  EXPECT_EQ(m.Nummer, 12);
  EXPECT_EQ(m.Bezeichnung, "Modell");
  EXPECT_EQ(m.Wochenende[0].Day, 6);  // the defaults: Saturday and Sunday
  EXPECT_EQ(m.Tagesregeln[1], 0);
}

KALVEX_INSTANTIATE_DB_TEST(TagesregelnTest);

}  // namespace
}  // namespace kalvex
