/*
 * Turns each day's net time and target into overtime or undertime lines, a day balance and a
 * running total over the counted days. The steps share the day's line list: OvertimeAndUndertime
 * copies attendance beyond the target to an assigned and an open overtime type, or adds shortage
 * lines, then sums the balance back from the lines. AutoCreditOutOfOvertime cuts credited minutes
 * out of both overtime types without touching the balance. RoundOvertime sums the balance anew and
 * corrects the total by the difference, so it belongs after the other two. BonusToAccount only
 * adds account lines, placed by the attendance already there.
 */
#include "engine/attendance/overtime.h"

#include <algorithm>

#include "model/settings/global_options.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/step_support.h"

namespace kalvex {

namespace {

// From `start` to 48:00, the end of everything a day's lines may hold.
tObTimeRange ToEndOfLines(const tObTime& start) {
  tObTimeRange window;
  window.Start = start;
  window.End.SetSeconds(kEndOfLines);
  return window;
}

// The end may run past 24:00, which windows allow: 23:30 plus 60 minutes ends at 24:30, half past
// midnight of the next day.
tObTimeRange Span(const tObTime& start, std::int32_t minutes) {
  tObTimeRange range;
  range.Start = start;
  range.End.SetSeconds(start.GetSeconds() + minutes * 60);
  return range;
}

// The line of the wage type that ends last (by position); nullptr none.
tBewertungsEintrag* LatestLine(tBewertungsListe& lines, std::string_view wageType) {
  // Points into the day's list, so use it before lines are added or removed. Of two lines with the
  // same end the earlier one in the list wins.
  tBewertungsEintrag* latest = nullptr;
  for (tBewertungsEintrag& line : lines) {
    if (line.WageType != wageType || !IsNonEmptyLine(line)) continue;
    if (latest == nullptr || LineEndPosition(line) > LineEndPosition(*latest)) latest = &line;
  }
  return latest;
}

// Works on the position, not the clock time, so a line ending 23:50 and lengthened by 20 minutes
// ends 00:10 with its next-day flag set.
void Lengthen(tBewertungsEintrag& line, std::int32_t minutes) {
  SetLineEndPosition(line, LineEndPosition(line) + minutes * 60);
}

// Rounds the minutes of `measured` lines; a rounded amount the lines do not
// reach lengthens only the latest line of each wage type, so that rounding
// several short lines does not multiply the step.
void RoundPair(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, const tObRound& rounding,
               StepWageType& measuredType, StepWageType& otherType) {
  const tLohnart* first = measuredType.Get(result);
  const tLohnart* second = otherType.Get(result);
  if (first == nullptr || second == nullptr) return;
  const std::string_view measured = measuredType.Nummer();
  const std::string_view other = otherType.Nummer();
  // Only the measured type decides the amount; the other type follows with the same cut time or
  // the same added minutes, which keeps the pair equal when it started equal.
  const std::int32_t a = SumMinutes(day.Lines, *first);
  if (a <= 0) return;
  const std::int32_t r = RoundMinutes(a, rounding);
  tObTime at;
  // Rounding down cuts everything after the moment the measured lines reach r minutes. With 52
  // minutes rounded to 45, the last 7 minutes go from both types.
  if (r <= a && TimeAtWageType(day.Lines, r, measured, at)) {
    CutOut(day.Lines, ToEndOfLines(at), *first);
    CutOut(day.Lines, ToEndOfLines(at), *second);
    return;
  }
  if (r <= a) return;
  if (tBewertungsEintrag* line = LatestLine(day.Lines, measured)) Lengthen(*line, r - a);
  if (tBewertungsEintrag* line = LatestLine(day.Lines, other)) Lengthen(*line, r - a);
}

// Credited minutes that no simulated half-day attendance stands for: the
// simulated lines are attendance already, so their credit counts once.
std::int32_t CreditOutsideSimulation(tErgebnis_PZE_Vorstufe& result, const tErgebnis_Tag& day,
                                     StepWageType& simulatedType) {
  const tLohnart* simulated = simulatedType.Get(result);
  const std::int32_t inLines = simulated != nullptr ? SumMinutes(day.Lines, *simulated) : 0;
  // With 240 credited and 180 simulated minutes, 60 remain; with 300 simulated, 0 remain. The
  // inner max keeps the upper bound of clamp from falling below its lower bound, and a negative
  // credit comes back unchanged.
  return day.CreditedMinutes - std::clamp(inLines, 0, std::max(day.CreditedMinutes, 0));
}

// Overtime is kept twice over the same window, once assigned and once open, so whatever later
// shortens one must shorten the other. The source lines stay.
void CopyAsOvertime(tErgebnis_Tag& day, const tObTimeRange& window, const tLohnart& from, const tLohnart& assigned,
                    const tLohnart& open) {
  CopyOverlap(day.Lines, window, from, 1.0, 100, 0, assigned);
  CopyOverlap(day.Lines, window, from, 1.0, 100, 0, open);
}

}  // namespace

// A remainder below the threshold drops, otherwise the next full step counts. With step 15 and
// threshold 10 minutes, 52 gives 45 (remainder 7) and 56 gives 60 (remainder 11). Without a step,
// or for negative minutes, the value stays as it is.
std::int32_t RoundMinutes(std::int32_t minutes, const tObRound& rounding) {
  const std::int32_t step = rounding.Step.GetSeconds();
  if (step <= 0 || minutes < 0) return minutes;
  const std::int32_t seconds = minutes * 60;
  const std::int32_t rounded = step * (seconds / step + (seconds % step < rounding.Threshold.GetSeconds() ? 0 : 1));
  // Steps may be given in seconds; the result goes to the nearest minute, half a minute upwards.
  return (rounded + 30) / 60;
}

void BonusToAccount(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    tObTime bonus;
    std::int32_t threshold = 0;
    std::int32_t account = 0;
    if (day.RuleKind == kRuleShiftPlan && RuleReady(result.LoadShiftPlanOfDay(i))) {
      bonus = result.CurShiftPlan.BonusWert;
      threshold = result.CurShiftPlan.BonusSchwelle;
      account = result.CurShiftPlan.BonusKto;
    } else if (day.RuleKind == kRuleWeekRule && RuleReady(result.LoadWeekRuleOfDay(i))) {
      bonus = result.CurWeekRule.BonusWert;
      threshold = result.CurWeekRule.BonusSchwelle;
      account = result.CurWeekRule.BonusKto;
    } else {
      continue;
    }
    if (day.GrossMinutes <= 0 || bonus.IsZero() || account == 0 || day.NetTime <= threshold) continue;
    // Must come before the account is used as an index into kPlusLA.
    if (!tErgebnis_PZE_Vorstufe::IsValidAccount(account)) continue;  // no wage type stands behind it
    const tLohnart* wt = RunWageType(result, kPlusLA[account]);
    tObTime at;
    if (wt == nullptr || !TimeAtAttendance(day.Lines, threshold, at)) continue;
    // The bonus line starts where attendance reaches the threshold and lasts as long as the bonus,
    // whatever the time worked beyond the threshold.
    AddLine(day.Lines, i, day.Date, Span(at, bonus.GetMinutes()), account, *wt);
  }
}

