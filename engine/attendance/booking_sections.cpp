/*
 * Builds each day's time sections from single bookings, then repairs them across midnight and
 * answers queries about them. Bookings reach a day through AddBookingToDay, which fills a free
 * boundary of a section already there or inserts a new section; LoadBookings feeds it the stored
 * bookings and CloseOpenAttendance a go of its own. JoinOverMidnight compares the last section of
 * a day with the first of the next, so it needs the days filled beforehand. The functions at the
 * end only read a section list.
 */
#include "engine/attendance/booking_sections.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "model/settings/global_options.h"
#include "model/bookings/zeitbuchung_io.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

bool IsKnownKind(std::uint8_t kind) {
  return kind == kBuchungKommen || kind == kBuchungGehen || IsLeaveReasonKind(kind);
}

bool Contains(std::span<const std::uint8_t> set, std::uint8_t value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

enum class Side { Start, End };

// Sets one boundary of the section from the booking and carries its marks
// into the day; the section gets its new key where it stands.
void SetBoundary(tErgebnis_Tag& day, TZeitAbschnitt& section, Side side, const tZeitbuchung_PZE& booking,
                 bool keepOriginal) {
  TZeitAbschnittElement& e = side == Side::Start ? section.Start : section.End;
  SetFromBooking(e, booking);
  // The day's flags are only raised here, so one marked booking is enough whatever follows; of
  // several special accounts the last nonzero one stays.
  if (e.Surcharge != 0) day.HasSurcharge = true;
  if (e.Generated) day.HasGeneratedTime = true;
  if (e.SpecialAccount != 0) day.SpecialAccount = e.SpecialAccount;
  // Must come before the copy below, so that the original starts with the same offset as the
  // working boundary.
  e.DayOffset = 0;
  if (keepOriginal) (side == Side::Start ? section.StartOriginal : section.EndOriginal) = e;
  section.MakeKey();
}

void InsertSection(tErgebnis_Tag& day, TZeitAbschnitt section) { day.Sections.Insert(std::move(section)); }

void NewSection(tErgebnis_Tag& day, const tZeitbuchung_PZE& booking, bool keepOriginal) {
  const std::uint8_t k = booking.Art;
  // With nothing to close, a leave booking still ends one section and starts another: at 10:00 it
  // gives one with only an end at 10:00 and one with only a start at 10:00. A come at or before
  // 10:00 can later fill the missing start of the first.
  if (IsLeaveReasonKind(k)) {
    TZeitAbschnitt closing;
    SetBoundary(day, closing, Side::End, booking, keepOriginal);
    InsertSection(day, std::move(closing));
    TZeitAbschnitt absence;
    SetBoundary(day, absence, Side::Start, booking, keepOriginal);
    InsertSection(day, std::move(absence));
  } else if (k == kBuchungGehen || k == kBuchungKommen) {
    TZeitAbschnitt section;
    SetBoundary(day, section, k == kBuchungGehen ? Side::End : Side::Start, booking, keepOriginal);
    InsertSection(day, std::move(section));
  }
}

// A go that finds no open section: from the end of the day's last section
// (turned into a come) to the go.
void SimulatedGoAfterLast(tErgebnis_Tag& day, const tZeitbuchung_PZE& booking, bool keepOriginal) {
  // Refers into the day's list, so everything needed from it is copied before the insert at the
  // end.
  const TZeitAbschnitt& last = day.Sections.Last();
  TZeitAbschnitt section;
  section.Start = last.End;
  // With a last section 08:00-12:00 and a go at 15:00, the new section is 12:00-15:00 and counts
  // as attendance. An end with a leave reason keeps its kind, so the time up to the go stays that
  // absence.
  if (section.Start.Kind == kBuchungGehen) section.Start.Kind = kBuchungKommen;
  if (keepOriginal) {
    section.StartOriginal = last.EndOriginal;
    if (section.StartOriginal.Kind == kBuchungGehen) section.StartOriginal.Kind = kBuchungKommen;
  }
  section.End.Time = booking.Gen_Zeit ? booking.Gen_Uhrzeit : booking.Zeit;
  section.End.IsSet = true;
  section.End.Kind = booking.Art;
  section.End.Origin = booking.Herkunft;
  section.End.DayOffset = 0;
  if (keepOriginal) section.EndOriginal = section.End;
  section.MakeKey();
  InsertSection(day, std::move(section));
}

// Start time of a section for the comparisons: an unset start is 00:00.
std::int32_t StartSeconds(const TZeitAbschnitt& s) { return s.Start.IsSet ? s.Start.Time.GetSeconds() : 0; }

bool IsOpen(const TZeitAbschnitt& s) { return s.Start.IsSet && !s.End.IsSet; }

// Takes the section at index out of its day and puts it back under its
// rebuilt key into `target` (dropped when that key is there already).
void MoveSection(tErgebnis_Tag& from, std::int32_t index, tErgebnis_Tag& target, std::int8_t offset) {
  TZeitAbschnitt s = from.Sections.Remove(index);
  // Offset 0 means "leave the offsets alone", not "reset them": JoinOverMidnight sets an end to
  // the next day and then re-files the section with 0.
  if (offset != 0) {
    s.Start.DayOffset = s.StartOriginal.DayOffset = s.End.DayOffset = s.EndOriginal.DayOffset = offset;
  }
  s.MakeKey();
  target.Sections.Insert(std::move(s));
}

}  // namespace

