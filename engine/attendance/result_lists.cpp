/*
 * Builds the text keys of rule links and manual starts, looks links up by date and gathers minutes
 * per wage type. The keys carry padded numbers so that comparing bytes also orders non-negative
 * numbers of equal width. Sums are reached by text or, faster, by the handle of a wage-type
 * number, and both ways lead to the same list entries.
 */
#include "engine/attendance/result_lists.h"

#include <cstdio>
#include <memory>

#include "platform/utf8.h"

namespace kalvex {

namespace {

// The number with leading zeros to at least `width` digits; a negative one
// keeps its sign in front.
std::string PadNumber(std::int32_t number, int width) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, number);
  return buffer;
}

}  // namespace

void tVerknEintrag::MakeKey() {
  // The key is a copy of the fields: it must be made again when one of them changes, and before
  // the list sorts by it.
  Key.clear();
  Key.push_back(static_cast<char>(Kind));
  Key += Range.From.GetKey();
  Key += Range.To.GetKey();
  Key += PadNumber(RuleNumber, 5);
}

// Where ranges overlap, the link earlier in key order wins.
std::int32_t tVerknListe::FindLink(std::uint8_t kind, const tObDate& date) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    const tVerknEintrag& e = *At(i);
    if (e.Kind == kind && e.Range.ContainsDate(date)) return i;
  }
  return -1;
}

std::int32_t tVerknListe::FindLinkOf(std::uint8_t kind, std::int32_t number, const tObDate& date) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    const tVerknEintrag& e = *At(i);
    if (e.Kind == kind && e.RuleNumber == number && e.Range.ContainsDate(date)) return i;
  }
  return -1;
}

std::string MakeManStKey(std::uint8_t kind, std::int32_t number) {
  return std::string(1, static_cast<char>(kind)) + PadNumber(number, 10);
}

tLASummenEintrag* tLASummenListe::FindSum(const WageTypeNumber& wageType) {
  const WageTypeHandle handle = wageType.Handle();
  // With duplicates a search answers the first of equal numbers, which the
  // handle need not name.
  if (Duplicates() || handle == 0) return FindSum(wageType.View());
  if (handle < byHandle_.size()) {
    const KnownSum& known = byHandle_[handle];
    // The place is checked before the remembered pointer is followed, as the sum may have moved or
    // been freed since. When an insert shifts it from index 3 to 4, the check fails and the search
    // below stores the new place.
    if (known.sum != nullptr && known.index < Count() && begin()[known.index] == known.sum &&
        known.sum->WageType == wageType.View()) {
      return known.sum;
    }
  }
  std::int32_t index = 0;
  if (!Search(wageType.View(), index)) return nullptr;
  if (handle >= byHandle_.size()) byHandle_.resize(handle + 1);
  byHandle_[handle] = KnownSum{At(index), index};
  return At(index);
}

void AddWageTypeSum(tLASummenListe& list, const WageTypeNumber& wageType, std::uint8_t flag, std::int32_t minutes) {
  // An existing sum takes the minutes and keeps its flag; the flag passed in counts only for a new
  // sum.
  if (tLASummenEintrag* sum = list.FindSum(wageType)) {
    sum->Minutes += minutes;
    return;
  }
  AddWageTypeSum(list, wageType.View(), flag, minutes);
}

void AddWageTypeSum(tLASummenListe& list, std::string_view wageType, std::uint8_t flag, std::int32_t minutes) {
  if (tLASummenEintrag* sum = list.FindSum(wageType)) {
    sum->Minutes += minutes;
    return;
  }
  auto sum = std::make_unique<tLASummenEintrag>();
  sum->WageType = utf8::Left(wageType, 10);  // characters: never half an umlaut
  sum->Flag = flag;
  sum->Minutes = minutes;
  list.InsertOrFree(std::move(sum));
}

}  // namespace kalvex
