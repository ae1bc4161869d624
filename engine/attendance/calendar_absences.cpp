/*
 * Classifies each day slot of the run by setting marks and reason numbers on it, and hands results
 * from step to step through the slots. The calendar step leaves a CalendarKind, the absence step
 * turns kind 2 and half-day entries into reason numbers, the sickness step overwrites those, and
 * the rest-day step looks for slots still free. AbsenceFound is set before the check for planned
 * minutes, so the rest-day step sees an absence or sickness even where the day did not keep its
 * reason. Sickness numbers count from 0 upwards, absence numbers from 1, which is why the
 * comparisons differ.
 */
#include "engine/attendance/calendar_absences.h"

#include "model/settings/global_options.h"
#include "engine/attendance/step_support.h"
#include "model/bookings/abwesenheit_io.h"
#include "model/bookings/fehlgrund_io.h"
#include "model/roster/kalender_io.h"

namespace kalvex {

namespace {

// The -1 for a missing reason row matches the value DaySickness writes when it clears an art.
std::int32_t ReasonArt(std::int32_t nummer) {
  std::optional<tFehlgrund> read;
  const tFehlgrund* reason = FindReason(nummer, read);
  return reason != nullptr ? reason->Art : -1;
}

// Whether a day without planned minutes keeps its absence (sickness with
// forSickness): a week rule evaluated by the week on one of its working
// days, a deployment day, or the employee's weekday table.
bool KeptWithoutPlan(tErgebnis_PZE_Vorstufe& result, std::int32_t index, bool forSickness) {
  tErgebnis_Tag& day = result.Day(index);
  if (forSickness && GlobalOptions.Opt_10) return true;
  if (IsWeekBasedWorkingDay(result, index)) return true;
  // The two options work in opposite directions: on a deployment day Opt_50 keeps a sickness,
  // while Opt_49 drops an absence.
  if (day.RuleKind == kRuleDeployment && (forSickness ? GlobalOptions.Opt_50 : !GlobalOptions.Opt_49)) return true;
  return WeekdayTableAllows(result, day.Weekday);
}

// Sickness is tested with < 0 because reason 0 is a sickness, while an absence number of 0 is
// none. A day without planned minutes does not count as free, since a rest day has to replace
// planned work.
bool IsFreeDay(const tErgebnis_Tag& day) {
  return day.GrossMinutes == 0 && day.ReasonNumber <= 0 && day.ReasonNumber2 < 0 && day.CalendarKind == -1 &&
         day.PlannedMinutes > 0;
}

}  // namespace

void EarlyAbsenceNumbers(tErgebnis_PZE_Vorstufe& result) {
  if (!GlobalOptions.Opt_49 && !GlobalOptions.Opt_50) return;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    tAbwesenheit absence;
    std::int32_t recNo = 0;
    if (GlobalOptions.Opt_50) day.AbsenceReason2 = GetKrankheitByDate(result.Employee.RecNo, day.Date, absence, recNo);
    // Sickness goes first: a positive sickness number skips the absence lookup. Without Opt_50 the
    // test sees the value already in the slot.
    if (day.AbsenceReason2 <= 0 && GlobalOptions.Opt_49) {
      day.AbsenceReason = GetAbwesenheitByDate(result.Employee.RecNo, day.Date, absence, recNo);
    }
  }
}

