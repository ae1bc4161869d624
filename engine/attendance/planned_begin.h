// The planned begin of a day rule, by which the rule steps choose between
// several week rules, day rules or shift-plan weeks that could apply to a
// day: the one that begins closest to the day's first booking.
#pragma once

#include <cstdlib>

#include "common/core/obtime.h"
#include "common/rules/tagesregeln.h"
#include "engine/attendance/ergebnis_tag.h"

namespace kalvex {

// Undefined first section: the frame start; a first section for holidays
// only: 00:00; a clock-time first section: its start; else the frame start.
inline tObTime PlannedBegin(const tTagesregeln& rule) {
  const tKindOfTime& kind = rule.Abschnitte[1].Kind;
  if (kind.IsUndefined()) return rule.GleitBeginn.Start;
  if (!kind.IsNormal()) return tObTime{};
  if (kind.IsUhrzeit()) return rule.Abschnitte[1].Range.Start;
  return rule.GleitBeginn.Start;
}

// Whether the rule has a begin to compare: a defined first section on
// working days.
inline bool HasUsableBegin(const tTagesregeln& rule) {
  const tKindOfTime& kind = rule.Abschnitte[1].Kind;
  return kind.IsDefined() && kind.IsNormal();
}

// The distance of two clock times in minutes.
inline std::int32_t MinutesApart(const tObTime& a, const tObTime& b) {
  return std::abs(a.GetMinutes() - b.GetMinutes());
}

// The start of the day's first section, the time the planned begins are
// compared with; 00:00 when the day has none or its start is not set.
inline tObTime FirstBooking(const tErgebnis_Tag& day) {
  if (day.Sections.IsEmpty()) return tObTime{};
  const TZeitAbschnitt& first = day.Sections.At(0);
  return first.Start.IsSet ? first.Start.Time : tObTime{};
}

}  // namespace kalvex
