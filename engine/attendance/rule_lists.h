// The rule lists of the attendance evaluation: wage types, day rules, week
// rules and shift plans, each kept in a list of its own per run and, while
// the production-order evaluation has them open, in four process-wide
// caches, so that a record is read once per run (or once per recalculation
// of many employees).
//
// One template serves the eight lists. A record in a list keeps its address
// until the list is freed, so a step may hold on to what Lend answers for
// the rest of the run. FindOrLoad copies; Lend lends.
//
// Keys: wage types by Nummer (text of at most 10 characters, searched
// without blanks and leading zeros); rules and plans by their integer
// Nummer. Rules that only the run builds (week rules from time models, their
// day rules, day rules derived from deployments) are never in the database:
// they are found once the step that built them inserted them.
//
// Errors: a missing record answers false (FindOrLoad clears the caller's
// record); database errors of the readers reach the caller.
//
// One caller at a time: the caches are process state without a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/core/collections.h"
#include "common/rules/lohnart.h"
#include "common/rules/tagesregeln.h"
#include "common/rules/wochenregeln.h"
#include "engine/attendance/wage_type_number.h"
#include "model/roster/schichtplan.h"

namespace kalvex {

// ---- what each kind of list holds and how it reads a record ----

struct WageTypeRules {
  using Record = tLohnart;
  using Key = std::string_view;
  static std::string_view KeyOf(const tLohnart& r) { return r.Nummer; }
  static int Compare(std::string_view a, std::string_view b) { return CompareBytes(a, b); }
  // The text searched for: without blanks and leading zeros, 10 characters.
  static std::string SearchKey(std::string_view nummer);
  // Whether the number is its own search key already (the common case),
  // so that a look-up needs no copy of it.
  static bool IsSearchKey(std::string_view nummer) {
    if (nummer.empty() || nummer.size() > 10 || nummer.front() == ' ' || nummer.front() == '0' ||
        nummer.back() == ' ') {
      return false;
    }
    for (const char c : nummer) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  }
  // Reads the wage type by the number as given.
  static bool Read(tLohnart& record, std::string_view nummer);
};

struct DayRuleRules {
  using Record = tTagesregeln;
  using Key = std::int32_t;
  static std::int32_t KeyOf(const tTagesregeln& r) { return r.Nummer; }
  static int Compare(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
  static std::int32_t SearchKey(std::int32_t nummer) { return nummer; }
  static bool Read(tTagesregeln& record, std::int32_t nummer);
};

struct WeekRuleRules {
  using Record = tWochenregeln;
  using Key = std::int32_t;
  static std::int32_t KeyOf(const tWochenregeln& r) { return r.Nummer; }
  static int Compare(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
  static std::int32_t SearchKey(std::int32_t nummer) { return nummer; }
  static bool Read(tWochenregeln& record, std::int32_t nummer);
};

struct ShiftPlanRules {
  using Record = TSchichtPlanAusw;
  using Key = std::int32_t;
  static std::int32_t KeyOf(const TSchichtPlanAusw& r) { return r.Nummer; }
  static int Compare(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
  static std::int32_t SearchKey(std::int32_t nummer) { return nummer; }
  static bool Read(TSchichtPlanAusw& record, std::int32_t nummer);
};

// Whether the process-wide caches (below) are open; and a number for each
// opening of them, never 0 and never the same twice in a process, so that
// what was done once for an open cache may be skipped until they are opened
// again.
bool CachesActive();
std::uint64_t CalcCachesGeneration();

// ---- the lists ----

template <class Rules>
struct RuleKeyPolicy {
  static decltype(auto) KeyOf(const typename Rules::Record& r) { return Rules::KeyOf(r); }
  static int Compare(const typename Rules::Key& a, const typename Rules::Key& b) { return Rules::Compare(a, b); }
};

// A list of rule records without duplicates. PerRun: a list of one
// evaluation, which reads through the process-wide cache of its kind while
// the caches are open; otherwise the process-wide cache itself.
template <class Rules, bool PerRun>
class RuleList : public TObSortedCollection<typename Rules::Record, RuleKeyPolicy<Rules>> {
  using Base = TObSortedCollection<typename Rules::Record, RuleKeyPolicy<Rules>>;

 public:
  using Record = typename Rules::Record;
  using Argument = std::conditional_t<std::is_same_v<typename Rules::Key, std::string_view>, std::string_view,
                                      std::int32_t>;

