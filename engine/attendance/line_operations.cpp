/*
 * Edits, searches and sums the valuation lines of a list, each a time range with a wage type, an
 * account and factors. Windows and lines are compared as seconds from the start of the line's day,
 * with next-day times counted on beyond 24:00. Cutting and relabelling split a line at the
 * window's edges and insert the parts again, which shifts indexes, so the walk then starts over.
 * The Processed mark keeps a finished line from being taken twice; it has to be clear when such an
 * operation begins and is cleared at its end. Whoever changes a line's times must also bring its
 * duration up to date, because several sums read the stored minutes.
 */
#include "engine/attendance/line_operations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/attendance/internal_wage_types.h"

namespace kalvex {

namespace {

// Longest off-day or duration line: keeps every time within 16-bit hours.
constexpr std::int32_t kMaxLineMinutes = 3'000'000;

std::int32_t WindowStart(const tObTimeRange& w) { return w.Start.GetSeconds(); }
// A window 22:00 to 06:00 ends at 108000. Equal ends stay an empty window here, which overlaps no
// line.
std::int32_t WindowEnd(const tObTimeRange& w) {
  const std::int32_t e = w.End.GetSeconds();
  return e < w.Start.GetSeconds() ? e + kSecondsOfDay : e;
}

// Whether two texts are equal, compared in place: wage-type numbers are a
// few bytes, and a call of memcmp for them cost more than the search by
// handle it guards. From 8 to 16 bytes two overlapping words cover every
// byte; a byte loop over them cost as much as the rest of the lookup.
bool SameShortText(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  // For 10 characters the two words cover bytes 0 to 7 and 2 to 9. Below 8 a word would read past
  // the text, and above 16 the middle would go uncompared, so other lengths take the loop.
  if (n >= 8 && n <= 16) {
    std::uint64_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&a1, a.data() + n - 8, 8);
    std::memcpy(&b1, b.data() + n - 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  std::size_t k = 0;
  while (k < n && a[k] == b[k]) ++k;
  return k == n;
}

// The handle of a wage type's Nummer: the one its run's list noted, when
// it still belongs to that Nummer.
WageTypeHandle HandleOf(const tLohnart& wageType) {
  const std::string& held = wageType.HandleNummer;
  const std::string& nummer = wageType.Nummer;
  // A handle of 0 means none was noted. The comparison catches a record whose Nummer was changed
  // after its handle was noted.
  if (wageType.NummerHandle != 0 && SameShortText(held, nummer)) return wageType.NummerHandle;
  return WageTypeHandleOf(nummer);
}

// The lines of one wage type, found by handle: the number's handle is
// looked up once per operation, then each line compares a number. A number
// longer than a line holds matches no line, as its text would not.
class WageTypeMatch {
 public:
  explicit WageTypeMatch(std::string_view nummer)
      : fits_(nummer.size() <= WageTypeNumber::kMaxLength), handle_(fits_ ? WageTypeHandleOf(nummer) : 0) {}
  explicit WageTypeMatch(const tLohnart& wageType)
      : fits_(wageType.Nummer.size() <= WageTypeNumber::kMaxLength), handle_(fits_ ? HandleOf(wageType) : 0) {}
  // A number that does not fit has handle_ 0, so fits_ must be tested too; otherwise it would
  // match lines whose own handle is 0.
  bool operator()(const tBewertungsEintrag& line) const { return fits_ && line.WageType.Handle() == handle_; }

 private:
  bool fits_;
  WageTypeHandle handle_;
};

// An empty Nummer selects every line.
class WageTypeSelection {
 public:
  // Used by the operations that change or copy lines. SumOverlap and FindOverlapping differ: for
  // them an empty Nummer selects nothing.
  explicit WageTypeSelection(const tLohnart& wageType) : all_(wageType.Nummer.empty()), match_(wageType) {}
  bool operator()(const tBewertungsEintrag& line) const { return all_ || match_(line); }

 private:
  bool all_;
  WageTypeMatch match_;
};

// Account 0 stands for none: 11 or -1 is stored as 0, and the account sums pass over such a line.
std::uint8_t AccountOrNone(std::int32_t account) {
  return account >= 0 && account <= 10 ? static_cast<std::uint8_t>(account) : 0;
}

// Number, handle and internal mark are set together, since the matching compares only the handle.
void SetWageType(tBewertungsEintrag& line, const tLohnart& wageType) {
  line.WageType.Assign(wageType.Nummer, HandleOf(wageType));
  line.Internal = wageType.Intern;
}

// Leaves times, duration and key alone; a caller that also moves the line does so through
// SetLinePositions.
void RelabelLine(tBewertungsEintrag& line, double faktor, double accountFactor, std::int32_t account,
             const tLohnart& newWageType) {
  SetWageType(line, newWageType);
  line.Account = AccountOrNone(account);
  line.AccountFactor = accountFactor;
  line.SetFaktor(faktor);
}

// The overlap of the line with [ws, we]; false when there is none.
struct Overlap {
  // Seconds on the same scale as the window; from and to form a range only when FindOverlap
  // answered true.
  std::int32_t lineStart, lineEnd, from, to;
  bool inside;
};
bool FindOverlap(const tBewertungsEintrag& line, std::int32_t ws, std::int32_t we, Overlap& o) {
  o.lineStart = LineStartPosition(line);
  o.lineEnd = LineEndPosition(line);
  o.from = std::max(o.lineStart, ws);
  o.to = std::min(o.lineEnd, we);
  o.inside = o.lineStart >= ws && o.lineEnd <= we;
  return o.from < o.to;
}

// Takes the line at index out and puts back its parts before and after
// [ws, we], marked Processed; answers the line as it was.
tBewertungsEintrag KeepOuterParts(tBewertungsListe& lines, std::int32_t index, const Overlap& o) {
  tBewertungsEintrag original = lines.Remove(index);
  if (o.lineStart < o.from) {
    tBewertungsEintrag before = original;
    SetLinePositions(before, o.lineStart, o.from);
    before.Processed = true;
    lines.Insert(std::move(before));
  }
  if (o.lineEnd > o.to) {
    tBewertungsEintrag after = original;
    SetLinePositions(after, o.to, o.lineEnd);
    after.Processed = true;
    lines.Insert(std::move(after));
  }
  return original;
}

// Half a minute rounds up: 89 seconds give 1, 90 give 2.
std::int32_t SecondsToMinutes(std::int32_t seconds) { return (seconds + 30) / 60; }

bool TimeAt(tBewertungsListe& lines, std::int32_t amount, std::string_view wageType, bool inSeconds,
            tObTime& time) {
  // These cases leave time untouched, whereas an amount the lines do not reach clears it.
  if (amount < 0 || lines.IsEmpty()) return false;
  std::int64_t sum = 0;
  const WageTypeMatch selected(wageType);
  for (tBewertungsEintrag& line : lines) {
    if (!selected(line)) continue;
    RecalcLineDuration(line);
    const std::int64_t before = sum;
    sum += inSeconds ? line.Range.DurationSec : line.Range.DurationMin;
    // An amount reached exactly at a line's end answers that end, not the start of the next line;
    // amount 0 answers the start of the first selected line.
    if (sum < amount) continue;
    const std::int32_t unit = inSeconds ? kSecondsOfDay : 1440;
    const std::int32_t start = inSeconds ? line.Range.Start.GetSeconds() : line.Range.Start.GetMinutes();
    std::int64_t at = (amount + start - before) % unit;
    if (at < 0) at += unit;
    if (inSeconds) {
      time.SetSecondsOfDay(static_cast<std::int32_t>(at));
    } else {
      time.SetMinutesOfDay(static_cast<std::int32_t>(at));
    }
    // Times of the next day are given as hours from 24 on: 180 minutes into a line from 22:00 wrap
    // to 01:00, which lies before the start and becomes 25:00.
    if (line.StartNextDay || at < start) time.Hour = static_cast<std::uint16_t>(time.Hour + 24);
    return true;
  }
  time.Clear();
  return false;
}

}  // namespace

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. NaN gives 0, and values out of
// range are held at the limits before the cast, which would be undefined for them.
std::int32_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::nearbyint(value);
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(r);
}

// 02:00 with StartNextDay is position 93600.
std::int32_t LineStartPosition(const tBewertungsEintrag& line) {
  return line.Range.Start.GetSeconds() + (line.StartNextDay ? kSecondsOfDay : 0);
}

// An end before the start is taken as the following day even if EndNextDay is not set.
std::int32_t LineEndPosition(const tBewertungsEintrag& line) {
  const std::int32_t start = LineStartPosition(line);
  std::int32_t end = line.Range.End.GetSeconds() + (line.EndNextDay ? kSecondsOfDay : 0);
  if (end < start) end += kSecondsOfDay;
  return end;
}

// The start has to be set first, since SetLineEndPosition builds key and duration from both ends.
// A position of exactly 24:00 counts as the next day.
void SetLinePositions(tBewertungsEintrag& line, std::int32_t start, std::int32_t end) {
  line.Range.Start.SetSecondsOfDay(start);
  line.StartNextDay = start > kSecondsOfDay - 1;
  SetLineEndPosition(line, end);
}

void SetLineEndPosition(tBewertungsEintrag& line, std::int32_t end) {
  line.Range.End.SetSecondsOfDay(end);
  line.EndNextDay = end > kSecondsOfDay - 1;
  line.MakeKey();
  RecalcLineDuration(line);
}

// The line stays in the list at its place with no length; later overlap tests and IsNonEmptyLine
// pass over it.
void EmptyLine(tBewertungsEintrag& line) {
  line.Range.Start = line.Range.End;
  line.StartNextDay = line.EndNextDay;
  line.Range.DurationMin = 0;
  line.Range.DurationSec = 0;
}

// Positions past midnight stay above 24:00, so the window compares directly with line positions.
// Its duration fields are not filled.
tObTimeRange SecondsWindow(std::int32_t fromSeconds, std::int32_t toSeconds) {
  tObTimeRange window;
  window.Start.SetSeconds(fromSeconds);
  window.End.SetSeconds(toSeconds);
  return window;
}

tObTimeRange LineWindow(const tBewertungsEintrag& line) {
  return SecondsWindow(LineStartPosition(line), LineEndPosition(line));
}

// Minutes are the difference of the two minute values, not the rounded seconds, so the two
// durations can differ slightly. Since both come from the times, a negative duration stored by
// AddDurationLine or AddOffDayLine does not survive a call.
void RecalcLineDuration(tBewertungsEintrag& line) {
  const std::int32_t start = LineStartPosition(line);
  std::int32_t end = line.Range.End.GetSeconds() + (line.EndNextDay ? kSecondsOfDay : 0);
  const bool wraps = end < start;
  if (wraps) end += kSecondsOfDay;
  line.Range.DurationSec = end - start;
  const std::int32_t startMin = line.Range.Start.GetMinutes() + (line.StartNextDay ? 1440 : 0);
  const std::int32_t endMin = line.Range.End.GetMinutes() + (line.EndNextDay ? 1440 : 0) + (wraps ? 1440 : 0);
  line.Range.DurationMin = endMin - startMin;
}

// Equal clock times alone do not mean empty: 00:00 to 00:00 with only EndNextDay set lasts 24
// hours.
bool IsNonEmptyLine(const tBewertungsEintrag& line) {
  return !(line.Range.Start == line.Range.End) || line.StartNextDay != line.EndNextDay;
}

// A mark left standing would make the next CutOut, Relabel or CopyOverlap skip the line.
void ClearProcessed(tBewertungsListe& lines) {
  for (tBewertungsEintrag& line : lines) line.Processed = false;
}

void ClearMark2(tBewertungsListe& lines) {
  for (tBewertungsEintrag& line : lines) line.Mark2 = 0;
}

// A range 22:00 to 30:00 is stored as 22:00 to 06:00 with EndNextDay, and so is 22:00 to 06:00.
// Exactly 24:00 stays a time of the same day here. The flags must be settled before the duration
// is computed, and the key before the insert.
void AddLine(tBewertungsListe& lines, std::int32_t dayIndex, const tObDate& date, const tObTimeRange& range,
             std::int32_t account, const tLohnart& wageType) {
  tBewertungsEintrag line;
  line.DayIndex = dayIndex;
  line.Date = date;
  line.Range = range;
  if (range.Start.GetSeconds() > kSecondsOfDay) {
    line.Range.Start.SetSecondsOfDay(range.Start.GetSeconds());
    line.StartNextDay = true;
  }
  if (range.End.GetSeconds() > kSecondsOfDay) {
    line.Range.End.SetSecondsOfDay(range.End.GetSeconds());
    line.EndNextDay = true;
  }
  if (line.Range.End.GetSeconds() < line.Range.Start.GetSeconds()) line.EndNextDay = true;
  RecalcLineDuration(line);
  SetWageType(line, wageType);
  line.Account = AccountOrNone(account);
  line.MakeKey();
  lines.Insert(std::move(line));
}

// Lines wholly inside the window are emptied, not removed; others keep their parts outside it.
// Each pass changes one line and starts again, until no selected line overlaps.
void CutOut(tBewertungsListe& lines, const tObTimeRange& window, const tLohnart& wageType) {
  const std::int32_t ws = WindowStart(window);
  const std::int32_t we = WindowEnd(window);
  const WageTypeSelection selects(wageType);
  for (bool changed = true; changed;) {
    changed = false;
    for (std::int32_t i = 0; i < lines.Count(); ++i) {
      tBewertungsEintrag& line = lines.At(i);
      Overlap o;
      if (!selects(line) || line.Processed || !FindOverlap(line, ws, we, o)) continue;
      if (o.inside) {
        EmptyLine(line);
      } else {
        KeepOuterParts(lines, i, o);
      }
      changed = true;
      break;
    }
  }
  ClearProcessed(lines);
}

// Answers the minutes that got the new wage type. A line reaching over the window is split, and
// only the part inside changes.
std::int32_t Relabel(tBewertungsListe& lines, const tObTimeRange& window, const tLohnart& wageType, double faktor,
                     double accountFactor, std::int32_t account, const tLohnart& newWageType) {
  const std::int32_t ws = WindowStart(window);
  const std::int32_t we = WindowEnd(window);
  const WageTypeSelection selects(wageType);
  std::int32_t moved = 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (std::int32_t i = 0; i < lines.Count(); ++i) {
      tBewertungsEintrag& line = lines.At(i);
      Overlap o;
      if (!selects(line) || line.Processed || !FindOverlap(line, ws, we, o)) continue;
      if (o.inside) {
        // Changed in place: its times and so its place stay.
        RelabelLine(line, faktor, accountFactor, account, newWageType);
        // Without the mark a later pass would take the line again when the new wage type is
        // selected too, as with an empty Nummer, and count its minutes twice.
        line.Processed = true;
        RecalcLineDuration(line);
        moved += line.Range.DurationMin;
        continue;
      }
      tBewertungsEintrag part = KeepOuterParts(lines, i, o);
      SetLinePositions(part, o.from, o.to);
      RelabelLine(part, faktor, accountFactor, account, newWageType);
      part.Processed = true;
      const std::int32_t minutes = part.Range.DurationMin;
      // A part the list refuses, answered by a negative index, does not count as moved; the
      // minutes are read before the part is moved away.
      if (lines.Insert(std::move(part)) >= 0) moved += minutes;
      changed = true;
      break;
    }
  }
  ClearProcessed(lines);
  return moved;
}