void AddBookingToDay(tErgebnis_Tag& day, const tZeitbuchung_PZE& booking, bool keepOriginal) {
  const std::uint8_t k = booking.Art;
  if (!IsKnownKind(k)) return;
  if (day.Sections.IsEmpty()) {
    NewSection(day, booking, keepOriginal);
    return;
  }
  const std::int32_t t = booking.Zeit.GetSeconds();
  const bool simulated = booking.Herkunft == kOriginSimulated;
  bool metOpenSection = false;
  // The first section in list order that can take the booking gets it; if none does, the booking
  // falls through to NewSection.
  for (std::int32_t i = 0; i < day.Sections.Count(); ++i) {
    if (k == kBuchungGehen || IsLeaveReasonKind(k)) {
      if (simulated) {
        // A simulated go belongs to the last section that began before it.
        while (i + 1 < day.Sections.Count() && day.Sections.At(i + 1).Start.IsSet &&
               day.Sections.At(i + 1).Start.Time.GetSeconds() < t) {
          ++i;
        }
      }
      TZeitAbschnitt& s = day.Sections.At(i);
      // With 08:00-12:00 and 13:00-open, a go at 17:00 passes the first section, which has its
      // end, and closes the second. A go at 12:30 closes neither, because it lies before 13:00.
      if (!s.End.IsSet && t >= StartSeconds(s)) {
        SetBoundary(day, s, Side::End, booking, keepOriginal);
        if (IsLeaveReasonKind(k)) {
          // The same booking ends the attendance and starts the absence: 08:00-open with a leave
          // at 10:00 becomes 08:00-10:00 and 10:00-open. The insert comes last because it changes
          // the list that s refers into.
          TZeitAbschnitt absence;
          SetBoundary(day, absence, Side::Start, booking, keepOriginal);
          InsertSection(day, std::move(absence));
        }
        return;
      }
      // Settles a simulated go in the first round, since the skip above has already moved to the
      // section it belongs to.
      if (simulated && k == kBuchungGehen) {
        SimulatedGoAfterLast(day, booking, keepOriginal);
        return;
      }
    } else {  // come
      TZeitAbschnitt& s = day.Sections.At(i);
      if (!s.Start.IsSet && s.End.Time.GetSeconds() >= t) {
        SetBoundary(day, s, Side::Start, booking, keepOriginal);
        return;
      }
      // A come ends an open absence and starts attendance at the same time: 10:00-open with a come
      // at 11:00 becomes 10:00-11:00 and 11:00-open.
      if (s.Start.IsSet && IsLeaveReasonKind(s.Start.Kind) && t >= s.Start.Time.GetSeconds() && !s.End.IsSet) {
        SetBoundary(day, s, Side::End, booking, keepOriginal);
        TZeitAbschnitt attendance;
        SetBoundary(day, attendance, Side::Start, booking, keepOriginal);
        InsertSection(day, std::move(attendance));
        return;
      }
      if (IsOpen(s)) metOpenSection = true;
    }
  }
  // A come that found the attendance open and no section that took it.
  // Only then: an open section passed on the way to the one that takes
  // the come is no error, since the come found its place.
  if (metOpenSection) day.Owner->SetDayError(day, kErrorTooManyComes);
  // The booking is kept even when the error was set: 08:00-open and a come at 09:00 leave two open
  // sections.
  NewSection(day, booking, keepOriginal);
}

