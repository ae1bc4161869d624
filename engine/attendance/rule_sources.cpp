/*
 * Finds the rule of each day slot from exceptions, the duty roster and the profile assignments.
 * ExceptionRules and DutyRoster mark the days they settle with RuleByException, and ProfileRules
 * does not write to such days. ProfileRules puts shift plans straight onto the days but turns week
 * rules, day rules and time models into entries of result.Links, from which WeekRulesFromLinks and
 * DayRulesFromLinks later choose by the first booking. ExceptionRules has to run before
 * ProfileRules: it collects the manual starts that shift plans use, and it empties the week-rule
 * list at its end.
 */
#include "engine/attendance/rule_sources.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "model/settings/global_options.h"
#include "engine/attendance/planned_begin.h"
#include "model/lookups/wochenregeln_io.h"
#include "model/master/stamm_tables.h"
#include "model/master/tagesregeln_io.h"
#include "model/master/wochenregeln_read.h"
#include "model/master/zeitmodell.h"
#include "model/roster/ausnahme_io.h"
#include "model/roster/mitprofil_io.h"
#include "model/roster/schichtplan_io.h"
#include "platform/db/query.h"

namespace kalvex {

namespace {

// Values of man_Art, which tell what man_Plan refers to. man_Plan is a record number, so each case
// first translates it into the Nummer by which the run's lists are searched.
constexpr std::uint8_t kManArtShiftPlan = 1;
constexpr std::uint8_t kManArtWeekRule = 2;
constexpr std::uint8_t kManArtDayRule = 3;
constexpr std::uint8_t kManArtTimeModel = 7;

// The days of `range` within the slots: first and last, false when none.
bool CommonDays(const tErgebnis_PZE_Vorstufe& result, const tObDateRange& range, tObDate& first, tObDate& last) {
  return ClipToWindow(range, tObDateRange{result.FirstSlotDate, result.LastSlotDate}, first, last);
}

template <class Action>
void ForEachDay(tErgebnis_PZE_Vorstufe& result, const tObDate& first, const tObDate& last, Action action) {
  const std::int32_t from = result.IndexOfDate(first);
  const std::int32_t to = result.IndexOfDate(last);
  // Clamped to the slots in use, so an index outside FirstIndex..LastIndex touches no day.
  for (std::int32_t i = std::max(from, result.FirstIndex); i <= std::min(to, result.LastIndex); ++i) {
    action(result.Day(i));
  }
}

// Accounts switched off by a profile (references to the account master).
void SetAccountsOffFromProfile(IndexedArray<std::int32_t, 1, 10>& off, const tMitProfil& profil) {
  const std::int32_t refs[3] = {profil.DisKto1, profil.DisKto2, profil.DisKto3};
  for (int i = 1; i <= 3; ++i) {
    // The profile stores record numbers while the day keeps account numbers. A reference that is
    // unset or yields no number leaves its position as it was.
    const std::int32_t n = refs[i - 1] > 0 ? GetZeitkontoNummerByRecNo(refs[i - 1]) : 0;
    if (n > 0) off[i] = n;
  }
}

// Takes the set positions among the first three switched-off accounts; a
// week rule keeps three positions, links and profiles ten.
template <int Last>
void TakeAccountsOff(IndexedArray<std::int32_t, 1, 10>& target, const IndexedArray<std::int32_t, 1, Last>& source) {
  static_assert(Last >= 3);
  for (int i = 1; i <= 3; ++i) {
    // Merges by position: a source of 5, 0, 7 over a target of 1, 2, 0 gives 5, 2, 7. An empty
    // position does not switch an account on again.
    if (source[i] > 0) target[i] = source[i];
  }
}

// Only ever sets the flags, so a permission the day has already survives a rule that does not
// grant it.
void AllowFromRule(tErgebnis_Tag& day, bool before, bool after) {
  if (before) day.AllowBefore = true;
  if (after) day.AllowAfter = true;
}

// The planned begin of a day rule of the run, 00:00 when it cannot be read.
tObTime PlannedBeginOf(tErgebnis_PZE_Vorstufe& result, std::int32_t dayRule) {
  const tTagesregeln* rule = dayRule > 0 ? result.DayRules.Lend(dayRule) : nullptr;
  return rule != nullptr ? PlannedBegin(*rule) : tObTime{};
}

// Leaves the key unmade: the caller fills in the accounts and, for time models, the source, then
// calls MakeKey before inserting the link.
std::unique_ptr<tVerknEintrag> NewLink(std::uint8_t kind, const tObDate& from, const tObDate& to,
                                       std::int32_t number) {
  auto link = std::make_unique<tVerknEintrag>();
  link->Kind = kind;
  link->Range.From = from;
  link->Range.To = to;
  link->RuleNumber = number;
  return link;
}

// Where several assigned plans cover a day, the highest priority wins and a tie stays with the row
// read first: after a plan of priority 5, another with 5 is passed over and one with 6 takes the
// day. This comparison also runs against the priority the day held before the first row.
void ShiftPlanDays(tErgebnis_PZE_Vorstufe& result, const tMitProfil& profil, const tObDate& first,
                   const tObDate& last) {
  const std::int32_t p = GetSchichtplanNummerByRecNo(profil.Profil_ID);
  if (!result.ShiftPlans.FindOrLoad(p, result.CurShiftPlan)) return;
  const TSchichtPlanAusw& plan = result.CurShiftPlan;
  // The start week is a byte as stored, taken as given: one beyond the
  // plan's weeks (53 to 255 too) is brought into the cycle modulo its weeks
  // where the week of each day is computed (RotationWeek). Only a value no
  // byte holds counts as none.
  const std::uint8_t startWeek =
      profil.Startwoche >= 1 && profil.Startwoche <= 255 ? static_cast<std::uint8_t>(profil.Startwoche) : 0;
  // ExceptionRules filled ManualStarts under the same kind and plan number, so this finds the
  // latest manual start of this plan, if there is one.
  const tManStEintrag* manual = result.ManualStarts.Find(MakeManStKey(kManStShiftPlan, p));
  IndexedArray<std::int32_t, 1, 10> off;
  SetAccountsOffFromProfile(off, profil);
  ForEachDay(result, first, last, [&](tErgebnis_Tag& day) {
    if (day.RuleByException || day.PlanPriority >= plan.Priority) return;
    day.RuleNumber = p;
    day.RuleKind = kRuleShiftPlan;
    day.PlanPriority = plan.Priority;
    day.PlanStartWeek = startWeek;
    day.PlanStartDate = profil.Zeitraum.From;
    // The manual start replaces week and date together, because a start week only has meaning with
    // the date it counts from. Without Opt_34 it merely fills in for a profile that has no start
    // week of its own. The narrowing to a byte loses nothing, as RegisterManualStart admits only
    // weeks 1 to 52.
    if ((GlobalOptions.Opt_34 || startWeek == 0) && manual != nullptr) {
      day.PlanStartWeek = static_cast<std::uint8_t>(manual->StartWeek);
      day.PlanStartDate = manual->StartDate;
    }
    day.NoAutoShiftChange = !plan.MayAutoChange;
    day.WorksOnHolidays = plan.ArbFeier;
    day.WorksOnHolidaysUpToLevel = plan.ArbFeierBisStufe;
    TakeAccountsOff(day.AccountsOff, off);
  });
}

void WeekRuleLink(tErgebnis_PZE_Vorstufe& result, const tMitProfil& profil, const tObDate& first,
                  const tObDate& last) {
  const std::int32_t w = GetWochenregelnNummerByRecNo(profil.Profil_ID);
  // Has to be asked before FindOrLoad, which puts the rule into the list; afterwards a rule loaded
  // just now looks like one that was there before.
  const bool heldBefore = result.WeekRules.Find(w) != nullptr;
  if (!result.WeekRules.FindOrLoad(w, result.CurWeekRule)) return;
  const tWochenregeln& rule = result.CurWeekRule;
  tObDate from = first;
  tObDate to = last;
  // Narrows the link to the rule's own validity: an assignment for 1 to 31 March with a rule valid
  // from 10 to 20 March links 10 to 20 March. A null GueltigBis leaves the end open.
  if (rule.GueltigAb.Compare(from) == kDateLater) from = rule.GueltigAb;
  if (!rule.GueltigBis.IsNull() && rule.GueltigBis.Compare(to) == kDateEarlier) to = rule.GueltigBis;
  if (from.Compare(to) != kDateLater) {
    auto link = NewLink(kLinkWeekRule, from, to, w);
    SetAccountsOffFromProfile(link->AccountsOff, profil);
    link->MakeKey();
    result.Links.InsertOrFree(std::move(link));
  } else if (!heldBefore) {
    // The validity misses the assigned days, so the rule loaded by this call is taken out again.
    // One held before stays, since an earlier link may need it. The name rule refers to the copy
    // in CurWeekRule and is not affected.
    result.WeekRules.DeleteAndFree(result.WeekRules.Find(w));
  }
}

void DayRuleLink(tErgebnis_PZE_Vorstufe& result, const tMitProfil& profil, const tObDate& first,
                 const tObDate& last) {
  const std::int32_t d = GetTagesregelnNummerByRecNo(profil.Profil_ID);
  // Lend serves as the test that the rule exists and loads it into the run's list as well. The
  // days themselves are decided in DayRulesFromLinks.
  if (result.DayRules.Lend(d) == nullptr) return;
  auto link = NewLink(kLinkDayRule, first, last, d);
  SetAccountsOffFromProfile(link->AccountsOff, profil);
  link->MakeKey();
  result.Links.InsertOrFree(std::move(link));
}

void TimeModelLink(tErgebnis_PZE_Vorstufe& result, const tMitProfil& profil, const tObDate& first,
                   const tObDate& last) {
  tZeitmodell model;
  if (!ReadZeitmodell(model, true, profil.Profil_ID)) return;
  BuildTimeModelRules(result, profil.Profil_ID);
  // The model enters as a link of the week-rule kind under its generated number, so
  // WeekRulesFromLinks weighs it against ordinary week rules by the same distance. If the rules
  // could not be built, the link remains, but that step passes over a link whose rule it cannot
  // lend.
  auto link = NewLink(kLinkWeekRule, first, last, TimeModelWeekRule(model.Nummer));
  link->Source = kLinkSourceTimeModel;
  SetAccountsOffFromProfile(link->AccountsOff, profil);
  link->MakeKey();
  result.Links.InsertOrFree(std::move(link));
}

// Sets the day from a week rule and its day rule for the weekday.
void SetWeekRuleDay(tErgebnis_PZE_Vorstufe& result, tErgebnis_Tag& day, const tWochenregeln& rule) {
  // Must come before DayRuleNumber is set, which is read back from the current day rule. RuleKind
  // is left to the caller, because a deployment day may keep its own.
  result.LoadCurDayRule(rule.Tagesregeln[day.Weekday]);
  day.RuleNumber = rule.Nummer;
  day.DayRuleNumber = result.CurDayRuleNumber();
  day.WorksOnHolidays = rule.ArbFeier;
  day.WorksOnHolidaysUpToLevel = rule.ArbFeierBisStufe;
}

}  // namespace

// ---- exceptions of kind 0 ----

void RegisterManualStart(tErgebnis_PZE_Vorstufe& result, const tAusnahme& exception) {
  if (exception.man_Art != kManArtShiftPlan || exception.man_SWo < 1 || exception.man_SWo > 52) return;
  const std::int32_t p = GetSchichtplanNummerByRecNo(exception.man_Plan);
  // A plan that is not found clears CurShiftPlan, so the week count below cannot come from a plan
  // loaded earlier.
  result.ShiftPlans.FindOrLoad(p, result.CurShiftPlan);
  if (result.CurShiftPlan.CountWochen() == 0) return;
  const std::string key = MakeManStKey(kManStShiftPlan, p);
  if (tManStEintrag* held = result.ManualStarts.Find(key)) {
    // One entry per plan, and the latest start wins: with 1 March held, an exception from 1
    // February changes nothing and one from 1 April replaces date and week. On equal dates the
    // first stays.
    if (held->StartDate.Compare(exception.Zeitraum.From) == kDateEarlier) {
      held->StartDate = exception.Zeitraum.From;
      held->StartWeek = exception.man_SWo;
    }
    return;
  }
  auto entry = std::make_unique<tManStEintrag>();
  entry->Key = key;
  entry->PlanNumber = p;
  entry->StartWeek = exception.man_SWo;
  entry->StartDate = exception.Zeitraum.From;
  result.ManualStarts.InsertOrFree(std::move(entry));
}

void ExceptionRules(tErgebnis_PZE_Vorstufe& result) {
  const std::int32_t mitID = result.Employee.RecNo;
  const tObDateRange window{result.FirstSlotDate, result.LastSlotDate};

  // Anchors that ended before the slots: the run's exception cache holds
  // only exceptions within the slots, so these come from the table.
  tObDate beforeSlots = result.FirstSlotDate;
  beforeSlots.PrevDay();
  std::unique_ptr<db::Query> earlier;
  if (OpenAusnahmenByArt(mitID, 0, tObDateRange{tObDate{1, 1, 1901}, beforeSlots}, earlier)) {
    tAusnahme e;
    for (; !earlier->Eof(); earlier->Next()) {
      tObDate first, last;
      // An exception that reaches into the slots is left to the list below, which registers it
      // there with its days.
      if (ReadAusnahmeFromDataSet(*earlier, e) && !CommonDays(result, e.Zeitraum, first, last) &&
          e.Zeitraum.From.Compare(result.FirstSlotDate) == kDateEarlier) {
        RegisterManualStart(result, e);
      }
    }
  }

  std::unique_ptr<tAusn_Liste> list;
  if (!ReadAusnListe(mitID, 0, window, list) || list == nullptr) return;
  for (const tAusnahme* e : *list) {
    tObDate first, last;
    if (!CommonDays(result, e->Zeitraum, first, last)) {
      // No common day with the slots: an earlier exception still counts as a manual start, a later
      // one has no effect.
      if (e->Zeitraum.From.Compare(result.FirstSlotDate) == kDateEarlier) RegisterManualStart(result, *e);
      continue;
    }
    // Resolved once per exception rather than per day. The records loaded here as current ones are
    // what the day loop below reads, so nothing in between may load a different one.
    std::int32_t number = 0;
    switch (e->man_Art) {
      case kManArtShiftPlan:
        number = GetSchichtplanNummerByRecNo(e->man_Plan);
        result.ShiftPlans.FindOrLoad(number, result.CurShiftPlan);
        // Loads the same plan again at most, so CurShiftPlan still belongs to this exception
        // afterwards.
        RegisterManualStart(result, *e);
        break;
      case kManArtWeekRule:
        number = GetWochenregelnNummerByRecNo(e->man_Plan);
        result.WeekRules.FindOrLoad(number, result.CurWeekRule);
        break;
      case kManArtDayRule:
        number = GetTagesregelnNummerByRecNo(e->man_Plan);
        result.LoadCurDayRule(number);
        break;
      case kManArtTimeModel:
        number = GetZeitmodellNummerByRecNo(e->man_Plan);
        break;
      default:
        break;
    }
    // RuleByException is not tested here, so where exceptions overlap, the one later in the list
    // overwrites the fields it sets.
    ForEachDay(result, first, last, [&](tErgebnis_Tag& day) {
      day.RuleByException = true;
      switch (e->man_Art) {
        case kManArtShiftPlan:
          day.RuleKind = kRuleShiftPlan;
          day.RuleNumber = number;
          day.PlanPriority = result.CurShiftPlan.Priority;
          day.PlanStartWeek = e->man_SWo;
          day.PlanStartDate = e->Zeitraum.From;
          day.NoAutoShiftChange = e->man_NoSAut;
          day.WorksOnHolidays = result.CurShiftPlan.ArbFeier;
          day.WorksOnHolidaysUpToLevel = result.CurShiftPlan.ArbFeierBisStufe;
          break;
        case kManArtWeekRule:
          day.RuleKind = kRuleWeekRule;
          day.RuleNumber = number;
          // "Loaded" includes a rule that is current already.
          result.LoadWeekRuleOfDay(day.Index);
          day.DayRuleNumber = result.CurWeekRule.Tagesregeln[day.Weekday];
          day.WorksOnHolidays = result.CurWeekRule.ArbFeier;
          day.WorksOnHolidaysUpToLevel = result.CurWeekRule.ArbFeierBisStufe;
          TakeAccountsOff(day.AccountsOff, result.CurWeekRule.AccountsOff);
          break;
        case kManArtDayRule:
          day.RuleKind = kRuleDayRule;
          day.RuleNumber = number;
          day.DayRuleNumber = result.CurDayRuleNumber();
          break;
        case kManArtTimeModel:
          day.RuleKind = kRuleTimeModel;
          day.RuleNumber = number;
          // Only the numbers are computed here; the rules behind them need not exist yet.
          // TimeModelDays builds them when the run's list lacks them.
          day.DayRuleNumber = TimeModelDayRule(number, day.Weekday);
          break;
        default:
          break;
      }
    });
  }
  // Ends the life of the week rules loaded above, so a pointer lent from this list must not be
  // kept beyond this point. CurWeekRule is a copy and survives. Run after ProfileRules, this would
  // also throw away the rules built from time models, which no table can supply again.
  result.WeekRules.FreeAll();
}

// ---- duty roster ----

void DutyRoster(tErgebnis_PZE_Vorstufe& result, const DutyRosterReader& reader) {
  TDienstplan roster;
  bool haveRoster = false;
  std::uint16_t month = 0;
  std::uint16_t year = 0;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.RuleByException) continue;
    // The roster is read once per month: slots from 27 February to 2 March cause two reads. Month
    // 0 matches no date, so the first day that gets here always reads.
    if (day.Date.Month != month || day.Date.Year != year) {
      month = day.Date.Month;
      year = day.Date.Year;
      roster = TDienstplan{};
      haveRoster = reader ? reader(roster, result.Employee.RecNo, static_cast<std::uint8_t>(month), year)
                          : ReadDienstplan(roster, result.Employee.RecNo, static_cast<std::uint8_t>(month), year);
    }
    // Tag is indexed by the day of the month. An entry of 0 or less means no duty is planned, and
    // the day stays open for the profiles.
    if (!haveRoster || roster.Tag[day.Date.Day] <= 0) continue;
    day.DayRuleNumber = roster.Tag[day.Date.Day];
    day.RuleKind = kRuleDutyRoster;
    // Set although no exception is involved: it keeps ShiftPlanDays from replacing the roster's
    // rule.
    day.RuleByException = true;
    day.WorksOnHolidays = roster.WorksOnHolidays;
    // The roster knows only yes or no where the day holds a level, so yes becomes level 1.
    day.WorksOnHolidaysUpToLevel = roster.WorksOnHolidaysUpToLevel ? 1 : 0;
  }
}

