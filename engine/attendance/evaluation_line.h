// Evaluation lines: which wage type applies to which stretch of a day. A
// line runs from Range.Start to Range.End; the next-day flags say that an
// end lies on the following day. The operations on a day's lines are in
// line_operations.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/core/indexed_array.h"
#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "engine/attendance/line_text.h"
#include "engine/attendance/sorted_value_list.h"
#include "engine/attendance/wage_type_number.h"

namespace kalvex {

// The sort key of a line: start hour (24 added on the next day), minute,
// second, the same of the end; hours compare whole, so an off-day line far
// beyond 48:00 still sorts after all others.
std::uint64_t MakeLineKey(const tObTime& start, bool startNextDay, const tObTime& end, bool endNextDay);

class tBewertungsEintrag {
 public:
  std::uint64_t Key = 0;
  std::int32_t DayIndex = 0;
  tObDate Date;
  bool StartNextDay = false;
  bool EndNextDay = false;
  tObTimeRange Range;
  WageTypeNumber WageType;
  bool Internal = false;  // an internal wage type (internal_wage_types.h)
  std::uint8_t Account = 0;  // time account 1..10 booked by the line, 0 none
  double AccountFactor = 0;  // percent for the account; 0 counts as 100
  bool Credit = false;       // manual credit to the account
  bool Debit = false;        // manual debit from the account
  bool Flag3 = false;
  WageTypeNumber PairWageType;  // accompanies a manual account change
  bool Recalc = false;          // AccChg_Recalc of the account change
  // Marks of the later steps: 3 is set by MarkWageType (weekly levels),
  // 4 by MarkWageTypeNumber (no account factor).
  IndexedArray<bool, 1, 4> Marks;
  bool Processed = false;  // work mark of the cutting operations
  std::uint8_t Mark2 = 0;
  std::uint8_t Mark3 = 0;
  LineText Text;  // up to 255 characters, kept by the result (line_text.h)
  std::uint8_t Flag4 = 0;

  // Reading 0 gives 1.0, writing 0 stores 1.0.
  double Faktor() const { return faktor_ == 0.0 ? 1.0 : faktor_; }
  void SetFaktor(double value) { faktor_ = value == 0.0 ? 1.0 : value; }

  // Wage types empty, Faktor 1.0, everything else 0.
  void Clear() { *this = tBewertungsEintrag{}; }
  void Assign(const tBewertungsEintrag& source) { *this = source; }
  void AssignTo(tBewertungsEintrag& target) const { target = *this; }
  void MakeKey() { Key = MakeLineKey(Range.Start, StartNextDay, Range.End, EndNextDay); }

 private:
  double faktor_ = 1.0;
};

// A day's list inserts and removes lines in the middle all the time: a line
// that is plain bytes moves as one block with the lines behind it, where a
// line holding a text of its own would be moved member by member.
static_assert(std::is_trivially_copyable_v<tBewertungsEintrag>,
              "an evaluation line must stay plain bytes: its text lives in the result (line_text.h)");
#ifdef NDEBUG
// Two cache lines: the steps walk, shift and copy lines all the time.
static_assert(sizeof(tBewertungsEintrag) == 128, "an evaluation line fills two cache lines exactly");
#endif

struct LineKeyPolicy {
  static std::uint64_t KeyOf(const tBewertungsEintrag& l) { return l.Key; }
  static int Compare(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

// The lines of a day in key order; a new line goes in front of lines with
// an equal key.
class tBewertungsListe : public SortedValueList<tBewertungsEintrag, LineKeyPolicy> {
 public:
  tBewertungsListe() : SortedValueList(40, true) {}
};

}  // namespace kalvex
