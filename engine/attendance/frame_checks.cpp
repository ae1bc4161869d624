/*
 * Measures each day's section boundaries against the frame and core time of the day's rule, then
 * moves them into the frame. The check runs first and writes only cuts and violation flags into
 * sections, days and result. The clamping changes the positions themselves, so it has to come
 * second: a clamped start no longer shows how early it was. Both passes load the rule per day
 * index and skip a day whose rule is not ready. Limits are seconds of the day, and a frame end
 * past midnight counts on beyond 24:00.
 */
#include "engine/attendance/frame_checks.h"

#include "model/settings/global_options.h"
#include "engine/attendance/boundary_position.h"
#include "model/bookings/zeitbuchung.h"

namespace kalvex {

namespace {

// The frame and core of a rule in seconds of the day; the frame end lies
// after its start (a frame over midnight or of equal ends reaches into the
// next day).
struct FrameSeconds {
  std::int32_t frameStart;
  std::int32_t coreStart;
  std::int32_t coreEnd;
  std::int32_t frameEnd;
};

// A frame of 22:00 to 06:00 becomes 79200 to 108000, so its end compares greater than its start.
// Equal ends of 00:00 become 0 to 86400.
FrameSeconds FrameOf(const tTagesregeln& rule) {
  FrameSeconds f{rule.GleitBeginn.Start.GetSeconds(), rule.GleitBeginn.End.GetSeconds(),
                 rule.GleitEnde.Start.GetSeconds(), rule.GleitEnde.End.GetSeconds()};
  if (f.frameEnd <= f.frameStart) f.frameEnd += kSecondsOfDay;
  return f;
}

void RecordFrameViolation(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, std::int32_t seconds) {
  day.FrameViolation = true;
  tErgebnis_PZE_Vorstufe::RaiseMaxHours(day.FrameViolationHours, seconds);
  result.FrameViolation = true;
}

// The seconds arrive negative here: a start 20 minutes after the core start is passed as -1200,
// and an end before the core end likewise.
void RecordCoreViolation(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, std::int32_t seconds) {
  day.CoreViolation = true;
  tErgebnis_PZE_Vorstufe::RaiseMaxHours(day.CoreViolationHours, seconds);
  result.CoreViolation = true;
}

// Only notes the cut; the boundary itself stays where it is until ClampStart moves it.
void CutStart(TZeitAbschnitt& s, std::int32_t amount, const tObTime& at) {
  s.StartFlag = 1;
  s.StartValue = amount;
  s.StartTime2 = at;
}

void CutEnd(TZeitAbschnitt& s, std::int32_t amount, const tObTime& at) {
  s.EndFlag = 1;
  s.EndValue = amount;
  s.EndTime2 = at;
}

void ClampBoundaryTo(TZeitAbschnittElement& e, std::int32_t position) {
  SetBoundaryPosition(e, position);
  e.Origin = kOriginClamped;
}

// Start onto `limit` when before it; an end that lay before the limit
// follows. Answers the seconds moved (0: not moved).
std::int32_t ClampStart(TZeitAbschnitt& s, std::int32_t limit) {
  // Kept before the clamp overwrites it, as the answer needs it. With limit 06:00 a section 05:00
  // to 05:30 answers 3600 and ends up empty at 06:00; without moving the end too, it would end
  // before it starts.
  const std::int32_t old = BoundaryPosition(s.Start);
  if (old >= limit || s.Start.Generated) return 0;
  ClampBoundaryTo(s.Start, limit);
  if (s.End.IsSet && BoundaryPosition(s.End) < limit) ClampBoundaryTo(s.End, limit);
  return limit - old;
}

// End onto `limit` when after it; a start that lay after the limit follows.
std::int32_t ClampEnd(TZeitAbschnitt& s, std::int32_t limit) {
  // Mirror of ClampStart: with limit 20:00 a section 21:00 to 21:30 collapses onto 20:00 and
  // answers 5400.
  const std::int32_t old = BoundaryPosition(s.End);
  if (old <= limit || s.End.Generated) return 0;
  ClampBoundaryTo(s.End, limit);
  if (s.Start.IsSet && BoundaryPosition(s.Start) > limit) ClampBoundaryTo(s.Start, limit);
  return old - limit;
}

// Clamping of a day whose rule comes from the deployment plan: into the
// planned section the attendance overlaps most, else into the frame.
void ClampToPlan(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, const tTagesregeln& rule) {
  const FrameSeconds frame = FrameOf(rule);
  for (TZeitAbschnitt& s : day.Sections) {
    // The overlap with the plan needs both boundaries, so a section still open at one side stays
    // as it is.
    if (!s.Start.IsSet || !s.End.IsSet) continue;
    tObTimeRange attendance;
    attendance.Start = s.Start.Time;
    attendance.End = s.End.Time;
    const int found = rule.FindAbschnittByRange(attendance);
    if (found >= 1) {
      const tObTimeRange& plan = rule.Abschnitte[found].Range;
      const std::int32_t from = plan.Start.GetSeconds();
      std::int32_t to = plan.End.GetSeconds();
      // A planned section of 22:00 to 06:00 runs over midnight, so its end becomes 108000.
      if (to < from) to += kSecondsOfDay;
      if (!day.AllowBefore && s.Start.Origin != kOriginMidnight) {
        // The cut is recorded only if the start really moved: a plan from 08:00 and a come at
        // 07:45 give a cut of 900 seconds.
        if (const std::int32_t moved = ClampStart(s, from); moved > 0) {
          CutStart(s, moved, plan.Start);
          day.FrameViolation = true;
          result.FrameViolation = true;
        }
      }
      if (!day.AllowAfter && s.End.Origin != kOriginMidnight) {
        if (const std::int32_t moved = ClampEnd(s, to); moved > 0) {
          CutEnd(s, moved, plan.End);
          day.FrameViolation = true;
          result.FrameViolation = true;
        }
      }
    } else {
      // No planned section matches: the whole frame limits the boundaries, and neither cut nor
      // violation is recorded.
      if (!day.AllowBefore && s.Start.Origin != kOriginMidnight) ClampStart(s, frame.frameStart);
      if (!day.AllowAfter && s.End.Origin != kOriginMidnight) ClampEnd(s, frame.frameEnd);
    }
    s.MakeKey();
  }
}

void ClampToFrame(tErgebnis_Tag& day, const tTagesregeln& rule) {
  const FrameSeconds frame = FrameOf(rule);
  const bool bySection = rule.CountExclusiveAbschnitte() > 1;
  for (TZeitAbschnitt& s : day.Sections) {
    // A start with a DayOffset above 0 is not held to the frame start.
    if (s.Start.IsSet && s.Start.DayOffset <= 0 && !day.AllowBefore && s.Start.Origin != kOriginMidnight) {
      std::int32_t limit = frame.frameStart;
      int section = 1;
      // With several exclusive sections, the frame of the one found for the start's time is the
      // limit; if none is found, the start stays. The initial 1 lets a rule without such a choice
      // through to the frame start.
      if (bySection) {
        section = rule.FindAbschnittByTime(s.Start.Time);
        if (section > 0) limit = rule.Abschnitte[section].Rahmen.Start.GetSeconds();
      }
      if (section > 0) ClampStart(s, limit);
    }
    if (s.End.IsSet && !day.AllowAfter && s.End.Origin != kOriginMidnight) ClampEnd(s, frame.frameEnd);
    s.MakeKey();
  }
}

}  // namespace

// Boundary positions are read but never changed here, so ClampIntoFrame still finds the booked
// ones.
void CheckFrameAndCore(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    TZeitAbschnittListe& sections = day.Sections;
    if (sections.Count() == 0 || !RuleReady(result.LoadDayRule(i))) continue;
    const tTagesregeln& rule = result.CurDayRule();
    const bool fullFrame = rule.HasFullDayRahmen();
    const bool fullCore = rule.HasFullDayKern();
    // Nothing can violate a full-day frame and core, but with Opt_19 the sections must still be
    // walked for days without planned minutes.
    if (fullFrame && fullCore && !GlobalOptions.Opt_19) continue;
    const FrameSeconds frame = FrameOf(rule);
    const bool unplanned = GlobalOptions.Opt_19 && day.PlannedMinutes == 0;
    for (std::int32_t k = 0; k < sections.Count(); ++k) {
      TZeitAbschnitt& s = sections.At(k);
      // The come back from a leave reason is no arrival of the day.
      const bool afterLeave =
          k > 0 && s.Start.Kind == kBuchungKommen && IsLeaveReasonKind(sections.At(k - 1).Start.Kind);
      const bool startIsAttendance = s.Start.IsSet && !IsLeaveReasonKind(s.Start.Kind);
      bool cut = false;
      if (startIsAttendance && !day.AllowBefore && !afterLeave && !s.Start.Generated) {
        const std::int32_t start = BoundaryPosition(s.Start);
        // Positive seconds mean outside the frame, negative ones inside the core: with a start
        // window of 06:00 to 09:00, a come at 05:45 gives 900 and one at 09:20 gives -1200.
        if (start < frame.frameStart && !fullFrame) {
          CutStart(s, frame.frameStart - start, rule.GleitBeginn.Start);
          RecordFrameViolation(result, day, frame.frameStart - start);
          cut = true;
        } else if (start > frame.coreStart && !fullCore) {
          CutStart(s, frame.coreStart - start, rule.GleitBeginn.End);
          RecordCoreViolation(result, day, frame.coreStart - start);
          cut = true;
        }
      }
      // Runs only if the tests above recorded no cut, so their value and time are not overwritten.
      // The amount is the whole stretch from midnight to the start.
      if (!cut && startIsAttendance && unplanned) {
        CutStart(s, BoundaryPosition(s.Start), tObTime{});
        day.FrameViolation = true;
        result.FrameViolation = true;
      }
      // An end closed by the next section's start is no leaving of the day.
      const bool endIsAttendance =
          s.End.IsSet && !IsLeaveReasonKind(s.End.Kind) && s.End.Kind != kKindClosedEnd;
      // The end is judged on its own; a cut at the start must not suppress the unplanned record
      // for the end.
      cut = false;
      if (endIsAttendance && !day.AllowAfter && !afterLeave && !s.End.Generated) {
        const std::int32_t end = BoundaryPosition(s.End);
        if (end > frame.frameEnd && !fullFrame) {
          CutEnd(s, end - frame.frameEnd, rule.GleitEnde.End);
          RecordFrameViolation(result, day, end - frame.frameEnd);
          cut = true;
        } else if (end < frame.coreEnd && !fullCore) {
          CutEnd(s, end - frame.coreEnd, rule.GleitEnde.Start);
          RecordCoreViolation(result, day, end - frame.coreEnd);
          cut = true;
        }
      }
      if (!cut && endIsAttendance && unplanned) {
        // Counts from the end up to 24:00: a go at 17:00 gives 25200 seconds.
        CutEnd(s, kSecondsOfDay - BoundaryPosition(s.End), tObTime{24, 0, 0});
        day.FrameViolation = true;
        result.FrameViolation = true;
      }
    }
  }
}

void ClampIntoFrame(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    // A day without a rule has no frame to hold its bookings to.
    if (!RuleReady(result.LoadDayRule(i))) continue;
    const tTagesregeln& rule = result.CurDayRule();
    // The plan branch is tested first, since its limits are the planned sections and the frame
    // serves only as fallback.
    if (rule.NoFullDayRahmen && rule.CountDefinedAbschnitte() > 0) {
      ClampToPlan(result, day, rule);
    } else if (day.Sections.Count() > 0 && !rule.HasFullDayRahmen()) {
      ClampToFrame(day, rule);
    }
  }
}

}  // namespace kalvex
