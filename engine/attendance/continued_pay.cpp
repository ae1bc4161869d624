/*
 * Works out how many minutes each day is worth and which continued-pay lines it gets. The first
 * pass sums the attendance lines into NetTime, fills up short pairs, and then credits sickness,
 * holiday or absence in that order of precedence, leaving SickPay, HolidayPay and VacationPay on
 * the slot. The second pass reads these three values and writes the wage-type lines, so it has to
 * run after the first. Both load the day's rules into the result's current-rule members, which the
 * helpers then read. The run totals take in counted days only, while the slots are filled for
 * every day in the range.
 */
#include "engine/attendance/continued_pay.h"

#include <algorithm>
#include <string>

#include "model/settings/global_options.h"
#include "engine/attendance/booking_sections.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/step_support.h"
#include "model/lookups/lohnart_io.h"
#include "model/master/stamm_tables.h"

namespace kalvex {

namespace {

// The first set value of the chain employee (when useEmployee), day rule,
// week rule of a week-rule day.
bool FirstSet(std::int32_t& value, bool useEmployee, std::int32_t employee, std::int32_t dayRule,
              std::int32_t weekRule) {
  // Zero or less means not set. With employee 0, day rule 0 and week rule 480 the value becomes
  // 480; if nothing is set, it stays as the caller initialised it.
  if (useEmployee && employee > 0) {
    value = employee;
  } else if (dayRule > 0) {
    value = dayRule;
  } else if (weekRule > 0) {
    value = weekRule;
  } else {
    return false;
  }
  return true;
}

// Negative minutes do get a line; only zero is skipped. Day-based wage types use the same path,
// with 60 minutes standing for one day.
void AddLfzLine(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, std::string_view nummer, std::int32_t minutes,
                std::int32_t account = 0) {
  if (minutes == 0) return;
  if (const tLohnart* wt = RunWageType(result, nummer)) {
    AddDurationLine(day.Lines, day.Index, day.Date, false, 0, minutes, account, *wt);
  }
}

// The minimum snippet: a come-go pair shorter than MindSnip is filled up.
void MinimumSnippet(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day) {
  const std::int32_t minimum = result.Employee.MindSnip;
  if (minimum <= 0 || CountComeGoPairs(day.Sections) == 0) return;
  bool open = false;
  std::int32_t pairStart = 0;
  const TZeitAbschnitt* previous = nullptr;
  for (const TZeitAbschnitt& section : day.Sections) {
    if (section.Start.IsSet && section.Start.Kind == 'K') {
      open = true;
      // A pair may run over several sections, so its length is taken from the first come to the
      // go, including whatever lies between.
      pairStart = ElementMinutes(section.Start);
    }
    if (open && section.End.IsSet && section.End.Kind == 'G') {
      open = false;
      const std::int32_t length = ElementMinutes(section.End) - pairStart;
      // previous is the section just before the one with the go. For a pair within one section it
      // must be missing, open-ended or closed by a go, so a section that continues another is not
      // filled up.
      const bool standsAlone = previous == nullptr || !previous->End.IsSet || previous->End.Kind == 'G';
      if (length < minimum && standsAlone) {
        const std::int32_t diff = minimum - length;
        day.MinSnipAdded = true;
        const std::int32_t account = result.Employee.MindSnipKto;
        // Without a valid account the missing minutes become attendance: with a minimum of 120, a
        // pair of 75 adds 45 to NetTime and a 45-minute line after the day's latest attendance.
        // With an account they go there as a plus line and NetTime stays.
        if (!tErgebnis_PZE_Vorstufe::IsValidAccount(account)) {
          day.NetTime += diff;
          tObTimeRange latest;
          const tLohnart* wt = RunWageType(result, kLA_Anwesenheit);
          if (wt != nullptr && LatestEnd(day.Lines, *wt, latest)) {
            tObTimeRange range;
            range.Start = latest.End;
            range.End.SetSeconds(latest.End.GetSeconds() + diff * 60);
            AddLine(day.Lines, day.Index, day.Date, range, 0, *wt);
          }
        } else {
          AddLfzLine(result, day, kPlusLA[account], diff, account);
        }
      }
    }
    // Has to come last, because the test above needs the section before the current one.
    previous = &section;
  }
}

// Both fields move together, so CreditedMinutes tells how much of NetTime was not worked.
// AbsenceCredit reverses a holiday credit by lowering both.
void Credit(tErgebnis_Tag& day, std::int32_t minutes) {
  day.NetTime += minutes;
  day.CreditedMinutes += minutes;
}

void SickCredit(tErgebnis_PZE_Vorstufe& result, std::int32_t i, bool weekRuleDay) {
  tErgebnis_Tag& day = result.Day(i);
  std::optional<tFehlgrund> read;
  const tFehlgrund* reason = FindReason(day.ReasonNumber2, read);
  if (reason == nullptr) return;
  std::int32_t e = 0;
  // The current week rule belongs to this day only if the caller has loaded it, which weekRuleDay
  // confirms; otherwise 0 counts as not set.
  const std::int32_t weekValue = weekRuleDay ? result.CurWeekRule.LfzKrStd : 0;
  if (FirstSet(e, reason->UseMitLfz, result.Employee.LfzKrank, result.CurDayRule().LfzKrStd, weekValue)) {
    if (day.ProfileTarget < 1 && GlobalOptions.Opt_40) {
      e = 0;
    } else if (GlobalOptions.Opt_20) {
      e += day.ProfileTarget;
    }
  } else {
    e = day.RuleKind == kRuleDeployment && GlobalOptions.Opt_48 ? day.BaseTarget : day.ProfileTarget;
  }
  // The unpaid minutes are kept in UnpaidTotal before the value is cleared, so SickPay and the
  // credit below both become 0.
  if (!reason->Lfz) {
    if (result.IsCountedDay(i)) result.UnpaidTotal += e;
    e = 0;
  }
  day.SickPay = e;
  if (result.IsCountedDay(i)) result.SickPayTotal += e;
  if (reason->CntWoUeb) AddLfzLine(result, day, kLA_LfzWochenUeb, e);
  // SickPay keeps the full value, but the credit only fills up what was not worked: 480 with a
  // NetTime of 180 credits 300. Opt_35 credits all 480 on top.
  if (!GlobalOptions.Opt_35) e = std::max(0, e - day.NetTime);
  if (GlobalOptions.Opt_02 || (reason->AbwBew && reason->IstBew)) Credit(day, e);
}

// Answers true when the holiday decides the day (no absence credit).
bool HolidayCredit(tErgebnis_PZE_Vorstufe& result, std::int32_t i, bool weekRuleDay) {
  tErgebnis_Tag& day = result.Day(i);
  std::int32_t e = 0;
  const std::int32_t weekValue = weekRuleDay ? result.CurWeekRule.LfzFeStd : 0;
  if (FirstSet(e, true, result.Employee.LfzFeier, result.CurDayRule().LfzFeStd, weekValue)) {
    if (day.ProfileTarget > 0 || GlobalOptions.Opt_86) {
      if (GlobalOptions.Opt_20) e += day.ProfileTarget;
    } else {
      // On a day without target the configured value survives only for a week-based day from
      // Monday to Friday, or Saturday under Opt_09.
      const bool weekday = (day.Weekday >= 1 && day.Weekday <= 5) || (day.Weekday == 6 && GlobalOptions.Opt_09);
      if (!(IsWeekBasedDay(result, i) && weekday)) e = 0;
    }
  } else if (day.RuleKind == kRuleShiftPlan || day.RuleKind == kRuleWeekRule) {
    e = day.ProfileTarget;
  } else if (day.RuleKind == kRuleDeployment) {
    e = day.BaseTarget;
  }
  bool decides = true;
  const std::int32_t kind = day.CalendarKind;
  // An absence displaces a kind 8 entry unless the entry forbids it; returning false lets
  // AbsenceCredit run.
  if (day.ReasonNumber > 0 && kind == 8 && !day.CalendarNoOverride) {
    e = 0;
    decides = false;
  } else if (kind == 0 && day.WorksOnHolidays && day.WorksOnHolidaysUpToLevel >= day.HolidayLevel) {
    e = 0;
    decides = false;
  } else if ((kind == 3 || kind == 7) && day.CalendarHalfDay && day.HolidayAbsence) {
    // Integer halving of 465 takes off 232 and leaves 233 as holiday pay.
    e -= e / 2;  // the odd minute stays with the holiday
    decides = false;
  }
  if (day.ReasonNumber > 0) {
    std::optional<tFehlgrund> read;
    const tFehlgrund* reason = FindReason(day.ReasonNumber, read);
    if (reason != nullptr && !reason->Lfz) e = 0;
  }
  // Kind 8 produces no holiday pay, yet without an absence it still decides the day.
  if (kind != 8) {
    day.HolidayPay = e;
    if (result.IsCountedDay(i)) result.HolidayPayTotal += e;
    if (GlobalOptions.Opt_03) Credit(day, e);
  }
  return decides;
}

void AbsenceCredit(tErgebnis_PZE_Vorstufe& result, std::int32_t i, bool weekRuleDay) {
  tErgebnis_Tag& day = result.Day(i);
  std::optional<tFehlgrund> read;
  const tFehlgrund* reason = FindReason(day.ReasonNumber, read);
  if (reason == nullptr) return;
  std::int32_t f = 0;
  const std::int32_t weekValue = weekRuleDay ? result.CurWeekRule.LfzUrlStd : 0;
  if (FirstSet(f, reason->UseMitLfz, result.Employee.LfzUrl, result.CurDayRule().LfzUrlStd, weekValue)) {
    // Unlike the sickness credit, Opt_86 lets the configured value stand on a day without target.
    if (day.ProfileTarget <= 0 && GlobalOptions.Opt_40 && !GlobalOptions.Opt_86) {
      f = 0;
    } else if (GlobalOptions.Opt_20) {
      f += day.ProfileTarget;
    }
  } else {
    f = day.ProfileTarget;
  }
  if (f != 0 && day.HalfDay) {
    f /= 2;
    // A combined day is excluded because DayAbsences has already turned its two halves into a
    // whole day.
    if (GlobalOptions.Opt_11 && GlobalOptions.Opt_01 && day.GrossMinutes > 0 && !day.CombinedHalfDays) {
      // The half day is simulated as attendance after the day's last one.
      const tLohnart* attendance = RunWageType(result, kLA_Anwesenheit);
      const tLohnart* simulated = RunWageType(result, kLA_SimHalbFehl);
      tObTimeRange latest;
      // Both wage types and an existing attendance line are needed, so the two lines are written
      // together or not at all. NetTime was summed before this point and does not pick up the new
      // attendance line here.
      if (attendance != nullptr && simulated != nullptr && LatestEnd(day.Lines, *attendance, latest)) {
        tObTimeRange range;
        range.Start = latest.End;
        range.End.SetSeconds(latest.End.GetSeconds() + f * 60);
        AddLine(day.Lines, i, day.Date, range, 0, *attendance);
        AddLine(day.Lines, i, day.Date, range, 0, *simulated);
      }
    }
  } else if (day.CalendarKind == 3 || day.CalendarKind == 7) {
    // HolidayCredit has already booked the half holiday, but a whole-day absence covers that half
    // too. Total, NetTime and CreditedMinutes are reversed under the same conditions they were
    // raised, then kind -1 keeps ContinuedPayWageTypes from writing holiday lines.
    if (result.IsCountedDay(i)) result.HolidayPayTotal -= day.HolidayPay;
    if (GlobalOptions.Opt_03) {
      day.NetTime -= day.HolidayPay;
      day.CreditedMinutes -= day.HolidayPay;
    }
    day.HolidayPay = 0;
    day.CalendarKind = -1;
  }
  if (!reason->Lfz) {
    if (result.IsCountedDay(i)) result.UnpaidTotal += f;
    f = 0;
  }
  // Holds the pay of any absence reason, not just vacation.
  day.VacationPay = f;
  if (result.IsCountedDay(i)) result.VacationPayTotal += f;
  if (reason->CntWoUeb) AddLfzLine(result, day, kLA_LfzWochenUeb, f);
  // If AbwBew is set, the reason's own IstBew decides and Opt_01 has no say; if it is not set,
  // Opt_01 decides. An unpaid reason credits nothing either way.
  if (reason->Lfz && (GlobalOptions.Opt_01 || (reason->AbwBew && reason->IstBew)) && !(reason->AbwBew && !reason->IstBew)) {
    Credit(day, f);
  }
  // Taken from the target instead of f, so account and balance are charged even when the reason is
  // unpaid and f is 0. A half day with a target of 485 charges 242.
  const std::int32_t share = day.HalfDay ? day.ProfileTarget / 2 : day.ProfileTarget;
  if (reason->AbzKonten) {
    const std::int32_t account = GetZeitkontoNummerByRecNo(reason->Zeitkonto);
    if (tErgebnis_PZE_Vorstufe::IsValidAccount(account)) {
      AddLfzLine(result, day, kMinusLA[account], share, account);
      result.AbsenceToAccount[account] += share;
    }
  }
  if (reason->FehlSoll) day.Balance -= share;
}

bool CreditsApply(tErgebnis_PZE_Vorstufe& result, std::int32_t i) {
  const tErgebnis_Tag& day = result.Day(i);
  // Without Opt_40 every day qualifies. With it, a day without target needs one of the other
  // grounds: a week-based working day, a deployment day with a calendar entry, or the weekday
  // table.
  return day.ProfileTarget != 0 || !GlobalOptions.Opt_40 || IsWeekBasedWorkingDay(result, i) ||
         (day.RuleKind == kRuleDeployment && day.CalendarKind != -1) || WeekdayTableAllows(result, day.Weekday);
}

// The wage type of continued pay: the day rule's, else the week rule's or
// the shift plan's of the day, else the reason's own.
std::string PayWageType(tErgebnis_PZE_Vorstufe& result, std::int32_t i, std::string base, const std::string& dayRule,
                        std::string (*ofWeek)(const tWochenregeln&), std::string (*ofPlan)(const TSchichtPlan&)) {
  // ofWeek and ofPlan are plain function pointers, so the lambdas passed in must not capture
  // anything. The rule is loaded before it is read, and an empty wage type in it falls through to
  // the base.
  if (!dayRule.empty()) return dayRule;
  const tErgebnis_Tag& day = result.Day(i);
  if (day.RuleKind == kRuleWeekRule && RuleReady(result.LoadWeekRuleOfDay(i)) && !ofWeek(result.CurWeekRule).empty()) {
    return ofWeek(result.CurWeekRule);
  }
  if (day.RuleKind == kRuleShiftPlan && RuleReady(result.LoadShiftPlanOfDay(i)) &&
      !ofPlan(result.CurShiftPlan).empty()) {
    return ofPlan(result.CurShiftPlan);
  }
  return base;
}

}  // namespace

void AttendanceAndCredits(tErgebnis_PZE_Vorstufe& result) {
  StepWageType attendance(kLA_Anwesenheit);
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    // The credit helpers read CurDayRule, so the day's rule has to be loaded before them.
    result.LoadDayRule(i);
    if (const tLohnart* wt = attendance.Get(result)) {
      // Overwrites NetTime, so it has to precede the snippet and the credits, which add to it. A
      // negative sum counts as 0.
      day.NetTime = std::max(0, SumMinutes(day.Lines, *wt));
    }
    MinimumSnippet(result, day);
    if (CreditsApply(result, i)) {
      const bool weekRuleDay = day.RuleKind == kRuleWeekRule && RuleReady(result.LoadWeekRuleOfDay(i));
      // Reason 0 is a valid sickness, hence >= 0. Sickness excludes the other two credits; an
      // absence gets its turn only without a calendar kind or when HolidayCredit returns false.
      if (day.ReasonNumber2 >= 0) {
        SickCredit(result, i, weekRuleDay);
      } else if (day.CalendarKind == -1 || !HolidayCredit(result, i, weekRuleDay)) {
        if (day.ReasonNumber > 0) AbsenceCredit(result, i, weekRuleDay);
      }
    }
    // Comes after the credits, so the total contains credited minutes as well as worked ones.
    if (result.IsCountedDay(i)) result.AttendanceTotal += day.NetTime;
  }
}

