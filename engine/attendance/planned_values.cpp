/*
 * Turns day rules into planned minutes and breaks, and sections into measured minutes. The steps
 * build on each other through the day: PlanDayBreaks compares its thresholds with the minutes
 * PlanDayMinutes stored, and MeasureLeaveReasons adds up the section minutes MeasureSections
 * wrote. On planned deployment days the base rule goes through the same calculation, into fields
 * of its own. A day whose rule is not ready keeps its planned values.
 */
#include "engine/attendance/planned_values.h"

#include "model/settings/global_options.h"
#include "engine/attendance/boundary_position.h"

namespace kalvex {

namespace {

// Keeps start, end and both durations in step: 22:00 with 28800 seconds ends at 30:00 and lasts
// 480 minutes.
void SetRange(tObTimeRange& range, const tObTime& start, std::int32_t seconds) {
  range.Start = start;
  // Hours past 23: a planned range may end on the next day.
  range.End.SetSeconds(start.GetSeconds() + seconds);
  range.DurationSec = seconds;
  range.DurationMin = tObTime{}.SetSeconds(seconds).GetMinutes();
}

// Minutes of a section with both boundaries, over midnight by the offsets.
std::int32_t SectionMinutes(const TZeitAbschnitt& s) {
  std::int32_t minutes = (s.End.Time.GetMinutes() + 1440 * s.End.DayOffset) -
                         (s.Start.Time.GetMinutes() + 1440 * s.Start.DayOffset);
  // Covers an end past midnight without a day offset: 22:00 to 06:00 gives 360 - 1320 = -960, then
  // 480.
  if (minutes < 0) minutes += 1440;
  return minutes;
}

// Minutes of a break's length: Laenge, or below one minute the computed
// duration of its section (the window, or Range.Start of a duration break).
std::int32_t BreakLength(const tTagesregeln_Abschnitt& section) {
  if (section.Laenge.GetSeconds() >= 60) return section.Laenge.GetMinutes();
  // CalcDuration writes into the section, so it works on a copy and the rule stays as loaded.
  tTagesregeln_Abschnitt computed = section;
  computed.CalcDuration();
  return computed.Range.DurationMin;
}

}  // namespace

// The minutes add up over the sections, but the range is overwritten by each defined one, so the
// last defined section decides it. Without a defined section the result is 0 and the range is left
// as it was.
std::int32_t PlannedMinutesOf(const tTagesregeln& rule, tObTimeRange& range) {
  std::int32_t sum = 0;
  const tObTime& frameStart = rule.GleitBeginn.Start;
  const tObTime& coreStart = rule.GleitBeginn.End;
  for (const tTagesregeln_Abschnitt& section : rule.Abschnitte) {
    if (!section.Kind.IsDefined()) continue;
    std::int32_t minutes = 0;
    if (section.Laenge.GetSeconds() >= 1) {
      minutes = section.Laenge.GetMinutes();
      SetRange(range, coreStart, section.Laenge.GetSeconds());
    } else if (section.Kind.IsUhrzeit()) {
      range = section.Range;
      range.CalcDurationMin();
      range.CalcDurationSec();
      minutes = range.DurationMin;
    } else {
      // Without a length or clock times, Range.Start holds a duration: 07:30 there means 450
      // minutes.
      minutes = section.Range.Start.GetMinutes();
      // A rule without a frame has no core start to count from, so 450 minutes are laid from 08:00
      // to 15:30.
      const bool noFrame = frameStart.IsZero() && (coreStart.IsZero() || coreStart.Is24());
      SetRange(range, noFrame ? tObTime{8, 0, 0} : coreStart, section.Range.Start.GetSeconds());
    }
    // An exclusive section drops what came before it, while later ones still add: 240, exclusive
    // 300, then 60 give 360.
    sum = section.Kind.IsExclusive() ? minutes : sum + minutes;
  }
  return sum;
}

std::int32_t PlannedBreaksOf(const tErgebnis_PZE_Vorstufe& result, const tTagesregeln& rule, std::int32_t index,
                             std::int32_t plannedMinutes) {
  std::int32_t sum = 0;
  for (const tTagesregeln_Pause& pause : rule.Pausen) {
    if (!pause.Kind.IsDefined()) continue;
    // Breaks already counted lower the minutes compared, so the order of the breaks matters. With
    // 560 planned minutes and 30 taken, a threshold of 9 hours fails, as 540 is not below 530. A
    // threshold equal to the rest fails as well.
    if (pause.Schwelle.GetSeconds() >= (plannedMinutes - sum) * 60) continue;
    const tTagesregeln_Abschnitt& section = pause.Abschnitt;
    if (!result.SlotApplies(section.Kind, index, 0, pause.Folgetag)) continue;
    // A break given by its length counts in full, wherever its window lies.
    if (!section.Kind.IsUhrzeit() || section.Laenge.GetSeconds() >= 60) {
      sum += BreakLength(section);
      continue;
    }
    tObTimeRange window = section.Range;
    window.CalcDurationMin();
    if (!GlobalOptions.Opt_73) {
      sum += window.DurationMin;
      continue;
    }
    // Only the part of the window inside the planned attendance counts.
    const int found = rule.FindAbschnittByRange(window);
    // A window that belongs to no section is measured against the frame: 18:30 to 19:30 in a frame
    // of 07:00 to 19:00 adds 30. With a full-day frame it adds nothing.
    if (found >= 1) {
      sum += rule.Abschnitte[found].Range.GetOverlapMinutes(window);
    } else if (!rule.HasFullDayRahmen()) {
      tObTimeRange frame;
      frame.Start = rule.GleitBeginn.Start;
      frame.End = rule.GleitEnde.End;
      sum += frame.GetOverlapMinutes(window);
    }
  }
  return sum;
}

void PlanDayMinutes(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (!RuleReady(result.LoadDayRule(i))) continue;
    day.PlannedMinutes = PlannedMinutesOf(result.CurDayRule(), day.Ranges[kPlannedRange]);
    if (day.RuleKind == kRuleDeployment && day.DeployPlanned) {
      // Only the minutes of the base rule are wanted; the day's planned range stays that of the
      // deployment.
      tObTimeRange unused;
      if (const tTagesregeln* base = result.DayRules.Lend(day.DeployBaseRule)) {
        day.BasePlannedMinutes = PlannedMinutesOf(*base, unused);
      }
    }
  }
}

