// The hour and cost block and the node records: derived values, the
// weighted rates of a sum, and copies.
#include <gtest/gtest.h>

#include "model/tree/bde_std_kst.h"
#include "model/tree/proj_node.h"

namespace kalvex {
namespace {

// Checks the arithmetic of an hour and cost block, and the records that hold such blocks. Calc
// derives costs and per-piece values from hours, rates and quantity, while Add merges a second
// block into the first and derives its values anew. A project node holds two blocks, Soll and Ist,
// and its CalcKosten brings both up to date and marks the node. The expected figures are small
// enough to work out by hand.
TBDEStdKst Block(double stdMit, double satzMit, double menge) {
  TBDEStdKst b;
  b.StdMit = stdMit;
  b.SatzMit = satzMit;
  b.Menge = menge;
  return b;
}

TEST(BDEStdKst, CalcPerPieceValuesByQuantity) {
  // Four hours and a cost of 100 are divided by the quantity: 4 gives 1 hour and 25 per piece, -2
  // gives -2 and -50. Quantity 0 gives 0 instead of a division by zero.
  struct Case {
    const char* name;
    double menge;
    double stdProStk, kostStdProStk;
  };
  // 3 employee hours at 20 plus 1 resource hour at 40: cost 100.
  for (const Case& c : {Case{"no quantity", 0, 0, 0}, Case{"negative quantity", -2, -2, -50},
                        Case{"quantity 4", 4, 1, 25}}) {
    SCOPED_TRACE(c.name);
    TBDEStdKst b;
    b.StdMit = 2;
    // These hours are charged at the same rate as StdMit: (2 + 1) * 20 = 60.
    b.StdMitRuest = 1;
    b.SatzMit = 20;
    b.StdRess = 1;
    b.SatzRess = 40;
    b.Menge = c.menge;
    b.Calc();
    EXPECT_DOUBLE_EQ(b.KostMit, 60);
    EXPECT_DOUBLE_EQ(b.KostRess, 40);
    EXPECT_DOUBLE_EQ(b.KostStd, 100);
    EXPECT_DOUBLE_EQ(b.KostGesamt, 100);
    EXPECT_DOUBLE_EQ(b.StdProStk, c.stdProStk);
    EXPECT_DOUBLE_EQ(b.KostStdProStk, c.kostStdProStk);
    EXPECT_DOUBLE_EQ(b.KostGesamtProStk, c.kostStdProStk);
    EXPECT_DOUBLE_EQ(b.KostMatProStk, 0);
  }
}

TEST(BDEStdKst, AddWithNegativeQuantityGivesNoPerPieceValues) {
  TBDEStdKst a = Block(2, 30, -2);
  a.Calc();
  // Calc does divide by a negative quantity, here 2 / -2 = -1. The assertion makes sure there is a
  // value for Add to clear.
  ASSERT_NE(a.StdProStk, 0);
  a.Add(TBDEStdKst{}, false);
  EXPECT_EQ(a.Menge, -2);
  EXPECT_EQ(a.StdProStk, 0);
  EXPECT_EQ(a.KostStdProStk, 0);
  EXPECT_EQ(a.KostGesamtProStk, 0);
}

TEST(BDEStdKst, CalcDropsTheMaterialCost) {
  TBDEStdKst b = Block(2, 50, 0);
  // The material cost is set before Calc and must not reach the total: 2 * 50 = 100, not 250.
  b.KostMat = 150;
  b.Calc();
  EXPECT_EQ(b.KostMat, 0);
  EXPECT_DOUBLE_EQ(b.KostGesamt, b.KostStd);
  EXPECT_DOUBLE_EQ(b.KostGesamt, 100);
}

TEST(BDEStdKst, AddAveragesRatesOverHours) {
  TBDEStdKst a = Block(2, 30, 0);
  TBDEStdKst b = Block(6, 50, 0);
  a.Calc();
  b.Calc();
  // The rate is weighted by hours: (2 * 30 + 6 * 50) / 8 = 45, where the plain mean would be 40.
  a.Add(b, false);
  EXPECT_DOUBLE_EQ(a.StdMit, 8);
  EXPECT_DOUBLE_EQ(a.SatzMit, 45);
  EXPECT_DOUBLE_EQ(a.KostMit, 360);

  // With no hours on either side there is nothing to weight by, and the rate becomes 0.
  TBDEStdKst none = Block(0, 30, 0);
  none.Add(Block(0, 50, 0), false);
  EXPECT_EQ(none.SatzMit, 0);
}

TEST(BDEStdKst, AddTakesOrSumsTheQuantity) {
  for (const bool take : {true, false}) {
    TBDEStdKst a = Block(1, 10, 10);
    TBDEStdKst other = Block(1, 10, 4);
    a.MengeSchlecht = 1;
    other.MengeSchlecht = 2;
    a.StdWarte = 3;
    other.StdWarte = 5;
    a.Add(other, take);
    EXPECT_EQ(a.Menge, take ? 4 : 14);
    EXPECT_EQ(a.MengeSchlecht, 3);  // always summed
    EXPECT_EQ(a.StdWarte, 3);       // never summed
    // Neither block was calculated before, so Add itself derives this value. The two hours are
    // divided by the resulting quantity: 2 / 4 = 0.5 when it is taken, 2 / 14 when it is summed.
    EXPECT_DOUBLE_EQ(a.StdProStk, 2 / a.Menge);
  }
}

TEST(ProjectBDE, CopiesCarryEveryBlockField) {
  tProject_BDE node;
  node.Nummer = "4711";
  node.Soll.StdRessRuest = 1.25;
  node.Ist.StdRessRuest = 2.5;
  node.Ist.MengeNacharbeit = 3;
  node.Beschreibung = "a\r\nb";
  node.SollZeitraum.BeginnDatum.SetDate(1, 2, 2026);
  node.RecalcZeit.SetTime(12, 0, 0);
  tProject_BDE copy;
  node.AssignTo(copy);
  EXPECT_EQ(copy, node);
  EXPECT_EQ(copy.Soll.StdRessRuest, 1.25);
  EXPECT_EQ(copy.Ist.StdRessRuest, 2.5);
  copy.Ist.StdRessRuest = 9;
  EXPECT_EQ(node.Ist.StdRessRuest, 2.5);  // a value, not a shared block
}

TEST(ProjectBDE, CalcKostenMarksTheNodeCalculated) {
  tProject_BDE node;
  node.Soll = Block(2, 10, 0);
  node.Ist = Block(3, 10, 0);
  // This cost is dropped by the calculation, so the total of Ist is 3 * 10 = 30 and not 37.
  node.Ist.KostMat = 7;
  node.CalcKosten();
  EXPECT_TRUE(node.RecalcedFlag);
  EXPECT_DOUBLE_EQ(node.Soll.KostGesamt, 20);
  EXPECT_DOUBLE_EQ(node.Ist.KostGesamt, 30);
  EXPECT_EQ(node.Ist.KostMat, 0);

  tBDEBaseNode& base = node;
  // The flag is lowered first, so that only the second call can have raised it.
  node.RecalcedFlag = false;
  base.CalcKosten();  // the node's own calculation, also through its base
  EXPECT_TRUE(node.RecalcedFlag);
  node.Clear();
  EXPECT_EQ(node, tProject_BDE{});
}

TEST(ErgebnisData, ClearResetsEveryField) {
  tErgebnisData_BDE e;
  e.ProjID = 3;
  e.Provisory = true;
  e.Zeit_Parallel = 1.5;
  tErgebnisData_BDE copy;
  // The copy is compared before the original is cleared; afterwards the original must equal a
  // newly built record.
  e.AssignTo(copy);
  EXPECT_EQ(copy, e);
  e.Clear();
  EXPECT_EQ(e, tErgebnisData_BDE{});
}

TEST(ProjOpenStatus, ListsTheOpenStates) { EXPECT_EQ(ProjOpenStatusList, "0,1,2,3,4,5,6,7"); }

}  // namespace
}  // namespace kalvex