// ---- profile assignments ----

bool BuildTimeModelRules(tErgebnis_PZE_Vorstufe& result, std::int32_t modelRecNo) {
  tZeitmodell model;
  if (!ReadZeitmodell(model, true, modelRecNo)) return false;
  auto week = std::make_unique<tWochenregeln>();
  if (!MakeWochenregelnFromZeitmodell(*week, modelRecNo)) return false;
  week->Nummer = TimeModelWeekRule(model.Nummer);
  for (std::uint8_t w = 0; w <= 6; ++w) {
    auto day = std::make_unique<tTagesregeln>();
    // A weekday for which no day rule can be made adds none, and its entry in the week rule stays
    // as MakeWochenregelnFromZeitmodell left it.
    if (!MakeTagesregelnFromZeitmodell(*day, modelRecNo, w)) continue;
    day->Nummer = TimeModelDayRule(model.Nummer, w);
    week->Tagesregeln[w] = day->Nummer;
    // The list takes ownership and frees a record whose number it holds already, so building the
    // same model twice keeps the first set. Inserting also marks the list as holding records of
    // its own, which ends HoldsOnlyCacheCopies.
    result.DayRules.InsertRecord(std::move(day));
  }
  result.WeekRules.InsertRecord(std::move(week));
  return true;
}