void PlanDayBreaks(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (!RuleReady(result.LoadDayRule(i))) continue;
    day.PlannedBreaks = PlannedBreaksOf(result, result.CurDayRule(), i, day.PlannedMinutes);
    if (day.RuleKind == kRuleDeployment && day.DeployPlanned) {
      if (const tTagesregeln* base = result.DayRules.Lend(day.DeployBaseRule)) {
        // The base rule's thresholds need its own planned minutes, not those of the deployment.
        day.BasePlannedBreaks = PlannedBreaksOf(result, *base, i, day.BasePlannedMinutes);
      }
    }
  }
}

void MeasureSections(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    day.GrossMinutes = 0;
    for (TZeitAbschnitt& s : day.Sections) {
      // A section with an open boundary keeps its Minutes and adds nothing to the day.
      if (!s.Start.IsSet || !s.End.IsSet) continue;
      s.Minutes = SectionMinutes(s);
      day.GrossMinutes += s.Minutes;
    }
    if (result.IsCountedDay(i)) result.GrossTotal += day.GrossMinutes;
  }
}

void MeasureLeaveReasons(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    for (const TZeitAbschnitt& s : day.Sections) {
      // The kind of the start decides: a section that merely ends with a leave reason is not leave
      // time.
      if (!s.Start.IsSet || !s.End.IsSet || !IsLeaveReasonKind(s.Start.Kind)) continue;
      day.LeaveMinutes[s.Start.Kind] += s.Minutes;
      if (result.IsCountedDay(i)) {
        result.LeaveTotals[s.Start.Kind] += s.Minutes;
        result.LeaveTotal += s.Minutes;
      }
    }
  }
}

void CountDays(tErgebnis_PZE_Vorstufe& result) {
  // Runs over the counted days alone, since DayCounters has no separate value per slot.
  for (std::int32_t i = 1; i <= result.DayCount; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.Sections.Count() == 0 || !RuleReady(result.LoadDayRule(i))) continue;
    const tTagesregeln& rule = result.CurDayRule();
    for (int c = 1; c <= 5; ++c) {
      if (!rule.CntToInc[c]) continue;
      day.CounterMarks[c] = true;
      ++result.DayCounters[c];
    }
  }
}

}  // namespace kalvex
