/*
 * Moves the boundaries of a day's sections to the times its day rule wants. RoundBoundaries
 * applies the rounding steps and keeps neighbouring sections joined; CapAndSnap pulls boundaries
 * out of the cap windows and onto the planned begin or end. Both change the sections in place and
 * rebuild each section's key after its boundaries have moved.
 */
#include "engine/attendance/rounding.h"

#include "model/settings/global_options.h"
#include "engine/attendance/boundary_position.h"
#include "model/bookings/zeitbuchung.h"
#include "model/lookups/gehtgrund_cache.h"

namespace kalvex {

namespace {

constexpr int kRundKommen = 1;
constexpr int kRundGehen = 2;
constexpr int kRundUntbr = 3;

// The kind is tested first, so the lookup is asked about leave reasons only.
bool RoundsSecond(std::uint8_t kind) { return IsLeaveReasonKind(kind) && GetGehtgrundRound2nd(kind); }

// Without Opt_31 every start is rounded as an arrival, whatever its kind.
const tObRound& StartRounding(const tTagesregeln& rule, const TZeitAbschnittElement& start) {
  if (start.Kind != kBuchungKommen && GlobalOptions.Opt_31 && RoundsSecond(start.Kind)) {
    return rule.Rundungen[kRundUntbr];
  }
  return rule.Rundungen[kRundKommen];
}

const tObRound& EndRounding(const tTagesregeln& rule, const TZeitAbschnitt& s) {
  const std::uint8_t kind = s.End.Kind;
  if (kind == kBuchungGehen || !GlobalOptions.Opt_31) return rule.Rundungen[kRundGehen];
  // The come back from a leave reason is rounded as that reason says.
  if (s.Start.IsSet && IsLeaveReasonKind(s.Start.Kind) && kind == kBuchungKommen) {
    return rule.Rundungen[RoundsSecond(s.Start.Kind) ? kRundUntbr : kRundGehen];
  }
  // Ends that are neither a departure nor a leave reason are rounded like a departure.
  if (!IsLeaveReasonKind(kind)) return rule.Rundungen[kRundGehen];
  return rule.Rundungen[RoundsSecond(kind) ? kRundUntbr : kRundGehen];
}

// Minutes of a boundary with its day offset.
std::int32_t Minutes(const TZeitAbschnittElement& e) { return e.Time.GetMinutes() + 1440 * e.DayOffset; }

// Both edges belong to the window: for 06:00 to 07:00, minutes 360 and 420 are inside and 421 is
// not. A window without a duration holds nothing.
bool InsideCap(const tObTimeRangeExt& cap, std::int32_t minutes) {
  tObTimeRangeExt window = cap;
  window.CalcDurationMin();
  return window.DurationMin > 0 && cap.GetStartMinutes() <= minutes && minutes <= cap.GetEndMinutes();
}

void MoveTo(TZeitAbschnittElement& e, const tObTime& time, std::int8_t offset, std::uint8_t origin) {
  e.Time = time;
  e.DayOffset = offset;
  e.Origin = origin;
}

// Whether a boundary within the tolerance of the plan moves to it.
bool Snaps(const TZeitAbschnittElement& e, const tObTime& plan, std::int32_t tolerance) {
  // A boundary already on the plan is left alone and keeps its origin. With a tolerance of 10, a
  // difference of 10 still snaps and 11 does not. Under Opt_42 only boundaries before the plan
  // move: for 08:00, 08:05 stays, as 485 is not below 480.
  const std::int32_t diff = e.Time.DiffMinutes(plan);
  if (diff == 0 || diff > tolerance) return false;
  return !GlobalOptions.Opt_42 || Minutes(e) < plan.GetMinutes();
}

}  // namespace

void RoundBoundaries(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    TZeitAbschnittListe& sections = result.Day(i).Sections;
    result.LoadDayRule(i);
    const tTagesregeln& rule = result.CurDayRule();
    for (std::int32_t k = 0; k < sections.Count(); ++k) {
      TZeitAbschnitt& s = sections.At(k);
      if (s.Start.IsSet) RoundElement(s.Start, StartRounding(rule, s.Start));
      if (k > 0) {
        const TZeitAbschnittElement& previousEnd = sections.At(k - 1).End;
        // The time only: the two may lie on different day offsets. An end
        // closed by this start stays joined to it.
        const bool joined = previousEnd.Kind == s.Start.Kind || previousEnd.Kind == kKindClosedEnd;
        // The previous end is already rounded here. If 12:07 became 12:15 as an end but 12:00 as a
        // start, the sections would overlap; taking over 12:15 prevents that.
        if (previousEnd.IsSet && s.Start.IsSet && joined) s.Start.Time = previousEnd.Time;
      }
      if (s.End.IsSet) RoundElement(s.End, EndRounding(rule, s));
      // Rounding can turn a short section around: 08:02 to 08:05 may become 08:15 to 08:00. The
      // end then takes the start's time, leaving a length of zero. Sections whose original
      // boundaries were already out of order are not touched.
      if (s.Start.IsSet && s.End.IsSet && s.Start.DayOffset == s.End.DayOffset &&
          BoundaryPosition(s.EndOriginal) >= BoundaryPosition(s.StartOriginal) &&
          s.End.Time.GetSeconds() < s.Start.Time.GetSeconds()) {
        s.End.Time = s.Start.Time;
      }
      s.MakeKey();
    }
  }
}

