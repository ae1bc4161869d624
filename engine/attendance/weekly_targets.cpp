/*
 * Compares worked minutes and planned targets with weekly, fixed and monthly values, and turns the
 * differences into wage-type lines, account lines and day balances. The weekly functions walk
 * FirstIndex to LastIndex and set up their state at each week start, so the rule of a week's first
 * day governs the whole week. Everything passes through the shared result: AdjustLimits reads the
 * day balances that WeeklyAttendanceTarget, PeriodTargets and FixedTarget write, so the order of
 * the calls changes the outcome. FixedTarget and MonthlyDifference need the totals filled
 * beforehand and book on the last day, DayCount.
 */
#include "engine/attendance/weekly_targets.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/settings/global_options.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/step_support.h"

namespace kalvex {

namespace {

// The first index counts as a week start even in mid-week, so the loops have a rule loaded and
// their sums cleared before the first day is used.
bool IsWeekStart(const tErgebnis_PZE_Vorstufe& result, std::int32_t i) {
  return i == result.FirstIndex || result.Day(i).Weekday == WeekStartWeekday(result.Employee);
}
// LastIndex has no special case here: a last week that breaks off before its end weekday gets no
// comparison in WeeklyAttendanceTarget or PeriodTargets.
bool IsWeekEnd(const tErgebnis_PZE_Vorstufe& result, std::int32_t i) {
  return result.Day(i).Weekday == WeekEndWeekday(result.Employee);
}

// The sign of c picks the plus or minus wage type, and the line itself carries the absolute
// minutes: c = -90 gives a line of 90 with the minus wage type and a PeriodAmount of -90. Without
// a record for that wage type neither the line nor the amount is written.
void AccountLine(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, std::int32_t account, std::int32_t c,
                 bool offDay = false) {
  if (!tErgebnis_PZE_Vorstufe::IsValidAccount(account) || c == 0) return;
  const tLohnart* wt = RunWageType(result, c > 0 ? kPlusLA[account] : kMinusLA[account]);
  if (wt == nullptr) return;
  if (offDay) {
    AddOffDayLine(day.Lines, day.Index, day.Date, 0, std::abs(c), account, *wt);
  } else {
    AddDurationLine(day.Lines, day.Index, day.Date, false, 0, std::abs(c), account, *wt);
  }
  // Assigned, not added: a second call for the same day and account replaces the amount, while the
  // lines of both calls remain.
  day.Accounts[account].PeriodAmount = c;
}

// One overtime level, used in arrays of seven whose index 0 stays empty so that indices match
// levels 1 to 6. A null record means the run has no such wage type, and the level is passed over.
struct Level {
  std::string wageType;
  const tLohnart* record = nullptr;
  std::int32_t limit = 0;
  std::uint8_t account = 0;
};

// The levels of the day's shift plan or week rule; false when level 1 has
// no wage type.
bool LoadLevels(tErgebnis_PZE_Vorstufe& result, std::int32_t i, Level (&levels)[7]) {
  // Clears the previous week's levels, which would otherwise survive when this week's rule
  // supplies none.
  for (Level& level : levels) level = Level{};
  const tErgebnis_Tag& day = result.Day(i);
  const IndexedArray<tWochenregeln_UebStdStufe, 1, 6>* source = nullptr;
  if (day.RuleKind == kRuleShiftPlan && RuleReady(result.LoadShiftPlanOfDay(i))) {
    if (result.CurShiftPlan.UseWochUeb) source = &result.CurShiftPlan.UebStufe;
  } else if ((day.RuleKind == kRuleWeekRule || day.RuleKind == kRuleDeployment) &&
             RuleReady(result.LoadWeekRuleOfDay(i))) {
    if (result.CurWeekRule.UseWochUeb) source = &result.CurWeekRule.UebStdStufen;
  }
  if (source == nullptr || (*source)[1].LA.empty()) return false;
  for (std::int32_t n = 1; n <= 6; ++n) {
    levels[n].wageType = (*source)[n].LA;
    levels[n].record = RunWageType(result, levels[n].wageType);
    levels[n].limit = (*source)[n].Lim;
    levels[n].account = (*source)[n].Kto;
  }
  // Callers dereference the level-1 record without a check, so a wage type that is named but has
  // no record must also answer false.
  return levels[1].record != nullptr;
}

// Limits of a full week: Opt_36 lowers them by the holidays' targets, and
// undertime of the week raises them unless Opt_26.
void AdjustLimits(tErgebnis_PZE_Vorstufe& result, std::int32_t weekStart, Level (&levels)[7]) {
  std::int32_t negative = 0;
  // The test for k == weekStart lets the loop enter on its own first day, which is itself a week
  // start; it then stops before the next one.
  for (std::int32_t k = weekStart; k <= result.LastIndex && (k == weekStart || !IsWeekStart(result, k)); ++k) {
    const tErgebnis_Tag& day = result.Day(k);
    if (GlobalOptions.Opt_36) {
      const bool planned = day.RuleKind == kRuleShiftPlan || day.RuleKind == kRuleWeekRule;
      const std::int32_t target = day.RuleKind == kRuleDeployment ? day.BaseTarget : planned ? day.ProfileTarget : 0;
      // With Opt_38, a day whose ReasonNumber2 is 0 or more does not lower the limits by its full
      // target; the calendar-minutes step below does not look at this.
      const bool notSick = day.ReasonNumber2 < 0 || !GlobalOptions.Opt_38;
      if (target > 0 && (day.CalendarKind == 0 || day.CalendarKind == 7) && notSick) {
        for (std::int32_t n = 1; n <= 6; ++n) levels[n].limit = std::max(0, levels[n].limit - target);
      }
      // Swaps the day's target for its calendar minutes: on a day of kind 8 with target 480 and
      // 240 calendar minutes, a limit of 2400 becomes 2160. Limits stop at 0.
      if ((day.CalendarKind == 7 || day.CalendarKind == 8) && day.CalendarMinutes > 0 && target > 0) {
        for (std::int32_t n = 1; n <= 6; ++n) {
          levels[n].limit = std::max(0, levels[n].limit + day.CalendarMinutes - target);
        }
      }
    }
    // Only undertime is collected, as a positive number; overtime on other days does not reduce
    // it. Balances of -60 and +30 raise each limit by 60.
    if (day.Balance < 0) negative -= day.Balance;
  }
  if (!GlobalOptions.Opt_26) {
    for (std::int32_t n = 1; n <= 6; ++n) levels[n].limit += negative;
  }
}

}  // namespace

// Splits each day's level-1 minutes by the running week subtotal. With limits 2400 and 2520, a
// subtotal of 2300 and a day of 300, the last 80 minutes go to level 2, the first 100 are normal
// hours, and the 120 between stay at level 1.
void WeeklyOvertimeLevels(tErgebnis_PZE_Vorstufe& result) {
  const tLohnart* lfz = RunWageType(result, kLA_LfzWochenUeb);
  Level levels[7];
  bool active = false;
  bool shortWeek = false;
  std::int32_t subtotal = 0;
  const bool rangeStartsWeek = result.DayCount >= 1 && result.Day(1).Weekday == WeekStartWeekday(result.Employee);
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (IsWeekStart(result, i)) {
      active = LoadLevels(result, i, levels);
      if (active) {
        tObDateRange rest;
        rest.From = day.Date;
        rest.To = result.To;
        // A week is short when no week-end weekday lies between its first day and the end of the
        // range. Its limits are not applied, and its minutes stay at level 1.
        shortWeek = !rest.ContainsWeekday(WeekEndWeekday(result.Employee));
        if (!shortWeek) {
          subtotal = 0;
          AdjustLimits(result, i, levels);
        }
      }
    }
    if (!active) continue;
    const tLohnart& first = *levels[1].record;
    std::int32_t a =
        GlobalOptions.Opt_15 ? SumOvertimeMinutes(day.Lines, result.WageTypes) : SumMinutes(day.Lines, first);
    if (lfz != nullptr) {
      a += SumMinutes(day.Lines, *lfz);
      // The durations are collected first because AddDurationLine changes the lines the loop is
      // walking. The amount was summed before the copies are added, so they do not count twice.
      std::vector<std::int32_t> copies;
      for (const tBewertungsEintrag& line : day.Lines) {
        if (line.WageType == kLA_LfzWochenUeb) copies.push_back(line.Range.DurationMin);
      }
      for (std::int32_t minutes : copies) AddDurationLine(day.Lines, i, day.Date, false, 0, minutes, 0, first);
    }
    if (a <= 0) continue;
    // Keeps the full amount for the subtotal, since a shrinks as minutes are handed to the levels.
    const std::int32_t dayAmount = a;
    if (levels[1].account != 0) SetAccount(day.Lines, levels[1].wageType, levels[1].account, 0);
    if (shortWeek) {
      MarkWageTypeNumber(day.Lines, levels[1].wageType);
      subtotal = 0;
      continue;
    }
    // Works from the highest level down, as the minutes beyond the highest limit are the last of
    // the day. Each level takes its part off the end, and a level without a record leaves its
    // minutes to the next lower one.
    for (std::int32_t n = 6; n >= 2; --n) {
      if (levels[n].record == nullptr || subtotal + a <= levels[n].limit) continue;
      // Capped at the day's remaining minutes for when earlier days already passed the limit:
      // subtotal 2700, limit 2520 and a = 60 give 60, not 240.
      const std::int32_t j = std::min(subtotal + a - levels[n].limit, a);
      tObTime at;
      if (TimeAtWageType(day.Lines, a - j, levels[1].wageType, at)) {
        Relabel(day.Lines, SecondsWindow(at.GetSeconds(), kEndOfLines), first, 1.0, 0, levels[n].account,
                *levels[n].record);
      }
      a -= j;
    }
    // Leaves in a only what still fits under the level-1 limit. It turns negative once earlier
    // days have used the limit up, and then nothing is moved to normal hours.
    if (subtotal + a > levels[1].limit) a -= subtotal + a - levels[1].limit;
    if (a > 0) {
      // The minutes within the limit are normal hours: to the offset wage
      // type, or away when there is none (or it has no row).
      const tLohnart* offset = RunWageType(result, first.VerrLA);
      tObTime at;
      if (TimeAtWageType(day.Lines, a, levels[1].wageType, at)) {
        const tObTimeRange window = SecondsWindow(0, at.GetSeconds());
        if (offset != nullptr) {
          Relabel(day.Lines, window, first, 1.0, 0, levels[1].account, *offset);
        } else {
          CutOut(day.Lines, window, first);
        }
      }
    }
    subtotal += dayAmount;
    // Days with index 0 or below come before day 1. When day 1 opens a week of its own, they are
    // not marked.
    if (i > 0 || !rangeStartsWeek) {
      for (std::int32_t n = 1; n <= 6; ++n) {
        if (levels[n].record != nullptr) MarkWageType(day.Lines, levels[n].wageType);
      }
    }
  }
}

