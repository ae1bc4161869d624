#include "engine/attendance/day_rule_preparation.h"

#include <utility>

#include "engine/attendance/internal_wage_types.h"

namespace kalvex {

namespace {

// Exchanges the whole content of value slots i and j (1..50), then gives
// the exclusive mark back to the position that had it: when exactly one of
// the two was exclusive, it stays so and the other does not.
void SwapValueSlots(tTagesregeln& rule, int i, int j) {
  const bool exclusiveI = rule.Werte[i].Kind.IsExclusive();
  const bool exclusiveJ = rule.Werte[j].Kind.IsExclusive();
  std::swap(rule.Werte[i], rule.Werte[j]);
  if (exclusiveI != exclusiveJ) {
    rule.Werte[i].Kind.SetExclusive(exclusiveI);
    rule.Werte[j].Kind.SetExclusive(exclusiveJ);
  }
}

}  // namespace

void PrepareDayRules(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.DayRuleNumber <= 0 || !result.LoadCurDayRule(day.DayRuleNumber)) continue;
    if (result.CurDayRule().AllowBefore) day.AllowBefore = true;
    if (result.CurDayRule().AllowAfter) day.AllowAfter = true;
  }

  for (tTagesregeln* held : result.DayRules) {
    // In place: the run's own copy of the rule, which no one else holds.
    tTagesregeln& rule = *held;
    for (tTagesregeln_Werte& slot : rule.Werte) {
      if (slot.Lohnart.empty() && slot.Konto >= 1 && slot.Konto <= 10) slot.Lohnart = std::string(kPlusLA[slot.Konto]);
    }
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (int s = 2; s <= 50; ++s) {
        const tTagesregeln_Werte& before = rule.Werte[s - 1];
        const tTagesregeln_Werte& slot = rule.Werte[s];
        if (slot.Kind.IsExclusive() && before.Kind.IsDefined() &&
            CompareWageTypes(result.WageTypes, before.Lohnart, slot.Lohnart) == 1) {
          SwapValueSlots(rule, s, s - 1);
          swapped = true;
          break;
        }
      }
    }
  }
  // The current rule was loaded before the preparation.
  result.SetCurDayRuleNumber(-1);
}

}  // namespace kalvex
