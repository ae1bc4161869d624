/*
 * Checks the day rules: the coded kinds of sections and breaks, the search for the section that
 * fits a time or a window, full-day frames, defaults, array bounds and copying. The kind decides
 * how a section's times are read, as a clock window or as a duration, and whether a search
 * considers it at all. It therefore has to be set before durations are calculated or sections
 * searched. Searches answer with an index from 1, and 0 means that no section fits.
 */
#include "common/rules/tagesregeln.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kalvex {
namespace {

// Codes 1 to 12 cover three choices of day (normal, holiday, both), each with and without clock
// time and exclusivity. Without a day flag nothing is defined, so such combinations all become 0.
TEST(KindOfTimeTest, LegacyCodesRoundTrip) {
  struct Case {
    int code;
    bool uhrzeit, normal, feier, exclusive;
  } cases[] = {
      {0, false, false, false, false}, {1, true, true, false, false},  {2, false, true, false, false},
      {3, true, true, false, true},    {4, false, true, false, true},  {5, true, false, true, false},
      {6, false, false, true, false},  {7, true, true, true, false},   {8, false, true, true, false},
      {9, true, false, true, true},    {10, false, false, true, true}, {11, true, true, true, true},
      {12, false, true, true, true},
  };
  for (const auto& c : cases) {
    tKindOfTime k;
    // Setting every flag first shows that decoding also clears flags, not only sets them.
    k.SetAll(true, true, true, true).SetByOldValue(c.code);
    EXPECT_TRUE(k.IsSet(c.uhrzeit, c.normal, c.feier, c.exclusive)) << c.code;
    EXPECT_EQ(k.GetOldValue(), c.code) << c.code;
    EXPECT_EQ(tKindOfTime{}.SetAll(c.uhrzeit, c.normal, c.feier, c.exclusive).GetOldValue(), c.code) << c.code;
  }
  // Codes outside the table leave all flags cleared rather than the previous state.
  for (int code : {13, -1, 100}) {
    tKindOfTime k;
    k.SetAll(true, true, true, true).SetByOldValue(code);
    EXPECT_TRUE(k.IsSet(false, false, false, false)) << code;
  }
  tKindOfTime exclusiveOnly;
  exclusiveOnly.SetAll(true, false, false, true);
  EXPECT_EQ(exclusiveOnly.GetOldValue(), 0) << "undefined: neither normal nor holiday";
}

// Type 1 is a clock-time window, 2 a duration and 0 undefined. From_zTyp resets all flags to the
// normal-day form, so the exclusive mark set before it is lost. To_zTyp looks only at clock time
// versus duration and does not tell holidays apart: the holiday window still gives 1.
TEST(KindOfTimeTest, TypeCodes) {
  tKindOfTime k;
  k.From_zTyp(1).SetNormal(false).SetFeier(true);
  EXPECT_TRUE(k.IsUhrzeit());
  EXPECT_TRUE(k.IsFeier());
  EXPECT_EQ(k.To_zTyp(), 1);
  EXPECT_EQ(k.GetOldValue(), 5);

  k.SetExclusive(true).From_zTyp(2);
  EXPECT_TRUE(k.IsSet(false, true, false, false));
  EXPECT_EQ(k.To_zTyp(), 2);
  k.From_zTyp(0);
  EXPECT_TRUE(k.IsUndefined());
  EXPECT_EQ(k.To_zTyp(), 0);
  // A duration on normal days becomes a clock-time window by its flag alone.
  k.From_zTyp(2).SetUhrzeit(true);
  EXPECT_TRUE(k.IsSet(true, true, false, false));
  EXPECT_EQ(k.To_zTyp(), 1);
  EXPECT_EQ(k.SetUhrzeit(false).To_zTyp(), 2);
}

// Type 0 does not survive the round trip: it means undefined and comes back as -1.
TEST(KindOfBreakTest, BreakTypeCodes) {
  tKindOfBreak b;
  b.SetAbSchwelle(true).From_pTyp(0);
  EXPECT_FALSE(b.IsDefined());
  EXPECT_EQ(b.To_pTyp(), -1);
  EXPECT_TRUE(b.IsAbSchwelle()) << "the threshold flag stays";
  b.From_pTyp(2);
  EXPECT_FALSE(b.IsFixed());
  EXPECT_EQ(b.To_pTyp(), 2);
  b.From_pTyp(1);
  EXPECT_TRUE(b.IsFixed());
  EXPECT_EQ(b.To_pTyp(), 1);
}

// The same two times give three results. Undefined gives 0; as a window, 22:00-06:00 passes
// midnight and gives 480 minutes; as a duration, Start alone counts, 22 hours, and End is ignored.
TEST(AbschnittTest, CalcDurationByKind) {
  tTagesregeln_Abschnitt a;
  a.Range.Start = {22, 0, 0};
  a.Range.End = {6, 0, 0};
  a.CalcDuration();
  EXPECT_EQ(a.Range.DurationMin, 0) << "undefined";
  a.Kind.From_zTyp(1);
  a.CalcDuration();
  EXPECT_EQ(a.Range.DurationMin, 480);
  EXPECT_EQ(a.Range.DurationSec, 28800);
  a.Kind.From_zTyp(2);
  a.CalcDuration();
  EXPECT_EQ(a.Range.DurationMin, 22 * 60) << "a duration is held in Start";
  EXPECT_EQ(a.Range.DurationSec, 22 * 3600);
}

// Early shift 06:00-14:00 with frame from 05:00, late shift 14:00-22:00 with frame from 13:00.
class DayRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Section(1, {6, 0, 0}, {14, 0, 0}, {5, 0, 0});
    Section(2, {14, 0, 0}, {22, 0, 0}, {13, 0, 0});
  }
  // The kind must be set as well as the times, because the searches pass over undefined sections.
  void Section(int i, tObTime from, tObTime to, tObTime frameFrom) {
    tTagesregeln_Abschnitt& a = rule.Abschnitte[i];
    a.Kind.From_zTyp(1);
    a.Range.Start = from;
    a.Range.End = to;
    a.Rahmen.Start = frameFrom;
  }
  tTagesregeln rule;
};