  RuleList(std::int32_t limit, std::int32_t delta) : Base(limit, delta) {}

  // The record of the number, read and kept when not yet held; nullptr when
  // there is none. The record stays at its address while the list lives.
  const Record* Lend(Argument number);
  // The same for a line's wage-type number. Wage types are found by the
  // handle of their number (wage_type_number.h): a record lent for a
  // handle before answers without a search.
  const Record* Lend(const WageTypeNumber& number)
    requires std::is_same_v<Argument, std::string_view>;
  // The record a handle was lent for before, while it is still at its
  // place; nullptr otherwise (Lend then searches). Inline: the line steps
  // ask for the wage type of every line.
  const Record* LendKnown(WageTypeHandle handle) const
    requires std::is_same_v<Argument, std::string_view>
  {
    if (handle >= byHandle_.size()) return nullptr;
    const ByHandle& known = byHandle_[handle];
    if (known.record == nullptr || known.index >= this->Count() || this->begin()[known.index] != known.record) {
      return nullptr;
    }
    return known.record;
  }
  // A copy of that record into `record`; false with `record` cleared when
  // there is none.
  bool FindOrLoad(Argument number, Record& record) {
    if (const Record* found = Lend(number)) {
      record = *found;
      return true;
    }
    record.Clear();
    return false;
  }
  // Inserts a record the run built itself; false (and the record freed)
  // when the list holds that number already.
  bool InsertRecord(std::unique_ptr<Record> record) {
    ownRecords_ = true;
    return this->InsertOrFree(std::move(record)) != nullptr;
  }
  // Whether every record is a copy of the open process-wide cache's, as it
  // is still: no record the run built or read itself, no number noted as
  // missing, the caches not opened again since. Such a list answers every
  // number as a new list would, only without copying the records again.
  bool HoldsOnlyCacheCopies() const {
    return !ownRecords_ && CachesActive() && (copiedFrom_ == 0 || copiedFrom_ == CalcCachesGeneration());
  }

 private:
  using Missing = std::conditional_t<std::is_same_v<Argument, std::string_view>, std::string, std::int32_t>;

  // The record by a search of the list, then the caches and the table.
  const Record* SearchOrRead(Argument number);
  const Record* LendByHandle(WageTypeHandle handle, std::string_view number);

  const Record* Keep(std::unique_ptr<Record> record);