void WeeklyAttendanceTarget(tErgebnis_PZE_Vorstufe& result) {
  bool active = false;
  std::int32_t target = 0;
  std::int32_t account = 0;
  std::int32_t attendance = 0;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (IsWeekStart(result, i)) {
      attendance = 0;
      if (day.RuleKind == kRuleWeekRule) {
        if (RuleReady(result.LoadWeekRuleOfDay(i)) && result.CurWeekRule.WeekBased) {
          active = true;
          target = result.CurWeekRule.Arbeitsstunden;
          account = result.CurWeekRule.WeekBasedKto;
        }
      } else {
        active = false;
      }
    }
    attendance += day.NetTime;
    if (!active || !IsWeekEnd(result, i)) continue;
    const std::int32_t c = attendance - target;
    if (c != 0) {
      // Replaces the day's balance, whereas PeriodTargets adds to it; run after PeriodTargets,
      // this would discard that share on the same day.
      day.Balance = c;
      AccountLine(result, day, account, c);
    }
    // Weeks are counted in blocks of seven days from FirstIndex: offsets 0 to 6 give week 1,
    // offsets 7 to 13 week 2.
    const std::int32_t week = (i - result.FirstIndex) / 7 + 1;
    if (week < kWeekCount) result.Week(week).Target = target;
  }
}