bool RelabelMinutes(tBewertungsListe& lines, const tObTime& startTime, std::int32_t minutes, double faktor,
                    double accountFactor, std::int32_t account, const tLohnart& wageType,
                    const tLohnart& newWageType) {
  if (minutes < 0) return false;
  std::int32_t remaining = minutes;
  tObTimeRange window;
  window.Start = startTime;
  window.End.SetSeconds(startTime.GetSeconds() + remaining * 60);
  for (;;) {
    const std::int32_t moved = Relabel(lines, window, wageType, faktor, accountFactor, account, newWageType);
    if (moved >= remaining) return true;
    // No progress ends the search, also when the first window lies wholly in a gap before the next
    // line.
    if (moved <= 0) return false;
    tObTimeRange next;
    if (!NextLineAfter(lines, startTime, wageType, next)) return false;
    remaining -= moved;
    window.Start = next.Start;
    window.End.SetSeconds(next.Start.GetSeconds() + remaining * 60);
  }
}

// The originals keep their wage type and times; the copy of the overlapping part stands beside
// them under the new one.
void CopyOverlap(tBewertungsListe& lines, const tObTimeRange& window, const tLohnart& wageType, double faktor,
                 double accountFactor, std::int32_t account, const tLohnart& newWageType) {
  const std::int32_t ws = WindowStart(window);
  const std::int32_t we = WindowEnd(window);
  const WageTypeSelection selects(wageType);
  // The lines before `from` are passed over or processed. A copy goes in
  // processed, so after one went in the first i + 1 lines are (the ones
  // before its original, the copy, and the original moved by at most one):
  // the walk starts again at i, where it would find what a walk from the
  // first line finds.
  std::int32_t from = 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (std::int32_t i = from; i < lines.Count(); ++i) {
      tBewertungsEintrag& line = lines.At(i);
      if (!selects(line) || line.Processed) continue;
      line.Processed = true;
      Overlap o;
      if (!FindOverlap(line, ws, we, o)) continue;
      tBewertungsEintrag copy = line;
      if (!o.inside) SetLinePositions(copy, o.from, o.to);
      RelabelLine(copy, faktor, accountFactor, account, newWageType);
      lines.Insert(std::move(copy));  // Processed, like its original
      from = i;
      changed = true;
      break;
    }
  }
  ClearProcessed(lines);
}