void ContinuedPayWageTypes(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    const bool paid = day.SickPay != 0 || day.HolidayPay != 0 || day.VacationPay != 0;
    // Under Opt_86 a day without target still gets its lines if the first pass left any pay on it.
    if (!(day.ProfileTarget > 0 || (day.RuleKind == kRuleDeployment && day.BasePlannedMinutes > 0) ||
          (GlobalOptions.Opt_86 && paid))) {
      continue;
    }
    // If the rule cannot be loaded, the names stay empty and PayWageType moves on to the week
    // rule, the shift plan or the base.
    const bool ruleReady = RuleReady(result.LoadDayRule(i));
    const std::string dayKr = ruleReady ? result.CurDayRule().LfzKrLA : std::string();
    const std::string dayFe = ruleReady ? result.CurDayRule().LfzFeLA : std::string();
    const std::string dayUrl = ruleReady ? result.CurDayRule().LfzUrlLA : std::string();
    if (day.ReasonNumber2 >= 0) {
      std::optional<tFehlgrund> read;
      const tFehlgrund* reason = FindReason(day.ReasonNumber2, read);
      if (reason == nullptr || !reason->Lfz) continue;
      if (reason->InStunden) {
        const std::string wt = PayWageType(
            result, i, GetLohnartNummerByRecNo(reason->StundenLA), dayKr,
            [](const tWochenregeln& w) { return w.LfzKrLA; }, [](const TSchichtPlan& p) { return p.lfzKrLA; });
        AddLfzLine(result, day, wt, day.SickPay);
      }
      if (reason->InTagen) AddLfzLine(result, day, GetLohnartNummerByRecNo(reason->TageLA), 60);
      continue;
    }
    // A holiday on which AbsenceCredit left vacation pay skips this block and is paid under its
    // absence reason below.
    if (day.CalendarKind == 0 && day.VacationPay == 0) {
      const std::string wt = PayWageType(
          result, i, GetLohnartNummerByRecNo(GetFeiertagsstufeLfzLAStd(day.HolidayLevel)), dayFe,
          [](const tWochenregeln& w) { return w.LfzFeLA; }, [](const TSchichtPlan& p) { return p.lfzFeLA; });
      std::int32_t credit = day.HolidayPay;
      // On a deployment day only the part above NetTime gets a line: 480 of holiday pay with a
      // NetTime of 180 gives 300.
      if (day.RuleKind == kRuleDeployment) credit = std::max(0, credit - day.NetTime);
      AddLfzLine(result, day, wt, credit);
      AddLfzLine(result, day, GetLohnartNummerByRecNo(GetFeiertagsstufeLfzLATg(day.HolidayLevel)), 60);
      continue;
    }
    if ((day.CalendarKind == 3 || day.CalendarKind == 7) && day.HolidayLevel > 0) {
      AddLfzLine(result, day, GetLohnartNummerByRecNo(GetFeiertagsstufeLfzLAStd(day.HolidayLevel)), day.HolidayPay);
      AddLfzLine(result, day, GetLohnartNummerByRecNo(GetFeiertagsstufeLfzLATg(day.HolidayLevel)), 60);
      // A half holiday goes on to the absence block, so the other half of the day gets its own
      // lines.
      if (!day.CalendarHalfDay) continue;
    }
    if (day.ReasonNumber > 0) {
      std::optional<tFehlgrund> read;
      const tFehlgrund* reason = FindReason(day.ReasonNumber, read);
      if (reason == nullptr || !reason->Lfz) continue;
      if (reason->InStunden) {
        std::string wt = GetLohnartNummerByRecNo(reason->StundenLA);
        // Only reasons of art 0 can take their wage type from the rules; the others use the one
        // stored with the reason.
        if (reason->Art == 0) {
          wt = PayWageType(
              result, i, wt, dayUrl, [](const tWochenregeln& w) { return w.LfzUrlLA; },
              [](const TSchichtPlan& p) { return p.lfzUrlLA; });
        }
        AddLfzLine(result, day, wt, day.VacationPay);
      }
      // A half day counts 30, half of the 60 that stand for a whole day.
      if (reason->InTagen) AddLfzLine(result, day, GetLohnartNummerByRecNo(reason->TageLA), day.HalfDay ? 30 : 60);
    }
  }
}

}  // namespace kalvex