// Compares the week's summed targets, not its attendance, with SollDiffWert and books the
// difference on the week-end day.
void PeriodTargets(tErgebnis_PZE_Vorstufe& result) {
  bool active = false;
  std::int32_t baseValue = 0;
  std::int32_t value = 0;
  std::int32_t account = 0;
  std::int32_t sum = 0;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (IsWeekStart(result, i)) {
      std::int32_t v = 0;
      std::int32_t k = 0;
      bool known = true;
      if (day.RuleKind == kRuleShiftPlan) {
        if (RuleReady(result.LoadShiftPlanOfDay(i))) {
          v = result.CurShiftPlan.SollDiffWert;
          k = result.CurShiftPlan.SollDiffKto;
        }
      } else if (day.RuleKind == kRuleWeekRule) {
        if (RuleReady(result.LoadWeekRuleOfDay(i))) {
          v = result.CurWeekRule.SollDiffWert;
          k = result.CurWeekRule.SollDiffKto;
        }
      } else if (day.RuleKind == kRuleDeployment) {
        if (RuleReady(result.LoadWeekRuleNumber(day.DeployWeekRule))) {
          v = result.CurWeekRule.SollDiffWert;
          k = result.CurWeekRule.SollDiffKto;
        }
      } else {
        known = false;
        active = false;
      }
      // A rule without a valid account leaves the earlier value and account in force; only a day
      // of another rule kind switches the comparison off.
      if (known && tErgebnis_PZE_Vorstufe::IsValidAccount(k)) {
        active = true;
        baseValue = v;
        account = k;
      }
      // Starts again from the rule's value, because deployment days with calendar minutes change
      // value during the week.
      value = baseValue;
      sum = 0;
    }
    if (!active) continue;
    if (day.RuleKind == kRuleShiftPlan || day.RuleKind == kRuleWeekRule) {
      sum += day.ProfileTarget;
    } else if (day.RuleKind == kRuleDeployment) {
      const std::int32_t m = day.CalendarMinutes;
      if (day.CalendarKind == 0 || day.CalendarKind == 7) {
        sum += day.BaseTarget;
      } else if (m > 0 && (!day.CalendarMinutesOnlyBelow || m < day.BaseTarget)) {
        sum += std::min(m, day.Target);
        // Moves the comparison value along with the reduced target: with BaseTarget and Target 480
        // and m = 240, the sum gains 240 and value drops by 240, so the day causes no difference.
        value = std::max(0, value + m - day.BaseTarget);
      } else {
        sum += day.Target;
      }
    }
    if (!IsWeekEnd(result, i)) continue;
    const std::int32_t c = sum - value;
    day.Balance += c;
    AccountLine(result, day, account, c);
    sum = 0;
  }
}