void ProfileRules(tErgebnis_PZE_Vorstufe& result) {
  db::Query query;
  if (!OpenMitProfile(result.Employee.RecNo, result.FirstSlotDate, result.LastSlotDate, query)) {
    for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
      tErgebnis_Tag& day = result.Day(i);
      // When the profiles cannot be opened, days already settled by an exception or the roster are
      // spared the error.
      if (!day.RuleByException) result.SetDayError(day, kErrorNoProfile);
    }
    return;
  }
  tMitProfil profil;
  for (; !query.Eof(); query.Next()) {
    // The row at hand: OpenMitProfile reads every column.
    if (query.AsInt("RecNo") == 0 || !ReadMitProfilFromDataSet(query, profil)) continue;
    tObDate first, last;
    if (!CommonDays(result, profil.Zeitraum, first, last)) continue;
    // Shift plans are settled here by priority. The other kinds only leave links, because their
    // choice depends on the day's first booking.
    switch (profil.Profil_Art) {
      case kProfilArtSchichtplan:
        ShiftPlanDays(result, profil, first, last);
        break;
      case kProfilArtWochenregel:
        WeekRuleLink(result, profil, first, last);
        break;
      case kProfilArtTagesregel:
        DayRuleLink(result, profil, first, last);
        break;
      case kProfilArtZeitmodell:
        TimeModelLink(result, profil, first, last);
        break;
      default:
        break;
    }
  }
}

