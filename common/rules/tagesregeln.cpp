/*
 * Implements the day rule's lookups and the conversions between its kind flags and stored type
 * codes. A kind counts as defined through its normal-day or holiday flag, and the counts, searches
 * and duration calculation all depend on that. The two section searches consider defined
 * clock-time sections and return an index from 1, with 0 meaning no match. The full-day checks
 * read the day's own frame and core, not those of the sections.
 */
#include "common/rules/tagesregeln.h"

#include <array>
#include <cstdlib>

namespace kalvex {

namespace {

// Flags Normal, Feier, Exclusive of the legacy codes, by (code + 1) / 2; odd
// codes are clock-time windows, even codes durations.
struct OldKind {
  bool normal, feier, exclusive;
};
constexpr std::array<OldKind, 7> kOldKinds = {{
    {false, false, false},  // 0: undefined
    {true, false, false},   // 1, 2
    {true, false, true},    // 3, 4
    {false, true, false},   // 5, 6
    {true, true, false},    // 7, 8
    {false, true, true},    // 9, 10
    {true, true, true},     // 11, 12
}};

// The end of a full day is written 00:00:00, 24:00:00 or 23:59:59.
bool IsEndOfDay(const tObTime& t) { return t.IsZero() || t.Is24() || t == tObTime(23, 59, 59); }

}  // namespace

// ---- tKindOfTime ----

bool tKindOfTime::IsSet(bool uhrzeit, bool normal, bool feier, bool exclusive) const {
  return Uhrzeit == uhrzeit && Normal == normal && Feier == feier && Exclusive == exclusive;
}

// Holiday and exclusive flags are lost in this code: a window for holidays alone gives 1, which
// From_zTyp reads back as a normal-day window.
int tKindOfTime::To_zTyp() const {
  if (IsUndefined()) return 0;
  return Uhrzeit ? 1 : 2;
}

tKindOfTime& tKindOfTime::From_zTyp(int code) {
  return SetAll(code == 1, code == 1 || code == 2, false, false);
}

tKindOfTime& tKindOfTime::SetUhrzeit(bool value) {
  Uhrzeit = value;
  return *this;
}

tKindOfTime& tKindOfTime::SetNormal(bool value) {
  Normal = value;
  return *this;
}

tKindOfTime& tKindOfTime::SetFeier(bool value) {
  Feier = value;
  return *this;
}

tKindOfTime& tKindOfTime::SetExclusive(bool value) {
  Exclusive = value;
  return *this;
}

tKindOfTime& tKindOfTime::SetAll(bool uhrzeit, bool normal, bool feier, bool exclusive) {
  Uhrzeit = uhrzeit;
  Normal = normal;
  Feier = feier;
  Exclusive = exclusive;
  return *this;
}

int tKindOfTime::GetOldValue() const {
  if (IsUndefined()) return 0;
  // Row 0 is the undefined kind, already handled above. An exclusive normal-day kind matches row
  // 2, giving 3 for a clock-time window and 4 for a duration.
  for (std::size_t row = 1; row < kOldKinds.size(); ++row) {
    const OldKind& k = kOldKinds[row];
    if (k.normal == Normal && k.feier == Feier && k.exclusive == Exclusive) {
      return static_cast<int>(row) * 2 - (Uhrzeit ? 1 : 0);
    }
  }
  return 0;  // not reached: every defined combination has a row
}

tKindOfTime& tKindOfTime::SetByOldValue(int code) {
  // The range check keeps the table index within rows 1 to 6. Integer division puts codes 3 and 4
  // both on row 2, and the odd one becomes the clock-time window.
  if (code < 1 || code > 12) return SetAll(false, false, false, false);
  const OldKind& k = kOldKinds[static_cast<std::size_t>((code + 1) / 2)];
  return SetAll(code % 2 == 1, k.normal, k.feier, k.exclusive);
}

// ---- tKindOfBreak ----

tKindOfBreak& tKindOfBreak::SetAbSchwelle(bool value) {
  AbSchwelle = value;
  return *this;
}

int tKindOfBreak::To_pTyp() const {
  // Checked first, so a Tolerant flag left on an undefined break has no effect.
  if (!Defined) return -1;
  return Tolerant ? 2 : 1;
}

tKindOfBreak& tKindOfBreak::From_pTyp(int code) {
  Defined = code == 1 || code == 2;
  Tolerant = code == 2;
  return *this;
}

// ---- sections and valuation entries ----

void tTagesregeln_Abschnitt::CalcDuration() {
  if (Kind.IsUndefined()) {
    Range.DurationMin = 0;
    Range.DurationSec = 0;
  } else if (Kind.IsUhrzeit()) {
    Range.CalcDurationMin();
    Range.CalcDurationSec();
  } else {
    // For a duration, End holds the maximum rather than a closing time, so the length comes from
    // Start alone.
    Range.DurationMin = Range.Start.GetMinutes();
    Range.DurationSec = Range.Start.GetSeconds();
  }
}

void tTagesregeln_Werte::Clear() {
  *this = tTagesregeln_Werte{};
  // Stores 1.0 in place of the initial 0.0. Both read as 1.0 through Faktor, but operator==
  // compares the stored value.
  SetFaktor(1.0);
}

// ---- tTagesregeln ----

void tTagesregeln::SetDefaults() {
  // Wipes Nummer, the texts and all sections too, so fill those in after this call.
  Clear();
  Nacht.Start = {22, 0, 0};
  Nacht.End = {6, 0, 0};
  tObRound toMinute;
  toMinute.Step = {0, 1, 0};
  toMinute.Threshold = {0, 0, 30};
  for (tObRound& r : Rundungen) r = toMinute;
  RundMehr = toMinute;
  RundFehl = toMinute;
}

int tTagesregeln::CountDefinedAbschnitte() const {
  int n = 0;
  for (const auto& a : Abschnitte) n += a.Kind.IsDefined() ? 1 : 0;
  return n;
}

int tTagesregeln::CountExclusiveAbschnitte() const {
  int n = 0;
  for (const auto& a : Abschnitte) n += a.Kind.IsDefined() && a.Kind.IsExclusive() ? 1 : 0;
  return n;
}

int tTagesregeln::FindAbschnittByTime(const tObTime& time) const {
  if (CountDefinedAbschnitte() == 0) return 0;
  // Modes above 1 switch the search by time off.
  if (AnwSwitchMode > 1) return 0;
  const std::int32_t t = time.GetSeconds();
  int winner = 0;
  std::int32_t winnerDist = 0;
  std::int32_t winnerFrameDist = 0;
  for (int i = Abschnitte.Low; i <= Abschnitte.High; ++i) {
    const tTagesregeln_Abschnitt& a = Abschnitte[i];
    if (!a.Kind.IsDefined() || !a.Kind.IsUhrzeit()) continue;
    const std::int32_t dist = std::abs(t - a.Range.Start.GetSeconds());
    const std::int32_t fromFrame = t - a.Rahmen.Start.GetSeconds();
    const std::int32_t frameDist = std::abs(fromFrame);
    // The nearest section start wins, whether before or after the time. For 10:00, starts at 08:00
    // and 12:00 tie at 7200 seconds; with frames from 07:00 and 11:30 the second is nearer, 5400
    // against 10800. If the frame distances tie as well, the lower index stays.
    bool take = winner == 0 || dist < winnerDist;
    if (!take && dist == winnerDist && frameDist < winnerFrameDist) {
      // On equal distance the section whose frame starts nearer wins; in mode
      // 1 only while the time lies at most AnwSwitchValue after that frame start.
      take = AnwSwitchMode == 0 || fromFrame <= AnwSwitchValue.GetSeconds();
    }
    if (take) {
      winner = i;
      winnerDist = dist;
      winnerFrameDist = frameDist;
    }
  }
  return winner;
}

int tTagesregeln::FindAbschnittByRange(const tObTimeRange& window) const {
  int winner = 0;
  std::int32_t best = 0;
  for (int i = Abschnitte.Low; i <= Abschnitte.High; ++i) {
    const tTagesregeln_Abschnitt& a = Abschnitte[i];
    if (!a.Kind.IsDefined() || !a.Kind.IsUhrzeit()) continue;
    const std::int32_t overlap = a.Range.GetOverlapMinutes(window);
    // Starting from 0 with a strict comparison, a section without overlap never wins; overlaps of
    // 30, 45 and 45 minutes pick the second section.
    if (overlap > best) {
      best = overlap;
      winner = i;
    }
  }
  return winner;
}

bool tTagesregeln::HasFullDayRahmen() const {
  return !KeinRahmen && GleitBeginn.Start.IsZero() && IsEndOfDay(GleitEnde.End) && !NoFullDayRahmen;
}

bool tTagesregeln::HasFullDayKern() const {
  // A day without a core counts as full-day here, whereas a day without a frame does not pass
  // HasFullDayRahmen.
  if (KeinKern) return true;
  return GleitBeginn.End.IsZero() && IsEndOfDay(GleitEnde.Start);
}

}  // namespace kalvex
