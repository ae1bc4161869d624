/*
 * Turns each day's time sections into wage-type lines and later relabels the attendance above the
 * day's maximum. Both entry points work on the same list, day.Lines: MakeAttendanceLines fills it
 * and CapAttendance changes what it finds there, so the order matters. Times are handled as
 * seconds from the day's midnight, which lets a section run past midnight without a second date.
 */
#include "engine/attendance/attendance_lines.h"

#include <string>
#include <string_view>
#include <utility>

#include "model/settings/global_settings.h"
#include "engine/attendance/boundary_position.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"
#include "model/lookups/gehtgrund_io.h"
#include "model/lookups/lohnart_io.h"

namespace kalvex {

namespace {

// A line over start..end positions (seconds from the day's midnight; 86400
// and more on the next day).
void InsertLine(tErgebnis_Tag& day, std::int32_t start, std::int32_t end, std::string_view wageType,
                bool internal) {
  tBewertungsEintrag line;
  line.DayIndex = day.Index;
  line.Date = day.Date;
  line.Range.Start.SetSecondsOfDay(start);
  // A position of 93600, two hours into the next day, sets the mark; so does exactly 86400, an end
  // at midnight.
  line.StartNextDay = start >= kSecondsOfDay;
  line.Range.End.SetSecondsOfDay(end);
  line.EndNextDay = end >= kSecondsOfDay;
  line.WageType = wageType;
  line.Internal = internal;
  RecalcLineDuration(line);
  line.MakeKey();
  day.Lines.Insert(std::move(line));
}

}  // namespace

void MakeAttendanceLines(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    for (const TZeitAbschnitt& s : day.Sections) {
      if (!s.Start.IsSet || !s.End.IsSet) continue;
      const tGehtgrund* reason =
          IsLeaveReasonKind(s.Start.Kind) ? &GlobalSettings.Gehtgruende[s.Start.Kind] : nullptr;
      if (reason != nullptr && !reason->Paid && !reason->Pausenersatz) continue;
      // Only the next day is a place a line can name: a start that travel
      // time moved to the evening before is taken as that clock time.
      const std::int32_t start = s.Start.Time.GetSeconds() + (s.Start.DayOffset == 1 ? kSecondsOfDay : 0);
      std::int32_t end = s.End.Time.GetSeconds() + (s.End.DayOffset == 1 ? kSecondsOfDay : 0);
      // An end before the start is taken to lie on the next day: 22:00 to 6:00 without a day
      // offset is 79200 to 21600, and the end becomes 108000, eight hours after the start.
      if (end < start) end += kSecondsOfDay;
      std::int32_t paidEnd = end;
      if (reason != nullptr && reason->Paid && reason->PaidMax.GetSeconds() > 0 &&
          reason->PaidMax.GetMinutes() < (end - start) / 60) {
        // With a PaidMax of 2:00, a section from 8:00 to 12:00 is cut at 10:00, since 120 is less
        // than 240 minutes. The test counts whole minutes, so an excess of under a minute cuts
        // nothing.
        paidEnd = start + reason->PaidMax.GetSeconds();
        tGehtgrund follow;
        // Without a follow-up reason, or when it cannot be read, the time after the cut gets no
        // line. The follow-up's own PaidMax is not applied.
        if (reason->PaidMaxFollowID != 0 && ReadGehtgrund(follow, reason->PaidMaxFollowID)) {
          std::string_view wageType;
          if (follow.Paid) {
            wageType = kLA_Anwesenheit;
          } else if (follow.Pausenersatz) {
            wageType = kLA_PauseErfasst;
          }
          if (end > paidEnd) InsertLine(day, paidEnd, end, wageType, true);
        }
      }
      // An unpaid reason that gets this far has Pausenersatz set, as the test above skipped the
      // others.
      const bool breakOnly = reason != nullptr && !reason->Paid;
      InsertLine(day, start, paidEnd, breakOnly ? kLA_PauseErfasst : kLA_Anwesenheit, true);
      // A second line over the same span, not internal, beside the internal attendance line. It is
      // left out when the wage type's record yields no number.
      if (reason != nullptr && reason->Paid && reason->Lohnart != 0) {
        const std::string own = GetLohnartNummerByRecNo(reason->Lohnart);
        if (!own.empty()) InsertLine(day, start, paidEnd, own, false);
      }
    }
    ClearProcessed(day.Lines);
  }
}

void CapAttendance(tErgebnis_PZE_Vorstufe& result) {
  tLohnart attendance;
  attendance.Nummer = kLA_Anwesenheit;
  tLohnart unvalued;
  unvalued.Nummer = kLA_AnwesenheitUnbewertet;
  // The bare record with only its number serves when the wage type is not found.
  if (const tLohnart* found = result.WageTypes.Lend(kLA_AnwesenheitUnbewertet)) unvalued = *found;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    // LoadDayRule has to run before CurDayRule is read below, so that the rule is the one of day
    // i.
    if (day.HasGeneratedTime || !RuleReady(result.LoadDayRule(i))) continue;
    const tTagesregeln_Abschnitt& first = result.CurDayRule().Abschnitte[1];
    if (!first.Kind.IsDefined() || first.Kind.IsUhrzeit()) continue;
    const std::int32_t maximum = first.Range.End.GetMinutes();
    if (maximum <= 0) continue;
    tObTime reached;
    if (!TimeAtWageType(day.Lines, maximum, kLA_Anwesenheit, reached)) continue;
    tObTimeRange beyond;
    beyond.Start = reached;
    // 48:00 is the end of the next day, so lines that run past midnight are covered too.
    beyond.End.SetTime(48, 0, 0);
    Relabel(day.Lines, beyond, attendance, 1.0, 0, 0, unvalued);
    day.MaxCut = true;
  }
}

}  // namespace kalvex