  // Numbers the database did not have, as asked: a day that asks for an
  // unknown rule again costs no query (the list lives for one run, or one
  // open cache period). So a rule or wage type written while the list
  // lives stays missing until the next run, or the next opening of the
  // caches: every day of a run, and every employee of one recalculation,
  // sees the same master data.
  std::set<Missing, std::less<>> missing_;
  // Records lent by handle, with their place in the list when lent; a record
  // still at that place answers (the list only grows while a run uses it).
  struct ByHandle {
    const Record* record = nullptr;
    std::int32_t index = -1;
  };
  std::vector<ByHandle> byHandle_;
  // For HoldsOnlyCacheCopies: the cache generation the copies came from
  // (0 before the first), and whether the list has records of its own.
  std::uint64_t copiedFrom_ = 0;
  bool ownRecords_ = false;
};

using tLohnartListe_Cache = RuleList<WageTypeRules, false>;
using tLohnartListe = RuleList<WageTypeRules, true>;
using tTagesregelnListe_Cache = RuleList<DayRuleRules, false>;
using tTagesregelnListe = RuleList<DayRuleRules, true>;
using tWochenregelnListe_Cache = RuleList<WeekRuleRules, false>;
using tWochenregelnListe = RuleList<WeekRuleRules, true>;
using tSchichtplanListe_Cache = RuleList<ShiftPlanRules, false>;
using tSchichtplanListe = RuleList<ShiftPlanRules, true>;

// ---- the process-wide caches ----

// Creates the four caches (wage types 200/100, day rules 300/100, week
// rules 200/100, shift plans 200/100) and opens the batch prefetch of the
// per-employee rows (model/access/run_prefetch.h). Caches that are open
// already are freed first: a second open starts afresh instead of losing
// the first.
void OpenCalcCaches();
// Frees the caches (prefetch, shift plans, week rules, day rules, wage
// types); nothing when none is open.
void CloseCalcCaches();

// The open wage-type cache, nullptr while the caches are closed.
tLohnartListe_Cache* WageTypeCache();

// Ranks two wage types of the run's list: 1 when A has the higher Wert (on
// equal Wert the higher StfWert), 2 when B has, 0 when they are equal or one
// of them is unknown.
int CompareWageTypes(tLohnartListe& wageTypes, std::string_view nummerA, std::string_view nummerB);

// ---- template members ----

namespace rule_lists_detail {
// The open cache of the kind of Rules (chosen by the pointer's type).
RuleList<WageTypeRules, false>* GlobalCache(const WageTypeRules*);
RuleList<DayRuleRules, false>* GlobalCache(const DayRuleRules*);
RuleList<WeekRuleRules, false>* GlobalCache(const WeekRuleRules*);
RuleList<ShiftPlanRules, false>* GlobalCache(const ShiftPlanRules*);
}  // namespace rule_lists_detail

template <class Rules, bool PerRun>
const typename Rules::Record* RuleList<Rules, PerRun>::Lend(Argument number) {
  if constexpr (std::is_same_v<Argument, std::string_view>) {
    // A number longer than a wage-type number holds has no handle of its own.
    if (number.size() <= WageTypeNumber::kMaxLength) return LendByHandle(WageTypeHandleOf(number), number);
  }
  return SearchOrRead(number);
}

template <class Rules, bool PerRun>
const typename Rules::Record* RuleList<Rules, PerRun>::SearchOrRead(Argument number) {
  std::int32_t index = 0;
  bool held = false;
  if constexpr (std::is_same_v<typename Rules::Key, std::string_view>) {
    held = Rules::IsSearchKey(number) ? this->Search(number, index)
                                      : this->Search(typename Rules::Key(Rules::SearchKey(number)), index);
  } else {
    held = this->Search(Rules::SearchKey(number), index);
  }
  if (held) return this->At(index);
  if constexpr (PerRun) {
    if (CachesActive()) {
      if (auto* cache = rule_lists_detail::GlobalCache(static_cast<const Rules*>(nullptr))) {
        const Record* shared = cache->Lend(number);
        if (shared == nullptr) return nullptr;
        const std::uint64_t generation = CalcCachesGeneration();
        if (copiedFrom_ != 0 && copiedFrom_ != generation) ownRecords_ = true;
        copiedFrom_ = generation;
        return Keep(std::make_unique<Record>(*shared));
      }
    }
  }
  ownRecords_ = true;  // read here, or noted as missing: not the cache's
  if (missing_.find(number) != missing_.end()) return nullptr;
  auto record = std::make_unique<Record>();
  record->Clear();
  if (!Rules::Read(*record, number)) {
    missing_.emplace(number);
    return nullptr;
  }
  return Keep(std::move(record));
}

template <class Rules, bool PerRun>
const typename Rules::Record* RuleList<Rules, PerRun>::Lend(const WageTypeNumber& number)
  requires std::is_same_v<Argument, std::string_view>
{
  return LendByHandle(number.Handle(), number.View());
}

template <class Rules, bool PerRun>
const typename Rules::Record* RuleList<Rules, PerRun>::LendByHandle(WageTypeHandle handle, std::string_view number) {
  if (const Record* known = LendKnown(handle)) return known;
  const Record* found = SearchOrRead(number);
  if (found == nullptr || handle == 0) return found;
  std::int32_t index = 0;
  if (!this->Search(Rules::KeyOf(*found), index) || this->At(index) != found) return found;
  if (handle >= byHandle_.size()) byHandle_.resize(handle + 1);
  byHandle_[handle] = ByHandle{found, index};
  return found;
}

template <class Rules, bool PerRun>
const typename Rules::Record* RuleList<Rules, PerRun>::Keep(std::unique_ptr<Record> record) {
  // A record stored under a key other than the one searched (a wage type
  // whose Nummer keeps leading zeros) may be held already: then the held
  // one answers and the new one is freed.
  if constexpr (std::is_same_v<Record, tLohnart>) {
    // The line operations then match the record's lines without looking
    // its Nummer up.
    if (record->NummerHandle == 0 || record->HandleNummer != record->Nummer) {
      record->NummerHandle = WageTypeHandleOf(record->Nummer);
      record->HandleNummer = record->Nummer;
    }
  }
  const Record* raw = record.get();
  if (this->Insert(std::move(record))) return raw;
  std::int32_t index = 0;
  this->Search(Rules::KeyOf(*raw), index);
  return this->At(index);
}

}  // namespace kalvex