// Overwrites the target, overtime and undertime totals and the last day's balance, even when
// attendance matches exactly. Undertime stays negative: attendance 9000 against 9600 gives -600
// and a line of 600. A valid account takes precedence over the wage type.
void FixedTarget(tErgebnis_PZE_Vorstufe& result) {
  const tMitarbeiter& m = result.Employee;
  if (!m.FixSoll || m.FixSollwert < 0 || result.DayCount < 1) return;
  result.TargetTotal = m.FixSollwert;
  std::int32_t c = result.AttendanceTotal - m.FixSollwert;
  result.OvertimeTotal = c >= 0 ? c : 0;
  result.UndertimeTotal = c < 0 ? c : 0;
  tErgebnis_Tag& last = result.Day(result.DayCount);
  last.Balance = c;
  // From here on c is not 0, so the test c < 1 below means undertime.
  if (result.AttendanceTotal == m.FixSollwert) return;
  if (c < 1) {
    if (tErgebnis_PZE_Vorstufe::IsValidAccount(m.FixSollUKto)) {
      AccountLine(result, last, m.FixSollUKto, c, true);
    } else if (const tLohnart* wt = RunWageType(result, m.FixSollULA)) {
      AddOffDayLine(last.Lines, last.Index, last.Date, 0, -c, 0, *wt);
    }
    return;
  }
  if (tErgebnis_PZE_Vorstufe::IsValidAccount(m.FixSollOKto)) {
    AccountLine(result, last, m.FixSollOKto, c, true);
    return;
  }
  const tLohnart* ola = RunWageType(result, m.FixSollOLA);
  if (ola == nullptr) return;
  // Overtime lines worth more than the fixed-target wage type were paid
  // already from the day the fixed target was reached.
  std::int32_t cumulative = 0;
  std::int32_t counted = 0;
  bool reached = false;
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    cumulative += day.NetTime;
    // The whole day on which the target is reached counts, including overtime lines from before
    // that moment.
    if (!reached && cumulative >= m.FixSollwert) reached = true;
    if (!reached) continue;
    for (const tBewertungsEintrag& line : day.Lines) {
      if (line.WageType.empty()) continue;
      const tLohnart* wt = RunWageType(result, line.WageType);
      if (wt != nullptr && wt->Ueberstunden && wt->Wert > ola->Wert) counted += line.Range.DurationMin;
    }
  }
  // With 300 minutes over the target and 120 already counted, 180 remain for the line; the account
  // branch above books the full difference instead.
  c = std::max(0, c - counted);
  if (c > 0) AddOffDayLine(last.Lines, last.Index, last.Date, 0, c, 0, *ola);
}

// A profile total above MonDiff is a credit, one below it a debit: 10000 against 9600 books +400.
// A MonDiff of 0 switches the comparison off.
void MonthlyDifference(tErgebnis_PZE_Vorstufe& result) {
  const tMitarbeiter& m = result.Employee;
  if (m.MonDiff == 0 || !tErgebnis_PZE_Vorstufe::IsValidAccount(m.MonDiffKto) || result.DayCount < 1) return;
  std::int32_t a = result.ProfileTargetTotal;
  if (a == m.MonDiff) return;
  a -= m.MonDiff;
  AccountLine(result, result.Day(result.DayCount), m.MonDiffKto, a);
}

}  // namespace kalvex
