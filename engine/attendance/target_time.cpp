/*
 * Works out how many minutes each day owes and then which days count as working days. TargetTime
 * takes raw minutes from SectionTarget, lowers them by breaks and automatic credits, and passes
 * the rest to the sick, holiday or absence helper. Sickness shuts out the other two, while a
 * holiday result that is not final goes on to the absence helper. The helpers share state through
 * flags on the day, such as TargetHalved and TargetReduced. CountWorkingDays reads ProfileTarget
 * and CalendarKind as TargetTime left them, so it has to run afterwards.
 */
#include "engine/attendance/target_time.h"

#include <algorithm>

#include "model/settings/global_options.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "engine/attendance/step_support.h"

namespace kalvex {

namespace {

// An end before the start lies on the next day: 22:00 to 06:00 gives 360 + 1440 - 1320 = 480.
// Equal times give 0.
std::int32_t WindowMinutes(const tObTimeRange& range) {
  std::int32_t end = range.End.GetMinutes();
  if (range.End.GetSeconds() < range.Start.GetSeconds()) end += 1440;
  return end - range.Start.GetMinutes();
}

// An exclusive section discards what was summed before it, but later sections still add on: 240,
// exclusive 480, then 60 gives 540.
void Accumulate(std::int32_t& sum, std::int32_t minutes, bool exclusive) { sum = exclusive ? minutes : sum + minutes; }

// The holiday part of the target: the day's holiday kinds reduce it.
// Answers true when the target is final (the absence rule is left out).
bool HolidayTarget(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, std::int32_t& target) {
  const std::int32_t kind = day.CalendarKind;
  const bool ownHours = kind == 8 && day.CalendarMinutes > 0 && day.ReasonNumber <= 0;
  if (kind == 7) {
    if (!day.CalendarHalfDay) {
      target = 0;
      return true;
    }
    target /= 2;
    // Keeps AbsenceTarget from halving the same day again: 480 stays at 240 and does not drop to
    // 120.
    day.TargetHalved = true;
    return false;
  }
  if (ownHours) {
    // With CalendarMinutesOnlyBelow the calendar can only lower the target: 300 calendar minutes
    // leave a target of 240 alone, but replace it without the flag.
    if (day.CalendarMinutes < target || !day.CalendarMinutesOnlyBelow) target = day.CalendarMinutes;
    return true;
  }
  std::int32_t l = LfzMinutes(result.Employee.LfzFeier, target);
  if (day.ReasonNumber > 0) {
    std::optional<tFehlgrund> read;
    const tFehlgrund* reason = FindReason(day.ReasonNumber, read);
    if (reason != nullptr) {
      if (!reason->Lfz) l = 0;
      day.NoCollectiveAttendance = reason->NoKollAnw;
    }
  }
  if (day.CalendarHalfDay && !day.HolidayAbsence && !day.TargetHalved) l /= 2;
  target = kind != 0 || GlobalOptions.Opt_03 ? l : 0;
  bool tookArbFeier = false;
  // Gives back the minutes that kind 0 just lost without Opt_03, for someone who works on holidays
  // of this level. TargetReduced later lets TargetTime move them to the holiday wage type.
  if (kind == 0 && target == 0 && l > 0 && day.WorksOnHolidays && day.WorksOnHolidaysUpToLevel >= day.HolidayLevel) {
    target = l;
    day.TargetReduced = true;
    tookArbFeier = true;
  }
  if (kind == 8 && day.ReasonNumber > 0 && !day.CalendarNoOverride) {
    // Only the stored kind changes; the local copy stays 8, so the result below is false and the
    // absence rule still runs.
    day.CalendarKind = -1;
    target = l;
    day.TargetReduced = true;
  }
  return kind == 0 && !day.CalendarHalfDay && !tookArbFeier;
}

void SickTarget(tErgebnis_Tag& day, std::int32_t& target, const tMitarbeiter& employee) {
  std::optional<tFehlgrund> read;
  const tFehlgrund* reason = FindReason(day.ReasonNumber2, read);
  if (reason == nullptr) return;
  day.NoCollectiveAttendance = reason->NoKollAnw;
  // TargetTime fills BaseTarget for planned deployment days before it calls this.
  const std::int32_t base = day.RuleKind == kRuleDeployment && GlobalOptions.Opt_48 ? day.BaseTarget : target;
  const std::int32_t e = LfzMinutes(employee.LfzKrank, base);
  // Opt_02 stands in for the two reason flags only; without Lfz the target is 0 either way.
  const bool paid = (GlobalOptions.Opt_02 || (reason->AbwBew && reason->SollBew)) && reason->Lfz;
  target = paid ? e : 0;
}

void AbsenceTarget(tErgebnis_Tag& day, std::int32_t& target, const tMitarbeiter& employee) {
  std::optional<tFehlgrund> read;
  const tFehlgrund* reason = FindReason(day.ReasonNumber, read);
  if (reason == nullptr) return;
  day.NoCollectiveAttendance = reason->NoKollAnw;
  const std::int32_t g =
      LfzMinutes(employee.LfzUrl, day.HalfDay && !day.TargetHalved ? target / 2 : target);
  // With Opt_01 off, only a reason with both flags keeps the target; with it on, only AbwBew
  // without SollBew reduces it.
  const bool reduce =
      (!GlobalOptions.Opt_01 && !(reason->AbwBew && reason->SollBew)) || (reason->AbwBew && !reason->SollBew);
  if (reduce) {
    if (day.HalfDay) {
      if (!day.TargetHalved) {
        target /= 2;
        day.TargetHalved = true;
      }
    } else {
      target = 0;
    }
  } else if (!day.HalfDay) {
    target = reason->Lfz ? g : 0;
  }
}

}  // namespace

std::int32_t SectionTarget(const tTagesregeln& rule, tObTime& start) {
  std::int32_t sum = 0;
  start.Clear();
  for (std::int32_t n = 1; n <= 10; ++n) {
    const tTagesregeln_Abschnitt& section = rule.Abschnitte[n];
    if (section.Kind.IsUndefined()) continue;
    const bool exclusive = section.Kind.IsExclusive();
    // A fixed length wins over the section's times and leaves the start cleared, even in section
    // 1.
    if (section.Laenge.GetSeconds() >= 1) {
      Accumulate(sum, section.Laenge.GetMinutes(), exclusive);
    } else if (section.Kind.IsUhrzeit()) {
      Accumulate(sum, WindowMinutes(section.Range), exclusive);
      if (n == 1) start = section.Range.Start;
    } else {
      // Here the range's start holds a duration, not a time of day.
      Accumulate(sum, section.Range.Start.GetMinutes(), exclusive);
      if (n == 1) start = section.Kern.Start.Is24() ? section.Rahmen.Start : section.Kern.Start;
    }
  }
  return sum;
}

void TargetTime(tErgebnis_PZE_Vorstufe& result) {
  StepWageType targetType(kLA_Sollzeit), holidayType(kLA_SollFeiertag);
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    day.Target = 0;
    day.ProfileTarget = 0;
    std::int32_t target = 0;
    tObTime start;
    if (RuleReady(result.LoadDayRule(i)) && !IsWeekBasedDay(result, i)) {
      target = SectionTarget(result.CurDayRule(), start);
      if (target != 0) target = std::max(0, target - day.PlannedBreaks);
      if (day.RuleKind == kRuleDeployment && day.DeployPlanned) {
        tObTime baseStart;
        day.BaseTarget = 0;
        if (result.LoadCurDayRule(day.DeployBaseRule)) {
          day.BaseTarget = std::max(0, SectionTarget(result.CurDayRule(), baseStart) - day.BasePlannedBreaks);
        }
        // CurDayRule may now hold the base rule, so it must not pass for the day's own.
        result.SetCurDayRuleNumber(-1);
      }
      // Without Opt_65 an automatic credit lowers what the day owes, as its
      // posting takes the same minutes out of the net time onto the account.
      // A debit leaves the target alone: its posting ("automatische
      // Kontenbelastung") takes it from its own account, and a higher
      // target would take it a second time from the day's balance; on a
      // day the posting leaves alone (no attendance, an absence without
      // continued pay) it would cost the day with no line on the account.
      if (!GlobalOptions.Opt_65 && day.AutoAmount > 0) target = std::max(0, target - day.AutoAmount);
    }
    if (target != 0) {
      // Taken before the reductions, so a holiday or absence that brings the target to 0 can still
      // count as a working day.
      day.ProfileTarget = target;
      bool handled = false;
      // Zero counts as well, so holiday and absence are skipped even when SickTarget finds no
      // reason and changes nothing.
      if (day.ReasonNumber2 >= 0) {
        SickTarget(day, target, result.Employee);
        handled = true;
      } else if (day.CalendarKind != -1) {
        handled = HolidayTarget(result, day, target);
      }
      if (day.RollDay) {
        target = 0;
        handled = true;
      }
      if (!handled && day.ReasonNumber > 0) AbsenceTarget(day, target, result.Employee);
    }
    day.Target = target;
    if (target != 0) {
      if (const tLohnart* wt = targetType.Get(result)) {
        tObTimeRange range;
        range.Start = start;
        range.End.SetSeconds(start.GetSeconds() + target * 60);
        AddLine(day.Lines, i, day.Date, range, 0, *wt);
        if (day.TargetReduced && GlobalOptions.Opt_44) {
          if (const tLohnart* dropped = holidayType.Get(result)) {
            tObTimeRange window;
            window.Start = day.CalendarStart;
            window.End = day.CalendarEnd;
            // The target line must already be in the list, since it is what gets relabelled. The
            // minutes moved come off the target: 480 with 180 moved leaves 300.
            const std::int32_t moved = Relabel(day.Lines, window, *wt, 1.0, 100, 0, *dropped);
            day.Target = std::max(0, day.Target - moved);
          }
        }
      }
    }
    if (result.IsCountedDay(i)) {
      result.TargetTotal += day.Target;
      result.ProfileTargetTotal += day.ProfileTarget;
    }
  }
}

void CountWorkingDays(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    // Kinds 0 and 7 need WorksOnHolidays to count; the -1 set by HolidayTarget counts as owing
    // work.
    const bool owesWork = day.CalendarKind != 0 && day.CalendarKind != 7;
    if (day.ProfileTarget > 0 && (owesWork || day.WorksOnHolidays)) {
      day.WorkingDay = true;
      ++result.WorkingDayCount;
    }
  }
  result.StopRequested = true;
}

}  // namespace kalvex