void BusinessCalendar(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.CalendarID == 0) {
      day.DayError = kErrorNoCalendar;  // replaces an earlier code on purpose
      continue;
    }
    tBetrKalEntry entry;
    const std::int32_t kind = GetKalEntryByDate(day.CalendarID, day.Date, entry);
    // A negative kind means the calendar has no entry for the date, and the slot keeps its values.
    if (kind < 0) continue;
    day.CalendarKind = kind;
    if (kind < 2) day.HolidayLevel = entry.Stufe;
    if (GlobalOptions.Opt_44 && (!entry.VonZeit.IsZero() || !entry.BisZeit.IsZero())) {
      day.CalendarStart = entry.VonZeit;
      day.CalendarEnd = entry.BisZeit;
    }
    if (kind == 2 || kind == 3 || kind == 7 || kind == 8) {
      // The half-day flag comes before the fixed hours: an entry with both sets CalendarHalfDay
      // and leaves CalendarMinutes alone.
      if (entry.Halb) {
        day.CalendarHalfDay = true;
      } else if (entry.UseFestSoll && entry.FestSoll > 0) {
        day.CalendarMinutes = HoursToMinutes(entry.FestSoll);
        day.CalendarMinutesOnlyBelow = entry.FestSollNurGr;
      }
      day.CalendarPaidWhenWorked = entry.AuchAnw;
      day.CalendarNoOverride = entry.NoOverride;
      if (kind == 2) day.HolidayReason = GetFehlgrundNummerByRecNo(entry.FehlArt);
      if (kind == 3 || kind == 7) {
        day.HolidayLevel = entry.Stufe;
        // For kinds 3 and 7 the reason is stored only together with HolidayAbsence; DayAbsences
        // needs that mark before it treats such a day like kind 2.
        if (entry.RestFill) {
          day.HolidayAbsence = true;
          day.HolidayReason = GetFehlgrundNummerByRecNo(entry.FehlArt);
        }
      }
    }
    // Short-time work is no day type of its own: the kind goes back to -1, so later steps handle
    // the day as an ordinary one with the ShortTimeWork mark.
    if (kind == 6) {
      day.CalendarKind = -1;
      day.ShortTimeWork = true;
    }
  }
}

void WeekendMarks(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.Weekday == 0 || (day.Weekday == 6 && !GlobalOptions.Opt_09)) day.Weekend = true;
  }
}

void DayAbsences(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    tAbwesenheit absence;
    std::int32_t recNo = 0;
    const std::int32_t a = GetAbwesenheitByDate(result.Employee.RecNo, day.Date, absence, recNo);
    if (a > 0) day.AbsenceFound = true;
    // A kind 2 entry on a day without plan is dropped too, otherwise the credit step would take
    // the day for a holiday.
    if (day.PlannedMinutes == 0 && !KeptWithoutPlan(result, i, false)) {
      if (day.CalendarKind == 2) day.CalendarKind = -1;
      continue;
    }
    day.ReasonNumber = a;
    if (a > 0) {
      day.ReasonArt = ReasonArt(a);
      // The day share is compared as stored: exactly a half, or a whole day or more.
      if (absence.Tage == 0.5) {
        // Other shares, such as 0.25, set neither flag.
        day.HalfDay = true;
      } else if (absence.Tage >= 1) {
        day.FullDayAbsence = true;
      }
      tAbwesenheit second;
      const std::int32_t b = GetZweiteAbwesenheitByDate(result.Employee.RecNo, day.Date, second, recNo);
      if (b > 0) {
        // Two halves make one whole day: 0.5 and 0.5 clear HalfDay and set FullDayAbsence. Any
        // other pair, such as 1 and 0.5, is error 20, though the second number is stored either
        // way.
        if (day.HalfDay && second.Tage == 0.5) {
          day.HalfDay = false;
          day.CombinedHalfDays = true;
          day.FullDayAbsence = true;
        } else {
          result.SetDayError(day, kErrorAbsenceAmount);
        }
        day.SecondReasonNumber = b;
        day.SecondReasonArt = ReasonArt(b);
      }
      // A whole day of absence leaves nothing for the kind 2 entry to fill. Other kinds stay for
      // the credit step.
      if (day.FullDayAbsence && day.CalendarKind == 2) day.CalendarKind = -1;
    }
    const bool holidayWithReason =
        day.CalendarKind == 2 || ((day.CalendarKind == 3 || day.CalendarKind == 7) && day.HolidayAbsence);
    // On a day with attendance the calendar absence applies only if the entry is also paid when
    // worked; otherwise a kind 2 day keeps its kind.
    if (!day.FullDayAbsence && holidayWithReason && (day.GrossMinutes == 0 || day.CalendarPaidWhenWorked)) {
      if (day.CalendarHalfDay) {
        day.AbsentByCalendar = true;
        // The employee's own half day stays the first reason and the calendar half becomes the
        // second, together a whole day. The second number is at least 1, so it still reads as an
        // absence when the calendar entry yields no reason number.
        if (day.HalfDay) {
          day.SecondReasonNumber = std::max(day.HolidayReason, 1);
          day.SecondReasonArt = ReasonArt(day.SecondReasonNumber);
          day.HalfDay = false;
          day.CombinedHalfDays = true;
          day.FullDayAbsence = true;
        } else {
          day.ReasonNumber = day.HolidayReason;
          day.ReasonArt = ReasonArt(day.HolidayReason);
          day.HalfDay = true;
        }
      } else if (day.CalendarKind == 2) {
        day.AbsentByCalendar = true;
        day.ReasonNumber = day.HolidayReason;
        day.ReasonArt = ReasonArt(day.HolidayReason);
        day.FullDayAbsence = true;
      }
      // Kind 2 now lives on as a reason number. Resetting it sends the day to the absence credit
      // instead of the holiday credit.
      if (day.CalendarKind == 2) day.CalendarKind = -1;
    }
  }
}

