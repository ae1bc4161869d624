#include "engine/attendance/attendance_merge.h"

#include <cstdlib>

#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"

namespace kalvex {

void PausenAlsAnwesenheit(tErgebnis_PZE_Vorstufe& result, bool MarkenLoeschen) {
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    for (tBewertungsEintrag& line : result.Day(i).Lines) {
      if (line.WageType != kLA_PauseProfil) continue;
      line.WageType = kLA_Anwesenheit;
      if (MarkenLoeschen) {
        line.Account = 0;
        line.AccountFactor = -1.0;
      }
    }
  }
}

void AnwesenheitZusammenfassen(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tBewertungsListe& lines = result.Day(i).Lines;
    std::int32_t j = 0;
    while (j + 1 < lines.Count()) {
      tBewertungsEintrag& first = lines.At(j);
      const tBewertungsEintrag& second = lines.At(j + 1);
      const bool joins = first.WageType == kLA_Anwesenheit && second.WageType == kLA_Anwesenheit &&
                         std::abs(LineEndPosition(first) - LineStartPosition(second)) <= 1 &&
                         first.Account == second.Account && first.AccountFactor == second.AccountFactor;
      if (!joins) {
        ++j;
        continue;
      }
      first.Range.End = second.Range.End;
      first.EndNextDay = second.EndNextDay;
      // The merged line counts the minutes of both parts; readers of the
      // result take a line's duration from its range.
      RecalcLineDuration(first);
      // It starts where it did and ends where the next one ended: no line
      // lies between the two in key order, so the list stays sorted.
      first.MakeKey();
      lines.Remove(j + 1);
    }
  }
}

}  // namespace kalvex