// Lines inside the window count their recomputed minutes, cut ones the rounded seconds of the
// overlap: 08:00 to 12:00 in a window from 11:00 to 13:00 adds 60.
std::int32_t SumOverlap(tBewertungsListe& lines, const tObTimeRange& window, const tLohnart& wageType) {
  if (wageType.Nummer.empty()) return 0;
  const std::int32_t ws = WindowStart(window);
  const std::int32_t we = WindowEnd(window);
  std::int32_t sum = 0;
  const WageTypeMatch selected(wageType);
  for (tBewertungsEintrag& line : lines) {
    Overlap o;
    if (!selected(line) || !FindOverlap(line, ws, we, o)) continue;
    if (o.inside) {
      RecalcLineDuration(line);
      sum += line.Range.DurationMin;
    } else {
      sum += SecondsToMinutes(o.to - o.from);
    }
  }
  return sum;
}

std::int32_t SumFrom(tBewertungsListe& lines, const tObTime& startTime, const tLohnart& wageType) {
  tObTimeRange window;
  window.Start = startTime;
  // 48:00 takes in the lines of the next day as well.
  window.End.SetTime(48, 0, 0);
  return SumOverlap(lines, window, wageType);
}

bool FindOverlapping(const tBewertungsListe& lines, const tObTimeRange& window, const tLohnart& wageType,
                     tObTimeRange& range) {
  if (wageType.Nummer.empty()) return false;
  const std::int32_t ws = WindowStart(window);
  const std::int32_t we = WindowEnd(window);
  const WageTypeMatch selected(wageType);
  for (const tBewertungsEintrag& line : lines) {
    Overlap o;
    if (selected(line) && FindOverlap(line, ws, we, o)) {
      // The range of the whole line is answered, not just the overlap, and without the line's
      // next-day flags.
      range = line.Range;
      return true;
    }
  }
  return false;
}