void LoadBookings(tErgebnis_PZE_Vorstufe& result) {
  // The thread's list, kept from one employee to the next: a batch of
  // employees then reads its bookings without a list allocated for each.
  static thread_local std::vector<tZeitbuchung_PZE> bookings;
  // A failed read must return before the loop, as the kept list may still hold entries of the
  // employee before.
  if (!ReadZeitbuchungenPZE(result.Employee.RecNo, tObDateRange{result.FirstSlotDate, result.LastSlotDate},
                            bookings)) {
    return;
  }
  const TDateTime from = result.From.GetDateTime();
  for (const tZeitbuchung_PZE& booking : bookings) {
    if (booking.Status != 0) continue;
    // The day of From is index 1, so a booking two days later goes to 3 and one from the day
    // before to 0.
    const std::int32_t index = 1 + static_cast<std::int32_t>(booking.Datum.GetDateTime() - from);
    if (!result.HasDay(index)) continue;
    AddBookingToDay(result.Day(index), booking, true);
  }
}

void CloseOpenAttendance(tErgebnis_PZE_Vorstufe& result) {
  if (!result.CloseAtEnd) return;
  tErgebnis_Tag& last = result.Day(result.DayCount);
  const TZeitAbschnitt* s = nullptr;
  if (!last.Sections.IsEmpty()) {
    s = &last.Sections.Last();
  } else if (result.HasDay(result.DayCount - 1) && !result.Day(result.DayCount - 1).Sections.IsEmpty()) {
    // A shift begun the evening before leaves its open section on the previous day.
    s = &result.Day(result.DayCount - 1).Sections.Last();
  }
  if (s == nullptr) {
    result.CloseTime.Clear();
    return;
  }
  // Nothing to close: the last section has its end already, or has no start a go could belong to.
  if (s->End.IsSet || !s->Start.IsSet) {
    result.CloseTime = s->End.IsSet ? s->End.Time : tObTime{};
    return;
  }
  tZeitbuchung_PZE go;
  go.MitID = result.Employee.RecNo;
  go.Datum = result.CalcDate;
  go.Zeit = result.CalcTime;
  go.Art = kBuchungGehen;
  go.Herkunft = kOriginClosingGo;
  // For a section open since 22:00 the day before, a go at 02:00 becomes an end-only section of
  // the last day, the pattern JoinOverMidnight looks for. No original is kept, as nobody booked
  // this go.
  AddBookingToDay(last, go, false);
  result.CloseTime = go.Zeit;
}

