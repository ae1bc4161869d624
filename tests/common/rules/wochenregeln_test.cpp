/*
 * Pins how a weekly rule record is reset, copied and indexed. Two tests cover SetDefaults: with a
 * date passed in the results are literals, and without one the start of validity must fall in the
 * current year. The last test changes a copy and expects the source unchanged, then probes the
 * index limits of the arrays and the Clear of a single level.
 */
#include "common/rules/wochenregeln.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(WochenregelnTest, SetDefaultsOnAFixedDay) {
  tWochenregeln w;
  // Values other than the defaults go in first, so a field that SetDefaults does not reset shows
  // up.
  w.Nummer = 5;
  w.UebStdStufen[2].Aktiv = true;
  w.AccountsOff[1] = 4;
  w.SetDefaults(tObDate(15, 6, 2024));

  EXPECT_EQ(w.Nummer, 0);
  EXPECT_FALSE(w.UebStdStufen[2].Aktiv);
  EXPECT_EQ(w.AccountsOff[1], 0);
  struct Case {
    int index, kind, day;
    tObTime start, end;
  } cases[] = {
      {0, 1, 6, {0, 0, 0}, {24, 0, 0}},
      {1, 1, 0, {0, 0, 0}, {24, 0, 0}},
      {2, 0, 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const tWochenregeln_Wochenende& we = w.Wochenende[c.index];
    EXPECT_EQ(we.Kind, c.kind) << c.index;
    EXPECT_EQ(we.Day, c.day) << c.index;
    EXPECT_EQ(we.Range.Start, c.start) << c.index;
    EXPECT_EQ(we.Range.End, c.end) << c.index;
  }
  // Of 15.6.2024 only the year counts: the validity starts on 1.1.2024 and has no end.
  EXPECT_EQ(w.GueltigAb, tObDate(1, 1, 2024));
  EXPECT_TRUE(w.GueltigBis.IsNull());
  tObDateRange validity;
  validity.From = w.GueltigAb;
  validity.To = w.GueltigBis;
  EXPECT_TRUE(validity.ContainsDate(tObDate(31, 12, 2099))) << "open end";
}

TEST(WochenregelnTest, SetDefaultsUsesTodaysYear) {
  tWochenregeln w;
  w.SetDefaults();
  tObDate today;
  today.SetToday();
  EXPECT_EQ(w.GueltigAb, tObDate(1, 1, today.Year));
}

TEST(WochenregelnTest, CopiesShareNoStateAndArraysAreChecked) {
  tWochenregeln source;
  source.SetDefaults(tObDate(1, 3, 2024));
  source.UebStdStufen[1].LA = "200";
  source.UebStdStufen[1].Lim = 2400;
  source.AccountsOff[3] = 2;
  source.Tagesregeln[1] = 11;

  tWochenregeln copy;
  source.AssignTo(copy);
  EXPECT_EQ(copy, source);
  copy.UebStdStufen[1].LA = "300";
  copy.Wochenende[0].Range.End = {12, 0, 0};
  copy.AccountsOff[3] = 0;
  EXPECT_EQ(source.UebStdStufen[1].LA, "200");
  EXPECT_EQ(source.Wochenende[0].Range.End, tObTime(24, 0, 0));
  EXPECT_EQ(source.AccountsOff[3], 2);

  // Index 0 is out of range for UebStdStufen but in use for Wochenende above: the two arrays start
  // at different numbers.
  EXPECT_THROW((void)source.UebStdStufen[0], std::out_of_range);
  EXPECT_THROW((void)source.UebStdStufen[7], std::out_of_range);
  EXPECT_THROW((void)source.Wochenende[3], std::out_of_range);
  EXPECT_THROW((void)source.Tagesregeln[7], std::out_of_range);
  EXPECT_THROW((void)source.AccountsOff[4], std::out_of_range);

  tWochenregeln_UebStdStufe level;
  level.Aktiv = true;
  level.LA = "1";
  level.Lim = 60;
  level.Kto = 2;
  level.Clear();
  EXPECT_EQ(level, tWochenregeln_UebStdStufe{});
}

}  // namespace
}  // namespace kalvex