// Adds the durations as stored, so negative ones lower the sum.
std::int32_t SumMinutes(const tBewertungsListe& lines, const tLohnart& wageType) {
  std::int32_t sum = 0;
  const WageTypeMatch selected(wageType);
  for (const tBewertungsEintrag& line : lines) {
    if (selected(line)) sum += line.Range.DurationMin;
  }
  return sum;
}

namespace {

template <class Marked>
std::int32_t SumMarked(const tBewertungsListe& lines, tLohnartListe& wageTypes, Marked marked) {
  std::int32_t sum = 0;
  for (const tBewertungsEintrag& line : lines) {
    // Lines without a wage type, or with one the list does not lend, add nothing.
    if (line.WageType.empty()) continue;
    const tLohnart* w = wageTypes.Lend(line.WageType);
    if (w != nullptr && marked(*w)) sum += line.Range.DurationMin;
  }
  return sum;
}

}  // namespace

std::int32_t SumOvertimeMinutes(const tBewertungsListe& lines, tLohnartListe& wageTypes) {
  return SumMarked(lines, wageTypes, [](const tLohnart& w) { return w.Ueberstunden; });
}

std::int32_t SumNightMinutes(const tBewertungsListe& lines, tLohnartListe& wageTypes) {
  return SumMarked(lines, wageTypes, [](const tLohnart& w) { return w.Nachtstunden; });
}