void DaySickness(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    tAbwesenheit absence;
    std::int32_t recNo = 0;
    const std::int32_t b = GetKrankheitByDate(result.Employee.RecNo, day.Date, absence, recNo);
    if (b >= 0) day.AbsenceFound = true;  // a sickness reason 0 counts
    // The slot keeps the reason numbers DayAbsences gave it, while AbsenceFound is already set for
    // RestDays.
    if (day.PlannedMinutes == 0 && !KeptWithoutPlan(result, i, true)) continue;
    day.ReasonNumber2 = b;
    if (b < 0) continue;
    day.Reason2Art = ReasonArt(b);
    // Sickness wins over the absences of the day.
    day.ReasonNumber = -1;
    day.ReasonArt = -1;
    day.SecondReasonNumber = -1;
    day.SecondReasonArt = -1;
  }
}

void RestDays(tErgebnis_PZE_Vorstufe& result) {
  const std::uint8_t startWeekday = WeekStartWeekday(result.Employee);
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    // Each week is handled once, from its start day; the other days of a week-rule week are
    // skipped.
    if (result.Day(i).Weekday != startWeekday || result.Day(i).RuleKind != kRuleWeekRule) continue;
    if (!RuleReady(result.LoadWeekRuleOfDay(i))) continue;
    const tWochenregeln rule = result.CurWeekRule;
    for (const tWochenregeln_Wochenende& entry : rule.Wochenende) {
      if (entry.Kind != 2) continue;
      // The entry's weekday counted forward from the week start, so a
      // Sunday entry of a Monday week lies six days on, on that Sunday. The
      // plain difference of the two weekday numbers (Sunday 0, so 1 from
      // Monday) would put it on the Tuesday, a day the entry never names.
      const std::int32_t target = i + (entry.Day - startWeekday + 7) % 7;
      // A target beyond the evaluated range is left out and does not count as unplaced.
      if (target > result.LastIndex) continue;
      tErgebnis_Tag& targetDay = result.Day(target);
      bool placed = false;
      if (IsFreeDay(targetDay)) {
        targetDay.RollDay = true;
        placed = true;
      } else {
        bool found = false;
        bool allAbsent = true;
        // Looks for a substitute from the week start, at most seven days and not past the range;
        // the first free day wins. allAbsent is meaningful only if no free day ended the loop
        // early.
        for (std::int32_t k = i; k < i + 7 && k <= result.LastIndex; ++k) {
          tErgebnis_Tag& day = result.Day(k);
          if (!day.AbsenceFound) allAbsent = false;
          if (IsFreeDay(day)) {
            day.RollDay = true;
            found = placed = true;
            break;
          }
        }
        // In a week of nothing but absences there is no free day, so the rest day takes the
        // entry's own day and displaces its absence. With both numbers at -1 the credit steps find
        // no reason to pay there.
        if ((!found && allAbsent && targetDay.ReasonNumber > 0) || targetDay.ReasonNumber2 >= 0) {
          targetDay.RollDay = true;
          targetDay.ReasonNumber = -1;
          targetDay.ReasonNumber2 = -1;
          placed = true;
        }
      }
      if (!placed) ++result.UnplacedRestDays;
    }
  }
}

}  // namespace kalvex