void OvertimeAndUndertime(tErgebnis_PZE_Vorstufe& result) {
  if (result.Employee.FixSoll && result.Employee.FixSollwert >= 0) return;
  const tLohnart* attendance = RunWageType(result, kLA_Anwesenheit);
  const tLohnart* assigned = RunWageType(result, kLA_MehrarbeitZugeordnet);
  const tLohnart* open = RunWageType(result, kLA_MehrarbeitOffen);
  const tLohnart* missingAssigned = RunWageType(result, kLA_FehlZugeordnet);
  const tLohnart* missingOpen = RunWageType(result, kLA_FehlOffen);
  // These five types are required, and without one of them no day is touched. The types below are
  // fetched on use, and a missing one skips only its own part.
  if (!attendance || !assigned || !open || !missingAssigned || !missingOpen) return;
  StepWageType simulatedType(kLA_SimHalbFehl), targetType(kLA_Sollzeit), virtualType(kLA_MehrVirtuell),
      autoDebitType(kLA_AutoBelastung), shortTimeType(kLA_Kurzarbeit);
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    result.LoadDayRule(i);
    if (IsWeekBasedDay(result, i)) continue;
    const tTagesregeln& rule = result.CurDayRule();
    const std::int32_t b = day.NetTime;
    std::int32_t c = day.Target;
    const std::int32_t d = c + rule.MehrFilter;
    const std::int32_t credit = CreditOutsideSimulation(result, day, simulatedType);
    // With target 480 and filter 15, a net time of 490 is neither overtime nor undertime and adds
    // no line. A net time of 500 gives 20 minutes, or 5 with MehrFilterAb, which starts counting
    // at 495.
    if (b >= d && c < b) {
      if (rule.MehrFilterAb) c = d;
      // The search below counts attendance lines only, so credited minutes outside them bring the
      // start of overtime forward: target 480 with credit 60 is reached after 420 attended
      // minutes. A credit above the target makes it 0, and all attendance is overtime.
      c -= credit;
      tObTime at;
      if (TimeAtAttendance(day.Lines, std::max(c, 0), at)) {
        CopyAsOvertime(day, ToEndOfLines(at), *attendance, *assigned, *open);
      }
      if (GlobalOptions.Opt_86 && day.Target == 0) day.ExtraNet += day.CreditedMinutes;
      if (day.Target < day.ExtraNet) {
        const tLohnart* target = targetType.Get(result);
        const tLohnart* virt = virtualType.Get(result);
        tObTimeRange latest;
        // Extra net time above the target gets a line of its own, starting at the latest end of a
        // target line or, without one, at GleitBeginn.Start. Copying it as overtime lets the
        // balance below include it.
        tObTime from = rule.GleitBeginn.Start;
        if (target != nullptr && LatestEnd(day.Lines, *target, latest)) from = latest.End;
        if (virt != nullptr) {
          const tObTimeRange range = Span(from, day.ExtraNet - day.Target);
          AddLine(day.Lines, i, day.Date, range, 0, *virt);
          CopyAsOvertime(day, range, *virt, *assigned, *open);
        }
      }
      day.Balance = SumMinutes(day.Lines, *assigned);
      day.DayOvertime = day.Balance;
    } else if (b < c) {
      const std::int32_t balance = b - c;
      if (day.GrossMinutes == 0) {
        const std::int32_t account = rule.AutoAusKto;
        const tLohnart* autoDebit = autoDebitType.Get(result);
        // The validity check has to stand first, as it guards the index into Zeitkonto.
        if (tErgebnis_PZE_Vorstufe::IsValidAccount(account) && result.Employee.Zeitkonto[account].InUse &&
            autoDebit != nullptr) {
          AddDurationLine(day.Lines, i, day.Date, false, 0, c, account, *autoDebit);
          for (tBewertungsEintrag& line : day.Lines) {
            if (line.WageType == kLA_AutoBelastung && line.Account == account) line.Debit = true;
          }
          day.AutoCompensation = true;
        } else {
          // A day without gross time has no attendance to attach the shortage to, so it is entered
          // as a duration from 00:00.
          AddDurationLine(day.Lines, i, day.Date, false, 0, -balance, 0, *missingAssigned);
          AddDurationLine(day.Lines, i, day.Date, false, 0, -balance, 0, *missingOpen);
        }
      } else {
        tObTime at;
        // Net time less credit is what was attended, so the shortage starts where attendance runs
        // out: target 480 and net 450 give a 30-minute line from there.
        if (TimeAtAttendance(day.Lines, b - credit, at)) {
          const tObTimeRange range = Span(at, -balance);
          const tLohnart* shortTime = shortTimeType.Get(result);
          if (day.ShortTimeWork && shortTime != nullptr) {
            AddLine(day.Lines, i, day.Date, range, 0, *shortTime);
          } else {
            AddLine(day.Lines, i, day.Date, range, 0, *missingAssigned);
            AddLine(day.Lines, i, day.Date, range, 0, *missingOpen);
          }
        }
      }
      // Summed from the shortage lines alone, so a day handled above by an automatic debit or as
      // short-time work gets no minus from it.
      day.Balance = -SumMinutes(day.Lines, *missingOpen);
    }
    if (result.IsCountedDay(i)) result.OvertimeTotal += day.Balance;
  }
}