void CapAndSnap(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    TZeitAbschnittListe& sections = result.Day(i).Sections;
    result.LoadDayRule(i);
    const tTagesregeln& rule = result.CurDayRule();
    const tTagesregeln_Abschnitt& first = rule.Abschnitte[1];
    // Snapping to section 1 only when it is the plan of an ordinary working day.
    const bool planWindow = first.Kind.IsSet(true, true, false, false);
    const bool noPlan = first.Kind.IsUndefined();
    const tObTime& coreStart = rule.GleitBeginn.End;
    const tObTime& coreEnd = rule.GleitEnde.Start;
    const std::int32_t tolerance = rule.ShiftEqualizer;
    for (TZeitAbschnitt& s : sections) {
      if (s.Start.IsSet && !s.Start.Generated) {
        // A start inside the window moves to its end: with 06:00 to 07:00, an arrival at 06:10
        // counts from 07:00.
        if (InsideCap(rule.KappBeginn, Minutes(s.Start))) {
          MoveTo(s.Start, rule.KappBeginn.End, rule.KappBeginn.EndNextDay ? 1 : 0, kOriginCapped);
        }
        // Works on the start as capped above, so a capped start may still snap and then carries
        // the snapped origin.
        if (tolerance > 0 && s.Start.Kind == kBuchungKommen) {
          // Section 1 is the plan if it is an ordinary one, the core start if section 1 is
          // undefined; with other kinds nothing snaps.
          if (planWindow) {
            if (Snaps(s.Start, first.Range.Start, tolerance)) MoveTo(s.Start, first.Range.Start, s.Start.DayOffset, kOriginSnapped);
          } else if (noPlan && coreStart.Hour < 24 && Snaps(s.Start, coreStart, tolerance)) {
            MoveTo(s.Start, coreStart, s.Start.DayOffset, kOriginSnapped);
          }
        }
      }
      if (s.End.IsSet && s.End.Kind == kBuchungGehen && !s.End.Generated) {
        // The end moves back to the start of the window, so that must not lie before the section's
        // start. With a window from 18:00 to 20:00, a section from 18:30 to 19:00 keeps its end,
        // which would otherwise precede its start.
        if (s.Start.IsSet && InsideCap(rule.KappEnde, Minutes(s.End)) &&
            rule.KappEnde.GetStartMinutes() >= Minutes(s.Start)) {
          MoveTo(s.End, rule.KappEnde.Start, rule.KappEnde.StartNextDay ? 1 : 0, kOriginCapped);
        }
        if (tolerance > 0) {
          if (planWindow) {
            // The end snaps by the same choice of plan as the start, against the end of section 1
            // or the core end; a core end of 00:00 counts as not set.
            if (Snaps(s.End, first.Range.End, tolerance)) MoveTo(s.End, first.Range.End, s.End.DayOffset, kOriginSnapped);
          } else if (noPlan && !coreEnd.IsZero() && Snaps(s.End, coreEnd, tolerance)) {
            MoveTo(s.End, coreEnd, s.End.DayOffset, kOriginSnapped);
          }
        }
      }
      s.MakeKey();
    }
  }
}

}  // namespace kalvex
