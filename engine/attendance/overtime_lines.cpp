/*
 * Corrects a day's finished lines by wage type and then sums them. RoundOvertimeLines changes line
 * lengths and AssignedOutOfUnassigned takes windows away, so the totals of a day hold only for the
 * lines as they stand at that moment. RunWageType supplies the marks of a wage type, and a line
 * whose wage type it does not find is passed over. Day values are written for the slots from
 * FirstIndex to LastIndex.
 */
#include "engine/attendance/overtime_lines.h"

#include "model/settings/global_options.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/overtime.h"
#include "engine/attendance/step_support.h"

namespace kalvex {

void RoundOvertimeLines(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    result.LoadDayRule(i);
    const tObRound rounding = result.CurDayRule().Rundungen[4];
    if (rounding.Step.GetSeconds() <= 60) continue;
    std::int32_t gain = 0;
    for (std::int32_t n = 0; n < day.Lines.Count(); ++n) {
      tBewertungsEintrag& line = day.Lines.At(n);
      if (line.WageType.empty() || line.Account != 0 || !IsNonEmptyLine(line)) continue;
      const tLohnart* wt = RunWageType(result, line.WageType);
      if (wt == nullptr || !wt->Ueberstunden) continue;
      // Adding 30 seconds rounds to the nearest minute: 449 seconds give 7, 450 give 8.
      const std::int32_t minutes = (LineEndPosition(line) - LineStartPosition(line) + 30) / 60;
      // An empty line stays empty: rounding would make a step from nothing.
      if (minutes <= 0) continue;
      const std::int32_t rounded = RoundMinutes(minutes, rounding);
      // The start stays and the end moves, so leftover seconds of the line go too.
      SetLineEndPosition(line, LineStartPosition(line) + rounded * 60);
      // Losses do not offset gains: 50 to 60 and 20 to 15 minutes give a gain of 10, not 5.
      if (rounded > minutes) gain += rounded - minutes;
    }
    if (gain > 0 && GlobalOptions.Opt_14) {
      if (const tLohnart* debit = RunWageType(result, kLA_AutoBelastung)) {
        AddDurationLine(day.Lines, i, day.Date, false, 0, gain, 1, *debit);
        // The debit line is found again by wage type and account, which marks every such line of
        // the day.
        for (tBewertungsEintrag& line : day.Lines) {
          if (line.WageType == kLA_AutoBelastung && line.Account == 1) line.Debit = true;
        }
      }
    }
  }
}

void AssignedOutOfUnassigned(tErgebnis_PZE_Vorstufe& result) {
  const tLohnart* open = RunWageType(result, kLA_MehrarbeitOffen);
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.Lines.IsEmpty()) continue;
    if (open != nullptr) {
      // CutOut empties lines in place, so a pass ends; only a split (one
      // more line) moves the list and starts the walk again.
      for (std::int32_t n = 0; n < day.Lines.Count(); ++n) {
        const tBewertungsEintrag& line = day.Lines.At(n);
        if (line.WageType.empty()) continue;
        const tLohnart* wt = RunWageType(result, line.WageType);
        if (wt == nullptr) continue;
        const bool booked = (wt->Ueberstunden && wt->NoSalden) ||
                            (!GlobalOptions.Opt_72 && line.Account != 0 && AccountOfMinusLA(line.WageType) == 0);
        // The open overtime itself must be skipped, or it would be cut out by its own window.
        if (!booked || line.WageType == kLA_MehrarbeitOffen) continue;
        const std::int32_t before = day.Lines.Count();
        CutOut(day.Lines, LineWindow(line), *open);
        if (day.Lines.Count() > before) n = -1;
      }
    }
    // Summed after the cuts, so minutes booked elsewhere are no longer counted as open overtime.
    day.OvertimeTotal = 0;
    for (const tBewertungsEintrag& line : day.Lines) {
      if (line.WageType.empty() || line.Account != 0 || line.Marks[4]) continue;
      const tLohnart* wt = RunWageType(result, line.WageType);
      if (wt == nullptr || !wt->Ueberstunden || wt->NoUebCount) continue;
      day.OvertimeTotal += line.Range.DurationMin;
    }
    if (result.IsCountedDay(i)) result.OvertimeLinesTotal += day.OvertimeTotal;
  }
}

void NightMinutesOfDay(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    day.NightMinutes = SumNightMinutes(day.Lines, result.WageTypes);
  }
}

}  // namespace kalvex
