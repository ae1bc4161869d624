#include "engine/attendance/day_checks.h"

#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "engine/attendance/booking_sections.h"

namespace kalvex {

namespace {

constexpr std::int32_t kMinutesOfDay = 1440;

struct BookingCount {
  std::int32_t starts = 0;
  std::int32_t ends = 0;
  bool Any() const { return starts + ends > 0; }
};

// The longest plausible leave of a reason, minutes; 0 when it has none.
std::int32_t LeaveLimit(std::uint8_t kind) {
  if (kind >= kGehtgrundCount) return 0;
  return GlobalSettings.Gehtgruende[kind].PlausLimit.GetMinutes();
}

// Codes 10, 11 and 33 of the sections: each replaces the day's code, a
// later section's the earlier one's. Counts the set boundaries.
BookingCount CheckSections(tErgebnis_Tag& day) {
  BookingCount count;
  for (const TZeitAbschnitt& s : day.Sections) {
    if (!s.Start.IsSet && s.End.IsSet) {
      day.DayError = kErrorNoCome;
    } else if (s.Start.IsSet && !s.End.IsSet) {
      day.DayError = kErrorNoGo;
    } else if (s.Start.IsSet && IsLeaveReasonKind(s.Start.Kind)) {
      const std::int32_t limit = LeaveLimit(s.Start.Kind);
      if (limit > 0 && limit < s.Minutes) day.DayError = kErrorLeaveTooLong;
    }
    if (s.Start.IsSet) ++count.starts;
    if (s.End.IsSet) ++count.ends;
  }
  return count;
}

bool HasAbsence(const tErgebnis_Tag& day) { return day.ReasonNumber != -1; }
bool HasSickness(const tErgebnis_Tag& day) { return day.ReasonNumber2 != -1; }

bool NoDeployTimes(const tErgebnis_Tag& day) {
  for (std::int32_t k = 1; k <= 3; ++k) {
    if (!day.DeployTimes[k].IsEmpty()) return false;
  }
  return true;
}

// A section that ends before it starts by the clock: a start on the day
// before that lies before the end's time (longer than a day), or start and
// end on the same day with the end earlier.
bool RunsBackwards(const TZeitAbschnitt& s) {
  if (!s.Start.IsSet || !s.End.IsSet) return false;
  const std::int32_t start = s.Start.Time.GetSeconds();
  const std::int32_t end = s.End.Time.GetSeconds();
  if (s.Start.DayOffset == -1 && start < end) return true;
  return s.Start.DayOffset == s.End.DayOffset && end < start;
}

// A shift split at midnight whose two halves together last more than a
// day: the day's last section ends and the next day's first begins at the
// split (origin 5), and the real start lies before the real end by the clock.
bool SplitShiftTooLong(const tErgebnis_Tag& day, const tErgebnis_Tag& next) {
  if (day.Sections.IsEmpty() || next.Sections.IsEmpty()) return false;
  const TZeitAbschnitt& last = day.Sections.At(day.Sections.Count() - 1);
  const TZeitAbschnitt& first = next.Sections.At(0);
  if (last.End.Origin != kOriginMidnight || first.Start.Origin != kOriginMidnight) return false;
  if (last.Start.Generated || first.End.Generated) return false;
  return last.Start.Time.GetSeconds() < first.End.Time.GetSeconds();
}

// The codes that apply only to a day without a code; the first one found
// is the day's.
std::uint8_t DayCode(tErgebnis_PZE_Vorstufe& result, std::int32_t i, const BookingCount& count) {
  const tErgebnis_Tag& day = result.Day(i);
  const tGlobalOptions& o = GlobalOptions;
  if (count.ends < count.starts) return kErrorNoGo;
  if (count.starts < count.ends) return kErrorNoCome;
  if (!result.Employee.NoAnwError && !count.Any() && !HasAbsence(day) && !HasSickness(day) && day.Target > 0 &&
      day.NetTime == 0 && !day.AutoCompensation) {
    return kErrorNoBookings;
  }
  if (count.Any()) {
    const bool absent = HasAbsence(day) && !day.HalfDay && !day.NoCollectiveAttendance;
    const bool sick = HasSickness(day) && !day.NoCollectiveAttendance;
    if (absent && sick) return kErrorSeveralReasons;
    if (absent) return kErrorPresentDespiteAbsence;
    if (sick) return kErrorPresentDespiteSickness;
  }
  const bool deployment = day.RuleKind == kRuleDeployment;
  if (deployment && count.Any() && NoDeployTimes(day)) return kErrorUnplanned;
  if (!day.HasGeneratedTime) {
    const std::int32_t maximum = o.Opt_23 > 0 ? o.Opt_23 : kMinutesOfDay;
    if (day.NetTime > maximum || day.GrossMinutes > maximum) return kErrorImplausibleResults;
    if (count.starts + count.ends > 1 && day.GrossMinutes == 0) return kErrorImplausibleResults;
  }
  const std::int32_t maxBreaks = o.Opt_24 > 0 ? o.Opt_24 : kMinutesOfDay;
  if (day.BreakMinutes > maxBreaks) return kErrorImplausibleBreaks;
  if (deployment && o.Opt_51 && !HasAbsence(day) && !HasSickness(day) &&
      CountComeGoPairs(day.Sections) != day.DeployKind) {
    return kErrorDeployMismatch;
  }
  if (!o.Opt_27) {
    for (const TZeitAbschnitt& s : day.Sections) {
      if (RunsBackwards(s)) return kErrorImplausibleWorkingTime;
    }
    if (result.HasDay(i + 1) && SplitShiftTooLong(day, result.Day(i + 1))) return kErrorImplausibleWorkingTime;
  }
  return 0;
}

}  // namespace

void PlausibilityCodes(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.DayError == 0 && day.DayRuleNumber <= 0) day.DayError = kErrorNoDayProfile;
    const BookingCount count = CheckSections(day);
    if (day.DayError == 0) day.DayError = DayCode(result, i, count);
  }
}

}  // namespace kalvex