void JoinOverMidnight(tErgebnis_PZE_Vorstufe& result) {
  const bool join = GlobalOptions.Opt_08;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    // Also read for LastIndex, so the result must hold one slot beyond it.
    tErgebnis_Tag& next = result.Day(i + 1);
    if (day.Sections.IsEmpty() || next.Sections.IsEmpty()) continue;
    const std::int32_t ai = day.Sections.Count() - 1;
    TZeitAbschnitt& a = day.Sections.At(ai);
    TZeitAbschnitt& b = next.Sections.First();
    if (!(a.Start.IsSet && !a.End.IsSet && b.End.IsSet && !b.Start.IsSet)) continue;
    // A start at 22:00 and an end at 06:00 are joined. A start at 08:00 and an end at 17:00 would
    // span more than a day, so they are split at midnight instead.
    if (join && b.End.Time.GetSeconds() < a.Start.Time.GetSeconds()) {
      // Both ends are copied before the removal below, because b refers into the next day's list.
      // With offset 1, an end at 06:00 lies at 21600 + 86400 = 108000 seconds on the first day's
      // axis.
      a.End = b.End;
      a.End.DayOffset = 1;
      a.EndOriginal = b.EndOriginal;
      a.EndOriginal.DayOffset = 1;
      (void)next.Sections.Remove(0);
      MoveSection(day, ai, day, 0);
    } else {
      a.End.Clear();
      a.End.Time.SetTime(24, 0, 0);
      a.End.IsSet = true;
      a.End.Kind = kBuchungGehen;
      a.End.Origin = kOriginMidnight;
      b.Start.Clear();
      b.Start.IsSet = true;
      b.Start.Kind = kBuchungKommen;
      b.Start.Origin = kOriginMidnight;
    }
  }

  for (std::int32_t j = result.FirstIndex; j <= result.LastIndex; ++j) {
    tErgebnis_Tag& day = result.Day(j);
    tErgebnis_Tag& next = result.Day(j + 1);
    // Each round may bring up a new last or first section, so both are fetched again. Halves split
    // above are not rejoined here, since one ends with a go and the other starts with a come.
    for (bool changed = true; changed;) {
      changed = false;
      if (day.Sections.IsEmpty() || next.Sections.IsEmpty()) break;
      const std::int32_t ai = day.Sections.Count() - 1;
      TZeitAbschnitt& a = day.Sections.At(ai);
      const TZeitAbschnitt& b = next.Sections.First();
      const bool bothWhole = a.Start.IsSet && a.End.IsSet && b.Start.IsSet && b.End.IsSet;
      if (join && bothWhole && a.End.Time.GetSeconds() == b.Start.Time.GetSeconds() && a.End.Kind == b.Start.Kind) {
        // The next day's first section goes on where this day's last ended.
        MoveSection(next, 0, day, 1);
        changed = true;
      } else if (a.Start.IsSet && IsLeaveReasonKind(a.Start.Kind) && !a.End.IsSet && b.Start.IsSet && b.End.IsSet) {
        // An absence open from 22:00 before a section 06:00-14:00 ends at 06:00 with offset 1.
        // Time and kind then equal that section's start, so with Opt_08 the next round moves it
        // over too, if the absence is still the day's last section.
        a.End = b.Start;
        a.End.DayOffset = 1;
        a.EndOriginal = b.StartOriginal;
        a.EndOriginal.DayOffset = 1;
        MoveSection(day, ai, day, 0);
        changed = true;
      }
    }
  }
}

bool IsTimeNearSection(const TZeitAbschnittListe& sections, const tObTime& time, std::int32_t margin,
                       std::span<const std::uint8_t> skipOrigins) {
  const std::int32_t m = std::max(margin, 0);
  for (const TZeitAbschnitt& s : sections) {
    if (Contains(skipOrigins, s.Start.Origin) || Contains(skipOrigins, s.End.Origin)) continue;
    const std::int32_t start = s.Start.IsSet ? s.Start.Time.GetSeconds() : 0;
    tObTimeRange window;
    window.Start.SetSeconds(std::max(start - m * 60, 0));
    // An end too close to midnight for the margin is capped at 24:00: with 15 minutes that holds
    // from 23:45, while 08:00-12:00 gives the window 07:45-12:15.
    if (!s.End.IsSet || s.End.Time.GetMinutes() >= 1440 - m) {
      window.End.SetTime(24, 0, 0);
    } else {
      window.End.SetSeconds(s.End.Time.GetSeconds() + m * 60);
    }
    if (time.IsInRange(window)) return true;
  }
  return false;
}

bool HasBookingOfKinds(const TZeitAbschnittListe& sections, std::span<const std::uint8_t> kinds,
                       std::span<const std::uint8_t> skipOrigins) {
  for (const TZeitAbschnitt& s : sections) {
    for (const TZeitAbschnittElement* e : {&s.Start, &s.End}) {
      // IsSet is tested first because an unset boundary has kind 0, which would pass for leave
      // reason 0.
      if (e->IsSet && Contains(kinds, e->Kind) && !Contains(skipOrigins, e->Origin)) return true;
    }
  }
  return false;
}

std::int32_t CountComeGoPairs(const TZeitAbschnittListe& sections) {
  std::int32_t pairs = 0;
  // Kept across sections, so an absence in between does not break a pair: come 08:00, leave 10:00,
  // come 11:00, go 12:00 counts as one.
  bool open = false;
  for (const TZeitAbschnitt& s : sections) {
    if (s.Start.IsSet && s.Start.Kind == kBuchungKommen) open = true;
    if (open && s.End.IsSet && s.End.Kind == kBuchungGehen) {
      ++pairs;
      open = false;
    }
  }
  return pairs;
}

}  // namespace kalvex
