/*
 * Checks the rules a tLohnart applies to its own data: how its factor reads back, which marks it
 * accepts, and what copying and clearing leave alone. The cases are independent and need no
 * database or shared state.
 */
#include "common/rules/lohnart.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

// Zero is stored as "not set" in effect, because it reads back as 1.0, the same as a fresh object.
// Negative factors pass unchanged.
TEST(LohnartTest, FaktorZeroMeansOneToOne) {
  struct Case {
    double written, read;
  } cases[] = {{0.0, 1.0}, {0.5, 0.5}, {1.25, 1.25}, {-0.5, -0.5}};
  for (const auto& c : cases) {
    tLohnart la;
    la.SetFaktor(c.written);
    EXPECT_DOUBLE_EQ(la.Faktor(), c.read) << c.written;
  }
  EXPECT_DOUBLE_EQ(tLohnart{}.Faktor(), 1.0);
}

// Inclusion needs every mark in EinMkm, in any order: "AB" accepts "BCA" but not "AC". Exclusion
// wins over it, so "AX" fails although A is present. An empty list sets no condition.
TEST(LohnartTest, MatchesMerkmale) {
  struct Case {
    const char* aus;
    const char* ein;
    const char* marks;
    bool want;
  } cases[] = {
      // exclusion only
      {"X", "", "AB", true},
      {"X", "", "AXB", false},
      {"X", "", "", true},
      // inclusion only
      {"", "AB", "BCA", true},
      {"", "AB", "AC", false},
      {"", "A", "", false},
      // both empty
      {"", "", "", true},
      {"", "", "XYZ", true},
      // both set
      {"X", "A", "AB", true},
      {"X", "A", "AX", false},
      // umlauts are one mark each, never a shared UTF-8 byte
      {"Ä", "", "Ö", true},
      {"Ä", "", "AÄ", false},
      {"", "Ö", "Ä", false},
      {"", "ÖÜ", "ÜxÖ", true},
  };
  for (const auto& c : cases) {
    tLohnart la;
    la.AusMkm = c.aus;
    la.EinMkm = c.ein;
    EXPECT_EQ(la.MatchesMerkmale(c.marks), c.want) << "aus=" << c.aus << " ein=" << c.ein << " marks=" << c.marks;
  }
}

TEST(LohnartTest, ClearAndAssignToKeepRecNoAndShareNothing) {
  tLohnart source;
  source.Nummer = "100";
  source.RecNo = 7;
  source.Bezeichnung = "Normalstunden";
  source.SetFaktor(0.5);
  source.Intern = true;
  source.Rundung.Step = {0, 15, 0};
  source.Maximum = {10, 0, 0};
  source.EinMkm = std::string(1, 'A');  // not = "A": GCC 12 warns falsely (-Wrestrict) there

  tLohnart target;
  target.RecNo = 42;
  // RecNo identifies the target's own record, so AssignTo and Assign leave it alone, and Clear
  // keeps it too.
  source.AssignTo(target);
  EXPECT_EQ(target.RecNo, 42);
  EXPECT_EQ(target.Nummer, "100");
  EXPECT_EQ(target.Bezeichnung, "Normalstunden");
  EXPECT_DOUBLE_EQ(target.Faktor(), 0.5);
  EXPECT_TRUE(target.Intern);
  EXPECT_EQ(target.Rundung.Step, tObTime(0, 15, 0));

  target.Rundung.Step = {0, 5, 0};
  target.Maximum = {1, 0, 0};
  EXPECT_EQ(source.Rundung.Step, tObTime(0, 15, 0)) << "the copy owns its own rounding rule";
  EXPECT_EQ(source.Maximum, tObTime(10, 0, 0));

  tLohnart viaAssign;
  viaAssign.RecNo = 3;
  viaAssign.Assign(source);
  EXPECT_EQ(viaAssign.RecNo, 3);

  source.Clear();
  EXPECT_EQ(source.RecNo, 7);
  EXPECT_EQ(source.Nummer, "");
  EXPECT_DOUBLE_EQ(source.Faktor(), 1.0);
  EXPECT_FALSE(source.Intern);
  EXPECT_TRUE(source.Rundung.Step.IsZero());
  EXPECT_TRUE(source.Maximum.IsZero());
  EXPECT_EQ(source.EinMkm, "");
}

}  // namespace
}  // namespace kalvex
