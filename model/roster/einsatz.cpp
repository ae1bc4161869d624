#include "model/roster/einsatz.h"

namespace kalvex {

int tEinsatzTag::CountEinsaetze() const {
  int n = 0;
  for (const tEinsatz& e : Einsatz) {
    if (e.IsActive()) ++n;
  }
  return n;
}

namespace {

// Two shifts meet when the first ends less than two minutes away from the
// start of the second (either side: a one-minute overlap joins as well).
bool Meet(const tEinsatz& first, const tEinsatz& second) {
  return first.IsActive() && second.IsActive() && first.Range.End.DiffMinutes(second.Range.Start) < 2;
}

}  // namespace

void tEinsatzTag::Compact() {
  // Two passes join three shifts that meet pairwise into one.
  for (int pass = 0; pass < 2 && CountEinsaetze() > 1; ++pass) {
    if (Meet(Einsatz[1], Einsatz[2])) {
      Einsatz[1].Range.End = Einsatz[2].Range.End;
      Einsatz[2] = Einsatz[3];
      Einsatz[3].Clear();
    }
    if (Meet(Einsatz[2], Einsatz[3])) {
      Einsatz[2].Range.End = Einsatz[3].Range.End;
      Einsatz[3].Clear();
    }
  }
}

void TEinsatzPlan::Compact() {
  for (tEinsatzTag& day : Days) day.Compact();
}

}  // namespace kalvex