void TimeModelDays(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.RuleKind != kRuleTimeModel) continue;
    const std::int32_t w = TimeModelWeekRule(day.RuleNumber);
    // The rules may be there already, built for a profile or for an earlier day of the same model.
    if (result.WeekRules.Find(w) == nullptr) {
      const std::int32_t recNo = GetZeitmodellRecNoByNummer(day.RuleNumber);
      if (recNo == 0) continue;  // a model the table does not know
      BuildTimeModelRules(result, recNo);
    }
    if (const tWochenregeln* rule = result.WeekRules.Find(w)) {
      day.RuleKind = kRuleWeekRule;
      day.RuleNumber = w;
      day.DayRuleNumber = rule->Tagesregeln[day.Weekday];
    } else {
      // The model exists but gave no week rule. DayRuleNumber 0 marks the day as undecided for the
      // two link steps.
      day.RuleKind = kRuleNone;
      day.RuleNumber = 0;
      day.DayRuleNumber = 0;
    }
  }
}

// ---- links ----

void WeekRulesFromLinks(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.DayRuleNumber > 0) continue;
    const tObTime t = FirstBooking(day);

    // A day without bookings keeps the week rule it had, or the day before's.
    if (day.Sections.IsEmpty() && i > result.FirstIndex) {
      // Marks the current week rule as not loaded, so the comparison further down copies the
      // chosen rule afresh instead of relying on an old Nummer.
      result.CurWeekRule.Nummer = -1;
      const bool own = (day.RuleKind == kRuleWeekRule && day.RuleNumber > 0) ||
                       (day.RuleKind == kRuleDeployment && day.DayRuleNumber == -2);
      // The day before exists, as the first slot is excluded above. Taking its number carries a
      // rule through a run of days without bookings.
      const std::int32_t number = own ? day.RuleNumber : result.Day(i - 1).RuleNumber;
      const tWochenregeln* rule = result.WeekRules.Find(number);
      // The rule carries on only if a link for it covers this date. Once the assignment has ended,
      // the day falls through to the search below.
      const std::int32_t link = rule != nullptr ? result.Links.FindLinkOf(kLinkWeekRule, rule->Nummer, day.Date) : -1;
      if (link >= 0) {
        SetWeekRuleDay(result, day, *rule);
        day.RuleKind = kRuleWeekRule;
        AllowFromRule(day, rule->AllowBefore, rule->AllowAfter);
        TakeAccountsOff(day.AccountsOff, result.Links.At(link)->AccountsOff);
      }
    }
    // Tested again because the step above may have settled the day. A week rule with no day rule
    // for this weekday leaves it open, and the search goes on.
    if (day.DayRuleNumber > 0) continue;

    // The week rule whose day rule begins closest to the first booking.
    const tWochenregeln* best = nullptr;
    std::int32_t bestDistance = 0;
    const std::int32_t from = result.Links.FindLink(kLinkWeekRule, day.Date);
    // Starts at the link FindLink answers; a negative answer skips the loop. Kind and range are
    // checked for each link, as the following ones may be of another kind or cover other days.
    for (std::int32_t l = std::max(from, 0); from >= 0 && l < result.Links.Count(); ++l) {
      const tVerknEintrag& link = *result.Links.At(l);
      if (link.Kind != kLinkWeekRule || !link.Range.ContainsDate(day.Date)) continue;
      const tWochenregeln* rule = result.WeekRules.Lend(link.RuleNumber);
      if (rule == nullptr) continue;
      // With a first booking at 06:10, a rule beginning at 06:00 is 10 minutes away and one at
      // 14:00 is 470, so the first is taken. The strict comparison below leaves a tie with the
      // earlier link.
      const std::int32_t distance = MinutesApart(PlannedBeginOf(result, rule->Tagesregeln[day.Weekday]), t);
      if (best == nullptr || distance < bestDistance) {
        best = rule;
        bestDistance = distance;
      }
    }
    if (best == nullptr) continue;
    // CurWeekRule holding the Nummer holds that rule's copy already, as
    // LoadWeekRuleOfDay takes it (one record per Nummer in the run's list):
    // consecutive days mostly share their week rule, and the copy carries
    // the rule's texts.
    if (result.CurWeekRule.Nummer != best->Nummer || best->Nummer <= 0) {
      result.CurWeekRule = *best;
    }
