/*
 * Connects the list template to the database readers and owns the four process-wide caches, which
 * sit together in one function-local static. A per-run list that misses a number while the caches
 * are open asks GlobalCache for the cache of its kind, and that cache calls Rules::Read on a miss
 * of its own. OpenCalcCaches and CloseCalcCaches bracket the period; each opening gets a new
 * generation, by which the run lists tell whether their copies still match.
 */
#include "engine/attendance/rule_lists.h"

#include "common/base/basefunc.h"
#include "model/access/run_prefetch.h"
#include "model/lookups/lohnart_cache.h"
#include "model/master/tagesregeln_io.h"
#include "model/master/wochenregeln_read.h"
#include "model/roster/schichtplan_io.h"
#include "platform/utf8.h"

namespace kalvex {

// ---- readers ----

std::string WageTypeRules::SearchKey(std::string_view nummer) {
  // Ten characters, not bytes: a number with an umlaut keeps it whole.
  return utf8::Left(TrimLeadingZeros(nummer), 10);
}

bool WageTypeRules::Read(tLohnart& record, std::string_view nummer) {
  return ReadLohnartByNummer(record, std::string(nummer));
}

bool DayRuleRules::Read(tTagesregeln& record, std::int32_t nummer) { return ReadTagesregelnByNummer(record, nummer); }

bool WeekRuleRules::Read(tWochenregeln& record, std::int32_t nummer) {
  return ReadWochenregelnByNummer(record, nummer);
}

bool ShiftPlanRules::Read(TSchichtPlanAusw& record, std::int32_t nummer) {
  return ReadSchichtplanByNummer(record, nummer);
}

// ---- the process-wide caches ----

namespace {

struct CalcCaches {
  bool active = false;
  std::uint64_t generation = 0;  // of the last opening
  std::unique_ptr<tLohnartListe_Cache> wageTypes;
  std::unique_ptr<tTagesregelnListe_Cache> dayRules;
  std::unique_ptr<tWochenregelnListe_Cache> weekRules;
  std::unique_ptr<tSchichtplanListe_Cache> shiftPlans;
};

CalcCaches& Caches() {
  static CalcCaches caches;
  return caches;
}

}  // namespace

namespace rule_lists_detail {

// The pointer parameter is a mere tag that picks the overload; SearchOrRead passes nullptr.
RuleList<WageTypeRules, false>* GlobalCache(const WageTypeRules*) {
  return Caches().wageTypes.get();
}
RuleList<DayRuleRules, false>* GlobalCache(const DayRuleRules*) {
  return Caches().dayRules.get();
}
RuleList<WeekRuleRules, false>* GlobalCache(const WeekRuleRules*) {
  return Caches().weekRules.get();
}
RuleList<ShiftPlanRules, false>* GlobalCache(const ShiftPlanRules*) {
  return Caches().shiftPlans.get();
}

}  // namespace rule_lists_detail

void OpenCalcCaches() {
  CloseCalcCaches();
  CalcCaches& c = Caches();
  c.wageTypes = std::make_unique<tLohnartListe_Cache>(200, 100);
  c.dayRules = std::make_unique<tTagesregelnListe_Cache>(300, 100);
  c.weekRules = std::make_unique<tWochenregelnListe_Cache>(200, 100);
  c.shiftPlans = std::make_unique<tSchichtplanListe_Cache>(200, 100);
  // Counting up from 0 makes the first opening 1, which leaves 0 to mean "no copy taken yet" in
  // copiedFrom_.
  ++c.generation;
  c.active = true;
  // The per-employee rows of the batch, fetched once for its selection.
  OpenRunPrefetch();
}

void CloseCalcCaches() {
  CalcCaches& c = Caches();
  // Cleared before the lists go: SearchOrRead tests CachesActive first, and a run list then reads
  // the database itself.
  c.active = false;
  CloseRunPrefetch();
  c.shiftPlans.reset();
  c.weekRules.reset();
  c.dayRules.reset();
  c.wageTypes.reset();
}

bool CachesActive() { return Caches().active; }

std::uint64_t CalcCachesGeneration() { return Caches().generation; }

tLohnartListe_Cache* WageTypeCache() { return Caches().wageTypes.get(); }

// Wert 150 against 125 answers 1; with equal Wert, StfWert 10 against 20 answers 2. An empty
// Nummer counts as unknown.
int CompareWageTypes(tLohnartListe& wageTypes, std::string_view nummerA, std::string_view nummerB) {
  const tLohnart* a = wageTypes.Lend(nummerA);
  const tLohnart* b = wageTypes.Lend(nummerB);
  if (a == nullptr || b == nullptr || a->Nummer.empty() || b->Nummer.empty()) return 0;
  if (a->Wert != b->Wert) return a->Wert > b->Wert ? 1 : 2;
  if (a->StfWert != b->StfWert) return a->StfWert > b->StfWert ? 1 : 2;
  return 0;
}

}  // namespace kalvex
