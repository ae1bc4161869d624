// The small lists of an attendance result: rule links (which week or day
// rule a profile assigns over which dates), manual starts of shift-plan
// cycles, wage-type sums, absence-reason sums and the day wage-type list.
// Each owns its items and keeps them in key order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/collections.h"
#include "common/core/indexed_array.h"
#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "engine/attendance/sorted_value_list.h"
#include "engine/attendance/wage_type_number.h"

namespace kalvex {

// ---- rule links ----

inline constexpr std::uint8_t kLinkWeekRule = 5;
inline constexpr std::uint8_t kLinkDayRule = 6;
inline constexpr std::uint8_t kLinkSourceTimeModel = 7;

// A week or day rule assigned to a date range.
class tVerknEintrag {
 public:
  std::string Key;  // MakeKey
  std::uint8_t Kind = 0;  // kLinkWeekRule or kLinkDayRule
  tObDateRange Range;
  std::int32_t RuleNumber = 0;
  IndexedArray<std::int32_t, 1, 10> AccountsOff;  // 0 for an empty position
  std::uint8_t Source = 0;  // kLinkSourceTimeModel: a week rule made from a time model

  // Kind as a character, the four key bytes of From and of To, RuleNumber
  // with leading zeros to five digits. Longer numbers keep all their digits
  // (time-model rules have seven): cut, two of them over one range collide.
  void MakeKey();
};

struct LinkKeyPolicy {
  static std::string_view KeyOf(const tVerknEintrag& e) { return e.Key; }
  static int Compare(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
};

class tVerknListe : public TObSortedCollection<tVerknEintrag, LinkKeyPolicy> {
 public:
  tVerknListe() : TObSortedCollection(20, 5) {}
  // Index of the first link of the kind whose range holds the date; -1 none.
  std::int32_t FindLink(std::uint8_t kind, const tObDate& date) const;
  // The same for the links of one rule number.
  std::int32_t FindLinkOf(std::uint8_t kind, std::int32_t number, const tObDate& date) const;
};

// ---- manual starts of shift-plan cycles ----

inline constexpr std::uint8_t kManStShiftPlan = 4;

// Kind as a character and the number with leading zeros to ten digits.
std::string MakeManStKey(std::uint8_t kind, std::int32_t number);

class tManStEintrag {
 public:
  std::string Key;
  std::uint8_t Kind = kManStShiftPlan;
  std::int32_t PlanNumber = 0;
  std::int32_t StartWeek = 0;  // 1..52
  tObDate StartDate;
};

struct ManStKeyPolicy {
  static std::string_view KeyOf(const tManStEintrag& e) { return e.Key; }
  static int Compare(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
};

class tManStListe : public TObSortedCollection<tManStEintrag, ManStKeyPolicy> {
 public:
  tManStListe() : TObSortedCollection(60, 10) {}
};

// ---- wage-type sums ----

class tLASummenEintrag {
 public:
  std::string WageType;  // up to 10 characters
  std::uint8_t Flag = 0;
  std::int32_t Minutes = 0;
  std::int32_t Value = 0;
  std::int32_t Percent = 100;
  std::uint8_t Mark = 0;
};

struct WageTypeSumKeyPolicy {
  static std::string_view KeyOf(const tLASummenEintrag& e) { return e.WageType; }
  static int Compare(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
};

class tLASummenListe : public TObSortedCollection<tLASummenEintrag, WageTypeSumKeyPolicy> {
 public:
  tLASummenListe() : TObSortedCollection(60, 10) {}
  // The sum of a wage type; nullptr when there is none.
  tLASummenEintrag* FindSum(std::string_view wageType) const { return Find(wageType); }
  // The same for a line's number. A number found before answers by its
  // handle while its sum is still at its place and still that number's:
  // the sums step adds every line, and a month has few wage types.
  tLASummenEintrag* FindSum(const WageTypeNumber& wageType);

 private:
  struct KnownSum {
    tLASummenEintrag* sum = nullptr;
    std::int32_t index = -1;
  };
  std::vector<KnownSum> byHandle_;
};

// Adds minutes to the sum of the wage type, or starts a sum with the flag,
// the minutes and 100 percent.
void AddWageTypeSum(tLASummenListe& list, std::string_view wageType, std::uint8_t flag, std::int32_t minutes);
void AddWageTypeSum(tLASummenListe& list, const WageTypeNumber& wageType, std::uint8_t flag, std::int32_t minutes);

// ---- absence-reason sums ----

// One sum per absence reason; the later steps fill the values.
class tFGSummenEintrag {
 public:
  std::int32_t Reason = 0;  // Nummer of the absence reason: the key
  std::int32_t Days = 0;
  std::int32_t Minutes = 0;
};

struct ReasonSumKeyPolicy {
  static std::int32_t KeyOf(const tFGSummenEintrag& e) { return e.Reason; }
  static int Compare(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

class tFGSummenListe : public TObSortedCollection<tFGSummenEintrag, ReasonSumKeyPolicy> {
 public:
  tFGSummenListe() : TObSortedCollection(60, 10) {}
};

// ---- day wage-type list ----

class tLA_TagEintrag {
 public:
  std::uint16_t Key = 0;  // month and day of Date
  tObDate Date;
  tObTime Time1;
  tObTime Time2;
  std::int32_t Value1 = 0;
  std::int32_t Value2 = 0;

  void MakeKey() { Key = static_cast<std::uint16_t>((Date.Month & 0xFF) << 8 | (Date.Day & 0xFF)); }
};

struct DayWageTypeKeyPolicy {
  static std::uint16_t KeyOf(const tLA_TagEintrag& e) { return e.Key; }
  static int Compare(std::uint16_t a, std::uint16_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

// The entries by value, with duplicates: the run adds one for every
// attendance line of every day, and an entry of its own on the heap cost
// an allocation each.
class tLA_Tagesliste : public SortedValueList<tLA_TagEintrag, DayWageTypeKeyPolicy> {
 public:
  tLA_Tagesliste() : SortedValueList(100, true) {}
};

}  // namespace kalvex