// A percent of 0 counts as not set and leaves the minutes whole. 50 minutes at 125 percent are
// 62.5 and become 62.
std::int32_t WeightedMinutes(std::int32_t minutes, double percent) {
  // 100 leaves the minutes as they are, exactly as rounding minutes * 1.0.
  return percent == 0 || percent == 100 ? minutes : RoundHalfEven(minutes * percent / 100.0);
}

// A line on account 3 with that account's own minus wage type, 99999203, counts 0; the minus wage
// type of another account does not exclude it.
std::int32_t BookedAccountMinutes(const tBewertungsEintrag& line) {
  if (line.Account < 1 || line.Account > 10 || AccountOfMinusLA(line.WageType) == line.Account) return 0;
  return WeightedMinutes(line.Range.DurationMin, line.AccountFactor);
}

// Each line is rounded before adding: two lines of 50 minutes at 125 percent give 124, not 125.
std::int32_t SumAccountMinutes(const tBewertungsListe& lines, std::int32_t account) {
  if (account < 1 || account > 10) return 0;
  std::int32_t sum = 0;
  for (const tBewertungsEintrag& line : lines) {
    if (line.Account == account) sum += BookedAccountMinutes(line);
  }
  return sum;
}

// Counts in seconds, so that seconds in the attendance times are not lost; TimeAtWageType counts
// whole minutes.
bool TimeAtAttendance(tBewertungsListe& lines, std::int32_t minutes, tObTime& time) {
  if (minutes < 0) return false;
  return TimeAt(lines, minutes * 60, kLA_Anwesenheit, true, time);
}

