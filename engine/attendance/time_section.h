// Time sections of a day: a come and a go, or a go with a leave reason and
// the come back, cut from the clock bookings. A section's boundaries carry
// their clock time and a day offset (-1 previous day, 0 the day itself, 1
// the next day), so a night shift stays one section of the day it began.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/obtime.h"
#include "engine/attendance/sorted_value_list.h"

namespace kalvex {

class tZeitbuchung_PZE;

// Origins the evaluation writes into boundaries itself.
inline constexpr std::uint8_t kOriginSurchargeByException = 3;
inline constexpr std::uint8_t kOriginMidnight = 5;
inline constexpr std::uint8_t kOriginSimulated = 12;
inline constexpr std::uint8_t kOriginClosingGo = 23;

// One boundary of a time section.
class TZeitAbschnittElement {
 public:
  tObTime Time;
  bool IsSet = false;
  std::uint8_t Kind = 0;    // 'K' come, 'G' go, 0..29 went with that leave reason
  std::uint8_t Origin = 0;  // Herkunft of the booking or one of the codes above
  bool Generated = false;   // Gen_Zeit
  tObTime GeneratedTime;    // Gen_Uhrzeit
  std::uint8_t Surcharge = 0;
  std::uint8_t SpecialAccount = 0;  // account 1..10 of Sonder_Kto, 0 none
  std::int8_t DayOffset = 0;

  void Clear() { *this = TZeitAbschnittElement{}; }
  void Assign(const TZeitAbschnittElement& source) { *this = source; }
  void AssignTo(TZeitAbschnittElement& target) const { target = *this; }

  friend bool operator==(const TZeitAbschnittElement&, const TZeitAbschnittElement&) = default;
};

// The kind of an end that no booking set: a simulated come's section
// closed by the next section's start. It is neither a come nor a go, and
// not the unset kind 0, which would read as leave reason 0 ("Pause").
inline constexpr std::uint8_t kKindClosedEnd = 0xFF;

// Whether a booking kind is a leave reason (went with a reason).
inline bool IsLeaveReasonKind(std::uint8_t kind) { return kind <= 29; }

// The sort key of a section: start day offset, start time, end day offset,
// end time, packed so that comparing the integers compares the keys as the
// text of those eight values would (whole hours, not a byte each).
std::uint64_t MakeSectionKey(const TZeitAbschnittElement& start, const TZeitAbschnittElement& end);

class TZeitAbschnitt {
 public:
  std::uint64_t Key = 0;
  TZeitAbschnittElement Start;
  TZeitAbschnittElement StartOriginal;  // the start as booked
  std::uint8_t StartFlag = 0;
  std::int32_t StartValue = 0;
  tObTime StartTime2;
  TZeitAbschnittElement End;
  TZeitAbschnittElement EndOriginal;  // the end as booked
  std::uint8_t EndFlag = 0;
  std::int32_t EndValue = 0;
  tObTime EndTime2;
  std::int32_t Minutes = 0;
  std::string Text;  // up to 255 characters

  void Clear() { *this = TZeitAbschnitt{}; }
  void Assign(const TZeitAbschnitt& source) { *this = source; }
  void AssignTo(TZeitAbschnitt& target) const { target = *this; }
  // Key := the key of the current boundaries. A section whose boundaries
  // change keeps its old key until this is called.
  void MakeKey() { Key = MakeSectionKey(Start, End); }
};

struct SectionKeyPolicy {
  static std::uint64_t KeyOf(const TZeitAbschnitt& s) { return s.Key; }
  static int Compare(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

// The sections of a day in key order. A second section with a key already
// present is refused, not kept beside the first: two bookings that give
// the same section keep the first, and no step has to tell two sections of
// one start and end apart.
class TZeitAbschnittListe : public SortedValueList<TZeitAbschnitt, SectionKeyPolicy> {
 public:
  TZeitAbschnittListe() : SortedValueList(30, false) {}
};

}  // namespace kalvex
