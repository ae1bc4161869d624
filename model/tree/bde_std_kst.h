// The hour, cost and quantity block of an order node (once for the plan,
// once for the actual values) and the period of a node.
#pragma once

#include "common/core/obdate.h"
#include "common/core/obtime.h"

namespace kalvex {

class TBDEStdKst {
 public:
  double StdMit = 0;        // employee hours
  double StdMitRuest = 0;   // employee set-up hours
  double StdRess = 0;       // resource hours
  double StdRessRuest = 0;  // resource set-up hours
  double StdWarte = 0;      // waiting hours
  double KostMit = 0;       // employee cost
  double KostRess = 0;      // resource cost
  double KostStd = 0;       // cost of all hours
  double SatzMit = 0;       // employee hourly rate
  double SatzRess = 0;      // resource hourly rate
  double KostMat = 0;       // material cost
  double KostGesamt = 0;    // total cost
  double Menge = 0;         // plan quantity; actual good quantity
  double MengeSchlecht = 0;
  double MengeNacharbeit = 0;
  double StdProStk = 0;
  double KostStdProStk = 0;
  double KostMatProStk = 0;
  double KostGesamtProStk = 0;

  void Assign(const TBDEStdKst& source) { *this = source; }
  void AssignTo(TBDEStdKst& target) const { target = *this; }
  void Clear() { *this = TBDEStdKst{}; }

  double SumStdMit() const { return StdMit + StdMitRuest; }
  double SumStdRess() const { return StdRess + StdRessRuest; }

  // Recomputes the costs and the per-piece values. The material cost is not
  // carried: it is set to 0 first, so the total is the cost of the hours.
  void Calc();
  // Adds another block: the rates become the hour-weighted averages, hours
  // and costs are summed (the waiting hours stay), the quantity is taken
  // over (takeQuantity) or summed.
  void Add(const TBDEStdKst& other, bool takeQuantity);

  friend bool operator==(const TBDEStdKst&, const TBDEStdKst&) = default;
};

// A period from a begin date and time to a finish date and time.
class tBDEZeitraum {
 public:
  tObDate BeginnDatum;
  tObTime BeginnZeit;
  tObDate FertigDatum;
  tObTime FertigZeit;

  void Assign(const tBDEZeitraum& source) { *this = source; }
  void AssignTo(tBDEZeitraum& target) const { target = *this; }
  // Null dates and 00:00:00.
  void Clear() { *this = tBDEZeitraum{}; }

  friend bool operator==(const tBDEZeitraum&, const tBDEZeitraum&) = default;
};

}  // namespace kalvex
