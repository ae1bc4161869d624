/*
 * Checks the German texts for absence and presence codes, and the copy and clear rules of the two
 * reason types. Codes without an entry give "unbekannt" instead of an error. The two types differ
 * in what Clear keeps, so their tests should not be merged.
 */
#include "common/rules/reasons.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(ReasonTextsTest, AbsenceCategories) {
  struct Case {
    int art;
    const char* text;
  } cases[] = {
      {0, "Urlaub"}, {1, "Krankheit"}, {2, "Dienstl. Abwesenheit"}, {3, "Private Abwesenheit"},
      {4, "Wehr-/Zivildienst"}, {5, "Elternzeit"}, {6, "unbekannt"}, {-1, "unbekannt"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFehlgrundKategorieText(c.art), c.text) << c.art;
}

// The codes are single bits but are not combined freely: 3 (1 + 2) is unknown. Of the sums tested
// only 65537 (65536 + 1) has a text, and 65536 alone has none.
TEST(ReasonTextsTest, PresenceStates) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {1, "Anwesend"},
      {2, "Arbeitsende"},
      {4, "Momentan abwesend"},
      {8, "Urlaub"},
      {16, "Krankheit"},
      {32, "Dienstl. Abwesenheit"},
      {64, "Private Abwesenheit"},
      {128, "Wehr-/Zivildienst"},
      {256, "Elternzeit"},
      {512, "keine Informationen"},
      {1024, "Beschäftigung beendet"},
      {32768, "Bereich"},
      {65537, "Anwesend, bearbeitet Auftrag"},
      {0, "unbekannt"},
      {3, "unbekannt"},
      {6, "unbekannt"},
      {2048, "unbekannt"},
      {65536, "unbekannt"},
      {-1, "unbekannt"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetAnwStatusText(c.code), c.text) << c.code;
  // The literal is split because a hex escape takes all hex digits that follow, and the "f" would
  // become part of it.
  EXPECT_EQ(GetAnwStatusText(1024), "Besch\xC3\xA4" "ftigung beendet") << "UTF-8";
}

// Clear keeps Nummer but resets RecNo, the reverse of what tLohnart keeps.
TEST(GehtgrundTest, ClearKeepsNummerAndCopiesShareNothing) {
  tGehtgrund g;
  g.Nummer = 7;
  g.RecNo = 12;
  g.Bezeichnung = "Arzt";
  g.Paid = true;
  g.PaidMax = {1, 30, 0};
  g.Lohnart = 5;
  g.PlausLimit = {4, 0, 0};

  tGehtgrund copy;
  g.AssignTo(copy);
  EXPECT_EQ(copy, g);
  copy.PaidMax = {0, 10, 0};
  EXPECT_EQ(g.PaidMax, tObTime(1, 30, 0));

  g.Clear();
  EXPECT_EQ(g.Nummer, 7);
  EXPECT_EQ(g.RecNo, 0);
  EXPECT_EQ(g.Bezeichnung, "");
  EXPECT_FALSE(g.Paid);
  EXPECT_TRUE(g.PaidMax.IsZero());
  EXPECT_TRUE(g.PlausLimit.IsZero());
  EXPECT_EQ(g.Lohnart, 0);
}

// Unlike tGehtgrund, Clear also resets Nummer here. AbzAnspr counts from 1: index 4 works, while 0
// and 5 throw.
TEST(FehlgrundTest, ClearResetsEverything) {
  tFehlgrund f;
  f.Nummer = 3;
  f.RecNo = 9;
  f.Bezeichnung = "Urlaub";
  f.Art = fgUrlaub;
  f.AbzAnspr[4] = 2;
  tFehlgrund copy;
  copy.Assign(f);
  EXPECT_EQ(copy.AbzAnspr[4], 2);
  f.Clear();
  EXPECT_EQ(f, tFehlgrund{});
  EXPECT_EQ(copy.AbzAnspr[4], 2);
  EXPECT_THROW(f.AbzAnspr[5] = 1, std::out_of_range);
  EXPECT_THROW((void)f.AbzAnspr[0], std::out_of_range);
}

}  // namespace
}  // namespace kalvex