bool TimeAtWageType(tBewertungsListe& lines, std::int32_t minutes, std::string_view wageType, tObTime& time) {
  return TimeAt(lines, minutes, wageType, false, time);
}

bool NextLineAfter(const tBewertungsListe& lines, const tObTime& time, const tLohnart& wageType,
                   tObTimeRange& range) {
  // The extra second passes over a line ending exactly at the time. A line running across it is
  // answered from there: 08:00 to 12:00 asked at 10:00 gives 10:00:01 to 12:00, rounded to 120
  // minutes.
  const std::int32_t after = time.GetSeconds() + 1;
  const WageTypeMatch selected(wageType);
  for (const tBewertungsEintrag& line : lines) {
    if (!selected(line) || !IsNonEmptyLine(line)) continue;
    const std::int32_t end = LineEndPosition(line);
    if (end < after) continue;
    const std::int32_t start = std::max(LineStartPosition(line), after);
    range.Start.SetSeconds(start);
    range.End.SetSeconds(end);
    range.DurationSec = end - start;
    range.DurationMin = SecondsToMinutes(end - start);
    return true;
  }
  return false;
}

bool LatestEnd(const tBewertungsListe& lines, const tLohnart& wageType, tObTimeRange& range) {
  const tBewertungsEintrag* latest = nullptr;
  const WageTypeMatch selected(wageType);
  for (const tBewertungsEintrag& line : lines) {
    if (!selected(line) || !IsNonEmptyLine(line)) continue;
    if (latest == nullptr || line.Range.End.GetSeconds() > latest->Range.End.GetSeconds()) latest = &line;
  }
  if (latest == nullptr) return false;
  range = latest->Range;
  return true;
}

// Works in days: an end at 06:00 of the next day is the line's date plus 1.25, so lines of
// different dates compare correctly. Without attendance the answer is 0.
TDateTime LatestAttendanceEnd(const tBewertungsListe& lines) {
  TDateTime latest = 0;
  const WageTypeMatch attendance(kLA_Anwesenheit);
  for (const tBewertungsEintrag& line : lines) {
    if (!attendance(line) || !IsNonEmptyLine(line)) continue;
    const TDateTime end = line.Date.GetDateTime() + (line.EndNextDay ? 1.0 : 0.0) +
                          static_cast<TDateTime>(line.Range.End.GetSeconds()) / kSecondsOfDay;
    latest = std::max(latest, end);
  }
  return latest;
}

