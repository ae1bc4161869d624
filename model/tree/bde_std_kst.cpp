/*
 * Works out the costs and per-piece values of one hour and cost block, and merges a second block
 * into it. Calc derives the costs from hours and rates, while Add sums costs that are already
 * there and does not call Calc, which would reset the material cost to 0.
 */
#include "model/tree/bde_std_kst.h"

namespace kalvex {

void TBDEStdKst::Calc() {
  KostMat = 0;
  // Set-up hours cost the same rate: 2 h plus 0.5 h set-up at 40 give 100.
  KostMit = SumStdMit() * SatzMit;
  KostRess = SumStdRess() * SatzRess;
  KostStd = KostMit + KostRess;
  KostGesamt = KostStd + KostMat;
  if (Menge != 0) {
    StdProStk = (SumStdMit() + SumStdRess()) / Menge;
    KostStdProStk = KostStd / Menge;
    KostMatProStk = KostMat / Menge;
    KostGesamtProStk = KostGesamt / Menge;
  } else {
    StdProStk = KostStdProStk = KostMatProStk = KostGesamtProStk = 0;
  }
}

void TBDEStdKst::Add(const TBDEStdKst& other, bool takeQuantity) {
  // Both rates are averaged over the hours before any hours are added.
  const double mitHours = SumStdMit() + other.SumStdMit();
  // 2 h at 30 and 6 h at 50 give 360 / 8 = 45; without hours the rate is 0.
  SatzMit = mitHours != 0 ? (SumStdMit() * SatzMit + other.SumStdMit() * other.SatzMit) / mitHours : 0;
  const double ressHours = SumStdRess() + other.SumStdRess();
  SatzRess = ressHours != 0 ? (SumStdRess() * SatzRess + other.SumStdRess() * other.SatzRess) / ressHours : 0;

  StdMit += other.StdMit;
  StdMitRuest += other.StdMitRuest;
  StdRess += other.StdRess;
  StdRessRuest += other.StdRessRuest;
  KostMit += other.KostMit;
  KostRess += other.KostRess;
  KostStd += other.KostStd;
  KostMat += other.KostMat;
  KostGesamt += other.KostGesamt;

  Menge = takeQuantity ? other.Menge : Menge + other.Menge;
  MengeSchlecht += other.MengeSchlecht;
  MengeNacharbeit += other.MengeNacharbeit;

  // Per-piece values are divided anew from the sums, since those of two blocks cannot be added.
  if (Menge > 0) {
    StdProStk = (SumStdMit() + SumStdRess()) / Menge;
    KostStdProStk = KostStd / Menge;
    KostMatProStk = KostMat / Menge;
    KostGesamtProStk = KostGesamt / Menge;
  } else {
    StdProStk = KostStdProStk = KostMatProStk = KostGesamtProStk = 0;
  }
}

}  // namespace kalvex