#ifndef NDEBUG
    // Guards the shortcut above in debug builds: equal numbers must mean equal content, so code
    // that edits CurWeekRule in place has to reset its Nummer.
    if (!(result.CurWeekRule == *best)) throw std::logic_error("the current week rule differs from the run's own copy");
#endif
    SetWeekRuleDay(result, day, *best);
    TakeAccountsOff(day.AccountsOff, best->AccountsOff);
    // A deployment day keeps its kind and notes the week rule separately; the rule's permissions
    // before and after are not passed on to it.
    if (day.RuleKind == kRuleDeployment) {
      day.DeployWeekRule = best->Nummer;
    } else {
      day.RuleKind = kRuleWeekRule;
      AllowFromRule(day, best->AllowBefore, best->AllowAfter);
    }
  }
}

// Does for day rules what WeekRulesFromLinks does for week rules. Days that have a day rule by now
// are skipped, so when it runs second, a week rule takes precedence over a linked day rule.
void DayRulesFromLinks(tErgebnis_PZE_Vorstufe& result) {
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.DayRuleNumber >= 1) continue;
    const tObTime t = FirstBooking(day);

    if (day.Sections.IsEmpty() && i > result.FirstIndex && day.RuleKind == kRuleDayRule) {
      result.SetCurDayRuleNumber(-1);
      // Prefers the number the day carries itself and falls back to that of the day before.
      const std::int32_t number = day.RuleNumber >= 1 ? day.RuleNumber : result.Day(i - 1).RuleNumber;
      const tTagesregeln* rule = result.DayRules.Find(number);
      const std::int32_t link = rule != nullptr ? result.Links.FindLinkOf(kLinkDayRule, number, day.Date) : -1;
      // Both numbers become the same, since here the day rule is itself the assigned rule. The
      // continue spares the day the search by booking time.
      if (link >= 0) {
        day.DayRuleNumber = day.RuleNumber = number;
        day.RuleKind = kRuleDayRule;
        AllowFromRule(day, rule->AllowBefore, rule->AllowAfter);
        TakeAccountsOff(day.AccountsOff, result.Links.At(link)->AccountsOff);
        continue;
      }
    }

    const tTagesregeln* best = nullptr;
    std::int32_t bestDistance = 0;
    const std::int32_t from = result.Links.FindLink(kLinkDayRule, day.Date);
    for (std::int32_t l = std::max(from, 0); from >= 0 && l < result.Links.Count(); ++l) {
      const tVerknEintrag& link = *result.Links.At(l);
      if (link.Kind != kLinkDayRule || !link.Range.ContainsDate(day.Date)) continue;
      const tTagesregeln* rule = result.DayRules.Lend(link.RuleNumber);
      if (rule == nullptr) continue;
      // Same measure as for week rules, taken directly from the linked rule's planned begin; the
      // smallest distance wins and a tie stays with the earlier link.
      const std::int32_t distance = MinutesApart(PlannedBegin(*rule), t);
      if (best == nullptr || distance < bestDistance) {
        best = rule;
        bestDistance = distance;
      }
    }
    if (best == nullptr) continue;
    result.LoadCurDayRule(best->Nummer);
    day.DayRuleNumber = day.RuleNumber = best->Nummer;
    day.RuleKind = kRuleDayRule;
    AllowFromRule(day, best->AllowBefore, best->AllowAfter);
  }
}

}  // namespace kalvex
