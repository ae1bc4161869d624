#include "engine/attendance/boundaries.h"

#include <utility>

#include "model/settings/global_settings.h"
#include "engine/attendance/boundary_position.h"
#include "model/bookings/zeitbuchung.h"

namespace kalvex {

namespace {

const tGehtgrund* LeaveReasonOf(std::uint8_t kind) {
  if (kind >= kGehtgrundCount) return nullptr;
  return &GlobalSettings.Gehtgruende[kind];
}

TZeitAbschnittElement PlannedBoundary(const tObTime& time, std::uint8_t kind, std::int8_t offset) {
  TZeitAbschnittElement e;
  e.Time = time;
  e.IsSet = true;
  e.Kind = kind;
  e.Origin = kOriginPlanned;
  e.DayOffset = offset;
  return e;
}

void CloseWith(TZeitAbschnittElement& end, const TZeitAbschnittElement& nextStart) {
  end.Time = nextStart.Time;
  end.DayOffset = nextStart.DayOffset;
  end.IsSet = true;
  end.Kind = kKindClosedEnd;
}

bool WorksOnThisHoliday(const tErgebnis_Tag& day) {
  return day.CalendarKind == 0 && day.WorksOnHolidays && day.WorksOnHolidaysUpToLevel >= day.HolidayLevel;
}

}  // namespace

void CloseSimulatedSections(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    TZeitAbschnittListe& sections = result.Day(i).Sections;
    for (std::int32_t k = 1; k < sections.Count(); ++k) {
      TZeitAbschnitt& previous = sections.At(k - 1);
      const TZeitAbschnitt& current = sections.At(k);
      if (previous.End.IsSet || previous.Start.Origin != kOriginSimulated || !current.Start.IsSet) continue;
      // Only the time and the day offset move over: the next start's kind,
      // origin, generated time, surcharge and special account are that
      // booking's, and a come copied here would make the end a leaving of
      // the day that the frame and core-time checks judge. The end keeps no
      // booking kind (kKindClosedEnd), not the unset 0, which every later
      // step would take for leave reason 0.
      CloseWith(previous.End, current.Start);
      CloseWith(previous.EndOriginal, current.StartOriginal);
      // Its key changes with the end: out by position and in again, so the
      // walk goes on from wherever it lands.
      TZeitAbschnitt closed = sections.Remove(k - 1);
      closed.MakeKey();
      sections.Insert(std::move(closed));
    }
  }
}

void AddPlannedBookings(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    // Only a day with planned times and a derived rule can change here, so
    // only such a day loads its rule. Any other day may still wait for its
    // rule from the day-rule links (the next steps): loading it now would
    // find none and mark the day "Tagesprofil nicht gefunden", a code that
    // stays and hides the day's plausibility codes.
    if (!day.PlannedTimesMark || day.DerivedRuleNumber <= 0) continue;
    const bool wanted = day.Sections.Count() > 0 || result.Employee.EPEnforceVirtIst || WorksOnThisHoliday(day);
    if (!wanted || !RuleReady(result.LoadDayRule(i))) continue;
    if (day.DerivedRuleNumber != result.CurDayRuleNumber()) continue;
    const tTagesregeln& rule = result.CurDayRule();
    day.Sections.Clear();
    for (int a = 1; a <= 3; ++a) {
      const tTagesregeln_Abschnitt& section = rule.Abschnitte[a];
      if (section.Range.IsEmpty() || !section.Kind.IsUhrzeit()) continue;
      // Built as one section: a come and a go inserted one by one would put
      // the go of a night shift before its come.
      const bool overMidnight = section.Range.End.GetSeconds() <= section.Range.Start.GetSeconds();
      TZeitAbschnitt s;
      s.Start = PlannedBoundary(section.Range.Start, kBuchungKommen, 0);
      s.End = PlannedBoundary(section.Range.End, kBuchungGehen, overMidnight ? 1 : 0);
      s.StartOriginal = s.Start;
      s.EndOriginal = s.End;
      s.MakeKey();
      day.Sections.Insert(std::move(s));
    }
  }
}

void AutoStartStopLeaveReasons(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    result.LoadDayRule(i);
    const tTagesregeln& rule = result.CurDayRule();
    const tTagesregeln_Abschnitt& first = rule.Abschnitte[1];
    const bool applies = result.SlotApplies(first.Kind, i, 0, false);
    const bool window = first.Kind.IsUhrzeit();
    for (TZeitAbschnitt& s : day.Sections) {
      if (!s.Start.IsSet && s.End.IsSet && s.End.Kind < 10) {
        const tGehtgrund* reason = LeaveReasonOf(s.End.Kind);
        if (reason != nullptr && reason->AutoStart && applies) {
          s.Start.Time = window ? first.Range.Start : rule.GleitBeginn.End;
          s.Start.IsSet = true;
          s.Start.Kind = kBuchungKommen;
          s.Start.Origin = kOriginAutoLeaveReason;
          s.Start.DayOffset = 0;
          s.MakeKey();
        }
      } else if (s.Start.IsSet && !s.End.IsSet && s.Start.Kind < 10) {
        const tGehtgrund* reason = LeaveReasonOf(s.Start.Kind);
        if (reason != nullptr && reason->AutoStop && applies) {
          s.End.Time = window ? first.Range.End : rule.GleitEnde.Start;
          s.End.IsSet = true;
          s.End.Kind = kBuchungKommen;
          s.End.Origin = kOriginAutoLeaveReason;
          s.End.DayOffset = 0;
          s.MakeKey();
        }
      }
    }
  }
}

void ApplyTravelTime(tErgebnis_PZE_Vorstufe& result) {
  const std::int32_t travel = result.Employee.Wegezeit.GetSeconds();
  if (travel <= 0) return;
  const std::int32_t sign = result.Employee.Weg_Add ? 1 : -1;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    TZeitAbschnittListe& sections = result.Day(i).Sections;
    if (sections.Count() == 0) continue;
    TZeitAbschnitt& first = sections.First();
    if (first.Start.IsSet) SetBoundaryPosition(first.Start, BoundaryPosition(first.Start) - sign * travel);
    TZeitAbschnitt& last = sections.Last();
    if (last.End.IsSet) SetBoundaryPosition(last.End, BoundaryPosition(last.End) + sign * travel);
    first.MakeKey();
    last.MakeKey();
  }
}

void MarkSurcharges(tErgebnis_PZE_Vorstufe& result) {
  if (!result.Employee.UebStdGen) return;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    for (TZeitAbschnitt& s : day.Sections) {
      if (s.Start.IsSet) s.Start.Surcharge = 1;
      if (s.End.IsSet) s.End.Surcharge = 1;
      day.HasSurcharge = day.HasSurcharge || s.Start.IsSet || s.End.IsSet;
    }
  }
}

}  // namespace kalvex