// The nearer section start wins: 09:59:59 is 3:59:59 from 06:00 and 4:00:01 from 14:00. At 10:00
// both are four hours away, so the frame starts decide: 13:00 is three hours off, 05:00 five. Mode
// 1 adds a limit on how far the time may lie past the frame start. With a frame from 07:00, 10:00
// is three hours past it, so a limit of two hours leads to section 1 and a limit of three still
// allows section 2.
TEST_F(DayRuleTest, FindAbschnittByTime) {
  struct Case {
    const char* what;
    int mode;
    tObTime switchValue;
    tObTime frame2;
    tObTime time;
    int want;
  } cases[] = {
      {"equal distance, nearer frame wins", 0, {}, {13, 0, 0}, {10, 0, 0}, 2},
      {"one second nearer to section 1", 0, {}, {13, 0, 0}, {9, 59, 59}, 1},
      {"at the section boundary", 0, {}, {13, 0, 0}, {14, 0, 0}, 2},
      {"before every section", 0, {}, {13, 0, 0}, {3, 0, 0}, 1},
      {"mode 1: before the frame is within the limit", 1, {2, 0, 0}, {13, 0, 0}, {10, 0, 0}, 2},
      {"mode 1: 3 h after the frame exceeds 2 h", 1, {2, 0, 0}, {7, 0, 0}, {10, 0, 0}, 1},
      {"mode 0 ignores the limit", 0, {2, 0, 0}, {7, 0, 0}, {10, 0, 0}, 2},
      {"mode 1: exactly at the limit", 1, {3, 0, 0}, {7, 0, 0}, {10, 0, 0}, 2},
      {"unknown mode", 2, {}, {13, 0, 0}, {10, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    rule.AnwSwitchMode = static_cast<std::uint8_t>(c.mode);
    rule.AnwSwitchValue = c.switchValue;
    rule.Abschnitte[2].Rahmen.Start = c.frame2;
    EXPECT_EQ(rule.FindAbschnittByTime(c.time), c.want) << c.what;
  }
}

// Sections 3 and 4 hold exactly the time searched for and would win on distance if they took part.
// The duration section still counts as defined, which makes three.
TEST_F(DayRuleTest, SearchesSkipUndefinedAndDurationSections) {
  rule.Abschnitte[3].Kind.From_zTyp(2);  // a duration section
  rule.Abschnitte[3].Range.Start = {10, 0, 0};
  rule.Abschnitte[4].Range.Start = {10, 0, 0};  // undefined
  EXPECT_EQ(rule.FindAbschnittByTime({10, 0, 0}), 2);
  EXPECT_EQ(rule.CountDefinedAbschnitte(), 3);
  rule.Abschnitte[3].Kind.SetExclusive(true);
  EXPECT_EQ(rule.CountExclusiveAbschnitte(), 1);

  tTagesregeln empty;
  EXPECT_EQ(empty.FindAbschnittByTime({10, 0, 0}), 0);
  tObTimeRange w;
  w.Start = {8, 0, 0};
  w.End = {9, 0, 0};
  EXPECT_EQ(empty.FindAbschnittByRange(w), 0);
}

// The largest overlap in whole minutes wins. 13:00-15:00 shares 60 minutes with each section, so
// the lower index is taken; 15:01 gives section 2 its 61st minute. An overlap of 0 never selects a
// section.
TEST_F(DayRuleTest, FindAbschnittByRange) {
  struct Case {
    tObTime from, to;
    int want;
  } cases[] = {
      {{13, 0, 0}, {15, 0, 0}, 1},  // equal overlaps: the lower index
      {{13, 0, 0}, {15, 0, 1}, 1},  // 15:00:01 is still minute 900
      {{13, 0, 0}, {15, 1, 0}, 2},
      {{22, 0, 0}, {23, 0, 0}, 0},  // touching only
      {{4, 0, 0}, {5, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    tObTimeRange w;
    w.Start = c.from;
    w.End = c.to;
    EXPECT_EQ(rule.FindAbschnittByRange(w), c.want) << c.from.Hour << "-" << c.to.Hour << ":" << c.to.Minute;
  }
}

// An end of 24:00, 00:00 or 23:59:59 completes the day, but 23:59:00 does not. Switching off has
// opposite effects: without a frame there is no full-day frame, whereas without a core the core
// counts as the full day.
TEST(DayRuleFullDayTest, FrameAndCore) {
  struct Case {
    const char* what;
    tObTime frameFrom, coreFrom, coreTo, frameTo;
    bool keinRahmen, keinKern, noFullDay;
    bool fullFrame, fullCore;
  } cases[] = {
      {"frame 00:00-24:00", {0, 0, 0}, {8, 0, 0}, {16, 0, 0}, {24, 0, 0}, false, false, false, true, false},
      {"frame to 23:59:59", {0, 0, 0}, {8, 0, 0}, {16, 0, 0}, {23, 59, 59}, false, false, false, true, false},
      {"frame to 00:00", {0, 0, 0}, {8, 0, 0}, {16, 0, 0}, {0, 0, 0}, false, false, false, true, false},
      {"frame switched off", {0, 0, 0}, {8, 0, 0}, {16, 0, 0}, {24, 0, 0}, true, false, false, false, false},
      {"single-day mark", {0, 0, 0}, {8, 0, 0}, {16, 0, 0}, {24, 0, 0}, false, false, true, false, false},
      {"frame from 06:00", {6, 0, 0}, {8, 0, 0}, {16, 0, 0}, {24, 0, 0}, false, false, false, false, false},
      {"frame to 23:59:00", {0, 0, 0}, {8, 0, 0}, {16, 0, 0}, {23, 59, 0}, false, false, false, false, false},
      {"core 00:00-23:59:59", {6, 0, 0}, {0, 0, 0}, {23, 59, 59}, {20, 0, 0}, false, false, false, false, true},
      {"core 00:00-24:00", {6, 0, 0}, {0, 0, 0}, {24, 0, 0}, {20, 0, 0}, false, false, false, false, true},
      {"core switched off", {6, 0, 0}, {8, 0, 0}, {16, 0, 0}, {20, 0, 0}, false, true, false, false, true},
  };
  for (const auto& c : cases) {
    tTagesregeln rule;
    // The four times interleave: the outer ends of GleitBeginn and GleitEnde form the frame, the
    // inner ends the core.
    rule.GleitBeginn.Start = c.frameFrom;
    rule.GleitBeginn.End = c.coreFrom;
    rule.GleitEnde.Start = c.coreTo;
    rule.GleitEnde.End = c.frameTo;
    rule.KeinRahmen = c.keinRahmen;
    rule.KeinKern = c.keinKern;
    rule.NoFullDayRahmen = c.noFullDay;
    EXPECT_EQ(rule.HasFullDayRahmen(), c.fullFrame) << c.what;
    EXPECT_EQ(rule.HasFullDayKern(), c.fullCore) << c.what;
  }
}

// The fields are changed first to show that SetDefaults starts from a cleared rule, number
// included, and does not merely fill in gaps.
TEST(DayRuleDefaultsTest, SetDefaultsRoundsToTheNearestMinute) {
  tTagesregeln rule;
  rule.Nummer = 4;
  rule.Werte[50].Lohnart = "100";
  rule.KappEnde.EndNextDay = true;
  rule.SetDefaults();
  EXPECT_EQ(rule.Nummer, 0);
  EXPECT_EQ(rule.Werte[50].Lohnart, "");
  EXPECT_FALSE(rule.KappEnde.EndNextDay);
  EXPECT_EQ(rule.Nacht.Start, tObTime(22, 0, 0));
  EXPECT_EQ(rule.Nacht.End, tObTime(6, 0, 0));

  // All six rounding rules get a one-minute step with a threshold of 30 seconds, so 07:59:29 goes
  // down and 07:59:30 up.
  const tObRound* rules[] = {&rule.Rundungen[1], &rule.Rundungen[2], &rule.Rundungen[3], &rule.Rundungen[4],
                             &rule.RundMehr, &rule.RundFehl};
  for (const tObRound* r : rules) {
    EXPECT_EQ(tObTime(7, 59, 29).RoundBy(*r), tObTime(7, 59, 0));
    EXPECT_EQ(tObTime(7, 59, 30).RoundBy(*r), tObTime(8, 0, 0));
  }
}

// These arrays count from 1, so index 0 is an error like one past the end. Week is the exception:
// it runs from 0 to 6.
TEST(DayRuleArraysTest, IndicesOutsideTheirBoundsAreErrors) {
  tTagesregeln rule;
  EXPECT_THROW((void)rule.Abschnitte[0], std::out_of_range);
  EXPECT_THROW((void)rule.Abschnitte[11], std::out_of_range);
  EXPECT_THROW((void)rule.Pausen[11], std::out_of_range);
  EXPECT_THROW((void)rule.Werte[51], std::out_of_range);
  EXPECT_THROW((void)rule.Werte[0], std::out_of_range);
  EXPECT_THROW((void)rule.Rundungen[5], std::out_of_range);
  EXPECT_THROW((void)rule.CntToInc[6], std::out_of_range);
  EXPECT_THROW((void)rule.Werte[1].Week[7], std::out_of_range);
  // The throw itself is asserted above; this block checks the message, which names the index and
  // the permitted range.
  try {
    (void)rule.Werte[51];
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Index 51 außerhalb des Bereichs 1..50");
  }
}

// Changes the copy at several depths, including the last elements of Pausen and Werte, and expects
// the source to keep its values. A member that shared its storage would show up here.
TEST(DayRuleCopyTest, CopiesShareNoState) {
  tTagesregeln source;
  source.SetDefaults();
  source.Abschnitte[1].Kind.From_zTyp(1);
  source.Abschnitte[1].Lohnart = "100";
  source.Pausen[10].Abschnitt.Laenge = {0, 30, 0};
  source.Werte[50].SetFaktor(0.5);
  source.Werte[50].Week[6] = true;

  tTagesregeln copy;
  source.AssignTo(copy);
  EXPECT_EQ(copy, source);
  copy.Abschnitte[1].Lohnart = "200";
  copy.Pausen[10].Abschnitt.Laenge = {0, 45, 0};
  copy.Werte[50].SetFaktor(2.0);
  copy.Rundungen[1].Step = {0, 15, 0};
  EXPECT_EQ(source.Abschnitte[1].Lohnart, "100");
  EXPECT_EQ(source.Pausen[10].Abschnitt.Laenge, tObTime(0, 30, 0));
  EXPECT_DOUBLE_EQ(source.Werte[50].Faktor(), 0.5);
  EXPECT_EQ(source.Rundungen[1].Step, tObTime(0, 1, 0));

  // As with tLohnart, a factor of 0 reads as 1, which is also the value after Clear.
  tTagesregeln_Werte w;
  w.SetFaktor(0.0);
  EXPECT_DOUBLE_EQ(w.Faktor(), 1.0);
  w.Week[0] = true;
  w.Konto = 3;
  w.Clear();
  EXPECT_FALSE(w.Week[0]);
  EXPECT_EQ(w.Konto, 0);
  EXPECT_DOUBLE_EQ(w.Faktor(), 1.0);
}

}  // namespace
}  // namespace kalvex
