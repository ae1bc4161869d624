/*
 * Resets a week rule to its starting state for the year of a given day.
 */
#include "common/rules/wochenregeln.h"

namespace kalvex {

void tWochenregeln::SetDefaults() {
  tObDate today;
  today.SetToday();
  SetDefaults(today);
}

void tWochenregeln::SetDefaults(const tObDate& today) {
  Clear();
  Wochenende[0].Kind = 1;
  Wochenende[0].Day = 6;
  Wochenende[0].Range.End = {24, 0, 0};
  Wochenende[1].Kind = 1;
  Wochenende[1].Day = 0;
  // Slot 2 keeps Kind 0 from Clear, so no rule.
  Wochenende[1].Range.End = {24, 0, 0};
  GueltigAb.SetDate(1, 1, today.Year);
  GueltigBis.Clear();
}

}  // namespace kalvex
