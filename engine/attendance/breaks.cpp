#include "engine/attendance/breaks.h"

#include <algorithm>

#include "engine/attendance/boundary_position.h"
#include "engine/attendance/internal_wage_types.h"
#include "engine/attendance/line_operations.h"

namespace kalvex {

namespace {

// The adjustment of a duration break over gaps in the attendance stops
// after this many rounds.
constexpr int kMaxAdjustRounds = 10;

struct BreakWageTypes {
  const tLohnart& attendance;
  const tLohnart& profileBreak;
  const tLohnart& booked;
  const tLohnart& deviating;
};

// The run's wage type of the number with that Nummer: the run's record
// itself when it has the number as its Nummer (the list keeps it at its
// place while the run lives), else a copy in `spare` (a record of another
// spelling, or none) given the number.
const tLohnart& WageTypeOf(tErgebnis_PZE_Vorstufe& result, std::string_view nummer, tLohnart& spare) {
  const tLohnart* found = result.WageTypes.Lend(nummer);
  if (found != nullptr && found->Nummer == nummer) return *found;
  if (found != nullptr) spare = *found;
  spare.Nummer = nummer;
  return spare;
}

tObTime TimeOf(std::int32_t position) {
  tObTime t;
  t.SetSeconds(std::max(position, 0));
  return t;
}

// The window from one position to another, an end before the start taken
// as the start; positions before midnight as 00:00.
tObTimeRange RangeOf(std::int32_t from, std::int32_t to) {
  return SecondsWindow(std::max(from, 0), std::max({from, to, 0}));
}

// Positions of a window as the line operations read it.
std::int32_t WindowEndPosition(const tObTimeRange& r) {
  std::int32_t end = r.End.GetSeconds();
  if (end < r.Start.GetSeconds()) end += kSecondsOfDay;
  return end;
}

// The first attendance line (list order) that ends after `position`.
const tBewertungsEintrag* FirstAttendanceAfter(const tBewertungsListe& lines, std::int32_t position) {
  for (const tBewertungsEintrag& line : lines) {
    if (line.WageType != kLA_Anwesenheit || !IsNonEmptyLine(line)) continue;
    if (LineEndPosition(line) > position) return &line;
  }
  return nullptr;
}

void ClockWindowBreak(tErgebnis_Tag& day, const tTagesregeln_Pause& pause, std::int32_t a,
                      const BreakWageTypes& w) {
  const tTagesregeln_Abschnitt& section = pause.Abschnitt;
  std::int32_t ws = section.Range.Start.GetSeconds();
  std::int32_t we = section.Range.End.GetSeconds();
  if (we < ws) we += kSecondsOfDay;
  if (pause.Folgetag) {
    ws += kSecondsOfDay;
    we += kSecondsOfDay;
  }
  std::int32_t d = section.Laenge.GetSeconds() > 0 ? section.Laenge.GetMinutes() : (we - ws) / 60;
  d = std::max(d, pause.MinLaenge.GetMinutes());
  const tObTimeRange window = RangeOf(ws, we);
  if (SumOverlap(day.Lines, window, w.attendance) <= 0) return;

  std::int32_t rs = ws;
  std::int32_t re = we;
  tObTimeRange bookedRange;
  if (pause.Kind.IsTolerant() && FindOverlapping(day.Lines, window, w.booked, bookedRange)) {
    const std::int32_t bookedEnd = WindowEndPosition(bookedRange);
    const std::int32_t bookedMinutes = (bookedEnd - bookedRange.Start.GetSeconds()) / 60;
    const std::int32_t minimum = pause.MinLaenge.GetMinutes();
    if (minimum <= 0 || bookedMinutes >= minimum) return;  // the booked break is long enough
    rs = bookedEnd;
    re = rs + (minimum - bookedMinutes) * 60;
    day.BreakShortened = true;
  }
  if (pause.Schwelle.GetSeconds() > 0 && pause.Kind.IsAbSchwelle()) {
    // Only as much as the attendance exceeds the threshold.
    const std::int32_t excess = pause.Schwelle.GetSeconds() + (re - rs) - a * 60;
    // Nothing left: the range shrinks to its end, where no later attendance
    // of the window can start it again.
    if (excess > 0) {
      if (re - excess > rs) {
        re -= excess;
      } else {
        rs = re;
      }
    }
  }
  if (d * 60 < re - rs) re = rs + d * 60;
  // Attendance that starts later inside the window takes the break from its start.
  if (const tBewertungsEintrag* next = FirstAttendanceAfter(day.Lines, rs)) {
    const std::int32_t start = LineStartPosition(*next);
    if (start > rs && start >= ws && start <= we) {
      rs = start;
      re = rs + d * 60;
    }
  }
  if (re > rs) Relabel(day.Lines, RangeOf(rs, re), w.attendance, 1.0, 0, 0, w.profileBreak);
}

void DurationBreak(tErgebnis_Tag& day, const tTagesregeln_Pause& pause, std::int32_t sumMinLaenge,
                   const BreakWageTypes& w) {
  if (day.Sections.Count() == 0) return;
  const std::int32_t firstStart = std::max(BoundaryPosition(day.Sections.First().Start), 0);
  tTagesregeln_Abschnitt section = pause.Abschnitt;
  section.CalcDuration();
  const std::int32_t duration = section.Range.DurationSec;
  std::int32_t rs = firstStart;
  std::int32_t re = rs + duration;
  const std::int32_t f = SumMinutes(day.Lines, w.booked);
  std::int32_t g = SumMinutes(day.Lines, w.profileBreak);
  bool empty = false;

  if (pause.Schwelle.GetSeconds() > 0) {
    tObTime reached;
    if (TimeAtAttendance(day.Lines, pause.Schwelle.GetMinutes(), reached)) {
      rs = reached.GetSeconds();
      re = rs + duration;
    } else {
      empty = true;
    }
    if (!empty && !pause.Kind.IsAbSchwelle()) {
      // Too little attendance after the threshold: the break moves earlier
      // and then stretches over gaps until it covers its length.
      const std::int32_t length = re - rs;
      const std::int32_t after = SumFrom(day.Lines, TimeOf(rs), w.attendance) * 60;
      if (after < length && rs - (length - after) >= 0) {
        rs -= length - after;
        re -= length - after;
        for (int round = 0; round < kMaxAdjustRounds; ++round) {
          const std::int32_t inside = SumOverlap(day.Lines, RangeOf(rs, re), w.attendance) * 60;
          if (inside >= length) break;
          re += length - inside;
        }
      }
    }
  }

  if (pause.Kind.IsTolerant() && f + g > 0) {
    g = g + f - sumMinLaenge;
    if (g > 0) {
      const std::int32_t minimum = pause.MinLaenge.GetMinutes();
      if (f == 0) {
        if (duration < re - rs) empty = true;
      } else if (g < minimum) {
        re = rs + (minimum - g) * 60;
        day.BreakShortened = true;
      } else {
        empty = true;
      }
    }
    // Not over a break already taken: after the later of the last two.
    tObTimeRange lastProfile;
    tObTimeRange lastBooked;
    const bool haveProfile = LatestEnd(day.Lines, w.profileBreak, lastProfile);
    const bool haveBooked = LatestEnd(day.Lines, w.booked, lastBooked);
    if (haveProfile || haveBooked) {
      const tObTimeRange& latest =
          !haveBooked || (haveProfile && WindowEndPosition(lastProfile) >= WindowEndPosition(lastBooked))
              ? lastProfile
              : lastBooked;
      const std::int32_t ls = latest.Start.GetSeconds();
      const std::int32_t le = WindowEndPosition(latest);
      if (rs < le && ls < re) {
        const std::int32_t length = re - rs;
        rs = le;
        re = rs + length;
      }
    }
  }
  if (rs < firstStart) {
    rs += kSecondsOfDay;
    re += kSecondsOfDay;
  }
  if (!empty && re > rs) {
    RelabelMinutes(day.Lines, TimeOf(rs), (re - rs) / 60, 1.0, 0, 0, w.attendance, w.profileBreak);
  }
}

void DeductDay(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, const tTagesregeln& rule,
               const BreakWageTypes& w) {
  std::int32_t sumMinLaenge = 0;
  for (const tTagesregeln_Pause& pause : rule.Pausen) {
    if (!pause.Kind.IsDefined() || !pause.Abschnitt.Kind.IsDefined()) continue;
    if (!result.SlotApplies(pause.Abschnitt.Kind, day.Index, 0, pause.Folgetag)) continue;
    // Afresh per break: the breaks before have taken their part already.
    const std::int32_t a = SumMinutes(day.Lines, w.attendance);
    if (pause.Schwelle.GetSeconds() >= a * 60) continue;
    if (pause.Abschnitt.Kind.IsUhrzeit()) {
      ClockWindowBreak(day, pause, a, w);
    } else {
      DurationBreak(day, pause, sumMinLaenge, w);
    }
    if (pause.MinLaenge.GetSeconds() > 0) sumMinLaenge += pause.MinLaenge.GetMinutes();
  }
}

}  // namespace

void DeductBreaks(tErgebnis_PZE_Vorstufe& result) {
  tLohnart spare[4];
  const BreakWageTypes w{WageTypeOf(result, kLA_Anwesenheit, spare[0]), WageTypeOf(result, kLA_PauseProfil, spare[1]),
                         WageTypeOf(result, kLA_PauseErfasst, spare[2]),
                         WageTypeOf(result, kLA_PauseAusnahme, spare[3])};
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.GrossMinutes > 0 && !day.HasDeviatingBreak && RuleReady(result.LoadDayRule(i))) {
      DeductDay(result, day, result.CurDayRule(), w);
    }
    day.BreakMinutes =
        SumMinutes(day.Lines, w.profileBreak) + SumMinutes(day.Lines, w.booked) + SumMinutes(day.Lines, w.deviating);
    if (result.IsCountedDay(i)) result.BreakTotal += day.BreakMinutes;
  }
}

}  // namespace kalvex
