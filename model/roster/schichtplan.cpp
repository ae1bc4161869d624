/*
 * Judges a rotation by its day rules: a week counts only when some weekday holds a number above 0.
 */
#include "model/roster/schichtplan.h"

namespace kalvex {

bool tSPlanWoche::IsEmpty() const {
  for (std::int32_t rule : Tag) {
    if (rule > 0) return false;
  }
  return true;
}

void TSchichtPlanAusw::Clear() { *this = TSchichtPlanAusw{}; }

int TSchichtPlanAusw::CountWochen() const {
  int n = 0;
  for (const tSPlanWoche& week : Woche) {
    if (!week.IsEmpty()) ++n;
  }
  return n;
}

}  // namespace kalvex