void AutoCreditOutOfOvertime(tErgebnis_PZE_Vorstufe& result) {
  const tLohnart* assigned = RunWageType(result, kLA_MehrarbeitZugeordnet);
  const tLohnart* open = RunWageType(result, kLA_MehrarbeitOffen);
  const tLohnart* autoCredit = RunWageType(result, kLA_AutoGutschrift);
  if (!assigned || !open || !autoCredit) return;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    const std::int32_t a = SumMinutes(day.Lines, *assigned);
    const std::int32_t b = SumMinutes(day.Lines, *autoCredit);
    if (a <= 0 || b <= 0) continue;
    const tBewertungsEintrag* first = nullptr;
    for (const tBewertungsEintrag& line : day.Lines) {
      if (line.WageType == kLA_MehrarbeitZugeordnet && IsNonEmptyLine(line)) {
        first = &line;
        break;
      }
    }
    if (first == nullptr) continue;
    tObTime start;
    // Taken before the cuts, which may move the list under the pointer.
    start.SetSeconds(LineStartPosition(*first));
    // From the first overtime on, over the gaps between the lines too.
    const tObTimeRange window = Span(start, b);
    CutOut(day.Lines, window, *assigned);
    CutOut(day.Lines, window, *open);
  }
}

void RoundOvertime(tErgebnis_PZE_Vorstufe& result) {
  const tLohnart* assigned = RunWageType(result, kLA_MehrarbeitZugeordnet);
  const tLohnart* missingOpen = RunWageType(result, kLA_FehlOffen);
  if (!assigned || !missingOpen) return;
  StepWageType overtimeAssigned(kLA_MehrarbeitZugeordnet), overtimeOpen(kLA_MehrarbeitOffen),
      missingAssigned(kLA_FehlZugeordnet), missingOpenType(kLA_FehlOffen);
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    result.LoadDayRule(i);
    const tTagesregeln& rule = result.CurDayRule();
    // The balance before rounding; it chooses the side summed below and is what the total already
    // holds for the day.
    const std::int32_t a = day.Balance;
    // A balance of nothing or undertime has no overtime to round.
    if (rule.RundMehr.Step.GetSeconds() > 0 && a > 0) {
      RoundPair(result, day, rule.RundMehr, overtimeAssigned, overtimeOpen);
    }
    if (rule.RundFehl.Step.GetSeconds() > 0) {
      RoundPair(result, day, rule.RundFehl, missingAssigned, missingOpenType);
    }
    if (a <= 0) {
      day.Balance = -SumMinutes(day.Lines, *missingOpen);
    } else {
      day.Balance = SumMinutes(day.Lines, *assigned);
      day.DayOvertime = day.Balance;
    }
    // Only the change is added, since OvertimeAndUndertime has already added the unrounded
    // balance. Rounding 52 to 45 adds -7.
    if (result.IsCountedDay(i)) result.OvertimeTotal += day.Balance - a;
  }
}

}  // namespace kalvex