// The end time holds the amount without sign, the duration the sign if asked for: -90 gives an end
// of 01:30 and a duration of -90 with keepSign, else 90.
void AddDurationLine(tBewertungsListe& lines, std::int32_t dayIndex, const tObDate& date, bool keepSign,
                     std::uint8_t mark2, std::int32_t minutes, std::int32_t account, const tLohnart& wageType) {
  // 3,000,000 minutes are 50,000 hours, and their seconds still fit 32 bits; the limit also keeps
  // std::abs within range.
  minutes = std::clamp(minutes, -kMaxLineMinutes, kMaxLineMinutes);
  tBewertungsEintrag line;
  line.DayIndex = dayIndex;
  line.Date = date;
  line.Range.End.SetMinutes(std::abs(minutes));
  line.Range.DurationMin = minutes >= 0 || keepSign ? minutes : -minutes;
  line.Range.DurationSec = line.Range.DurationMin * 60;
  line.Mark2 = mark2;
  line.Account = AccountOrNone(account);
  SetWageType(line, wageType);
  line.MakeKey();
  lines.Insert(std::move(line));
}

// The range starts at kEndOfLines and is as long as the amount without sign, while the duration
// always keeps the sign. RecalcLineDuration is not called here, as it would drop it.
void AddOffDayLine(tBewertungsListe& lines, std::int32_t dayIndex, const tObDate& date, std::uint8_t mark2,
                   std::int32_t minutes, std::int32_t account, const tLohnart& wageType) {
  minutes = std::clamp(minutes, -kMaxLineMinutes, kMaxLineMinutes);
  tBewertungsEintrag line;
  line.DayIndex = dayIndex;
  line.Date = date;
  line.Range.Start.SetSeconds(kEndOfLines);
  line.Range.End.SetSeconds(kEndOfLines + std::abs(minutes) * 60);
  line.Range.DurationMin = minutes;
  line.Range.DurationSec = minutes * 60;
  line.Mark2 = mark2;
  line.Account = AccountOrNone(account);
  SetWageType(line, wageType);
  line.MakeKey();
  lines.Insert(std::move(line));
}

void MarkWageType(tBewertungsListe& lines, std::string_view wageType) {
  const WageTypeMatch selected(wageType);
  for (tBewertungsEintrag& line : lines) {
    if (selected(line)) line.Marks[3] = true;
  }
}

// Uses a mark of its own, so a line can carry this one and that of MarkWageType side by side.
void MarkWageTypeNumber(tBewertungsListe& lines, std::string_view wageType) {
  const WageTypeMatch selected(wageType);
  for (tBewertungsEintrag& line : lines) {
    if (selected(line)) line.Marks[4] = true;
  }
}

// Affects later account sums only, not the duration; a percent of 0 books the full minutes.
void SetAccount(tBewertungsListe& lines, std::string_view wageType, std::int32_t account, double percent) {
  const WageTypeMatch selected(wageType);
  for (tBewertungsEintrag& line : lines) {
    if (!selected(line)) continue;
    line.Account = AccountOrNone(account);
    line.AccountFactor = percent;
  }
}

// The start stays and the end moves. With step 15 and threshold 10 minutes, 08:00 to 12:12 is 16
// steps and 12 minutes over, so it becomes 17 steps and ends at 12:15; 12:08 falls back to 12:00.
void RoundLines(tBewertungsListe& lines, std::string_view wageType, const tObRound& rounding) {
  const std::int32_t step = rounding.Step.GetSeconds();
  const std::int32_t threshold = rounding.Threshold.GetSeconds();
  const WageTypeMatch selected(wageType);
  for (tBewertungsEintrag& line : lines) {
    if (!selected(line)) continue;
    RecalcLineDuration(line);
    std::int32_t seconds = std::max(line.Range.DurationMin, 0) * 60;
    if (step > 0) {
      // Durations may pass 24 hours: no wrap as with clock times.
      seconds = step * (seconds / step + (seconds % step < threshold ? 0 : 1));
    }
    std::int32_t end = (seconds + 30) / 60 + line.Range.Start.GetMinutes();
    // An end already on the next day returns to a clock time: 22:00 plus 240 minutes is 1560 and
    // becomes 120, or 02:00, with the flag carrying the day.
    if (end > 1440 && line.EndNextDay) end %= 1440;
    line.Range.End.SetMinutes(end);
    RecalcLineDuration(line);
  }
}

}  // namespace kalvex
