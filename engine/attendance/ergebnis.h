// The in-memory result of an attendance evaluation of one employee over a
// date range: day slots, weeks, rule lists and links, sums and the ten time
// accounts. Every step of the run works on it and the callers read it; no
// table is written.
//
// Day slots. Index 1 is From (the first evaluated day after clipping to the
// employment), DayCount is To; index 0 is the day before, negative indexes
// reach back to the start of the employee's calculation week (FirstIndex,
// 0 to -6), DayCount+1..DayCount+7 are the days after To. Slots exist from
// FirstIndex to DayCount+7; the run evaluates FirstIndex..LastIndex
// (= DayCount+6) and adds only the days 1..DayCount to its totals.
//
// Layout: the slots and the 1431 weeks are one array each, sized by Create
// and never moved, so a day may point to its result; the result is neither
// copied nor moved. Day(index) and Week(j) check their index.
//
// Current rules. CurDayRule() is the day rule last loaded: it lends the
// record of the run's DayRules list and carries a number of its own
// (CurDayRuleNumber), so a step may set that number to -1 to force the next
// load without touching the list. CurWeekRule and CurShiftPlan are copies
// (a step empties WeekRules). "Cleared" means an empty rule with number 0.
//
// Loading: GetDayRule and LoadWeekRule answer false also when the rule
// asked for is the one already loaded. A step that needs "the rule is
// there" uses the three-way Load… answer: Loaded, or AlreadyCurrent, means
// the current record is the day's rule.
//
// Errors: invalid input sets Stopped and ResultCode; day problems go into
// DayError (SetDayError keeps the first code). Database errors of the
// readers reach the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/indexed_array.h"
#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "common/rules/lohnart.h"
#include "common/rules/tagesregeln.h"
#include "common/rules/wochenregeln.h"
#include "engine/attendance/ergebnis_tag.h"
#include "engine/attendance/result_lists.h"
#include "engine/attendance/rule_lists.h"
#include "model/master/mitarbeiter.h"
#include "model/master/zeitmodell.h"
#include "model/roster/schichtplan.h"
#include "platform/debug_check.h"

namespace kalvex {

class tZeitbuchung_PZE;

// ResultCode values.
inline constexpr std::int32_t kResultOk = 0;
inline constexpr std::int32_t kResultNotEmployed = 1;
inline constexpr std::int32_t kResultFromAfterTo = 2;
inline constexpr std::int32_t kResultNoPeriod = 3;
inline constexpr std::int32_t kResultTooManyDays = 4;

inline constexpr std::int32_t kMaxDays = 10000;
inline constexpr std::int32_t kMaxSlots = 10014;
inline constexpr std::int32_t kWeekCount = 1431;

// Day error codes this part sets.
inline constexpr std::uint8_t kErrorNoDayRule = 14;
inline constexpr std::uint8_t kErrorNoWeekRule = 15;
inline constexpr std::uint8_t kErrorNoShiftPlan = 16;

// The answer of a rule load.
enum class RuleLoad {
  Loaded,          // read into the current record now
  AlreadyCurrent,  // the current record is that rule already
  Failed,          // no rule for the day, or it cannot be read
};
inline bool RuleReady(RuleLoad r) { return r != RuleLoad::Failed; }

// What one evaluation computes: its totals, lists, accounts and current
// rules. A result that is built again starts from a fresh copy of these, so
// nothing of the employee before reaches the next (see Create).
struct tErgebnis_PZE_Felder {
  tErgebnis_PZE_Felder() {
    CalcDate.SetToday();
    CalcTime.SetNow();
  }

  bool Stopped = false;
  std::int32_t ResultCode = kResultOk;
  std::uint8_t RunOption1 = 0;
  std::uint8_t RunOption2 = 0;
  bool StopRequested = false;
  tMitarbeiterAusw Employee;
  tObDate CalcDate;
  tObTime CalcTime;
  tObDate From;
  tObDate To;
  tObDate ReqFrom;
  tObDate ReqTo;
  std::int32_t DayCount = 0;
  tObDate FirstSlotDate;
  tObDate LastSlotDate;
  std::int32_t SlotCount = 0;
  std::int32_t FirstIndex = 0;
  std::int32_t LastIndex = 0;
  std::int32_t ExtraNetTotal = 0;
  // Totals over the days 1..DayCount of the boundary, planning and break
  // steps; the slots around the range are evaluated but not counted.
  std::int32_t GrossTotal = 0;
  IndexedArray<std::int32_t, 0, 29> LeaveTotals;
  std::int32_t LeaveTotal = 0;
  IndexedArray<std::int32_t, 1, 5> DayCounters;
  std::int32_t BreakTotal = 0;
  bool CoreViolation = false;   // some day booked outside its core time
  bool FrameViolation = false;  // some day booked outside its frame
  tObDate AccountDate;
  IndexedArray<std::int32_t, 1, 10> AccountCarry;
  IndexedArray<std::int32_t, 1, 10> AccountCredits;
  IndexedArray<std::int32_t, 1, 10> AccountDebits;
  IndexedArray<std::int32_t, 1, 10> AccountCreditsStart;
  IndexedArray<std::int32_t, 1, 10> AccountDebitsStart;
  IndexedArray<std::int32_t, 1, 10> ManualDebits;
  tObTime CloseTime;
  std::uint8_t RunOption3 = 0;
  std::int32_t DerivedRuleCounter = 0;
  tVerknListe Links;
  tManStListe ManualStarts;
  tLASummenListe WageTypeSums;
  tFGSummenListe ReasonSums;
  std::unique_ptr<tLA_Tagesliste> DayWageTypes;  // only when the caller asks for it
  tLohnartListe WageTypes{60, 10};
  tTagesregelnListe DayRules{50, 10};
  tWochenregelnListe WeekRules{20, 5};
  tSchichtplanListe ShiftPlans{20, 5};
  tLohnart CurWageType;
  tWochenregeln CurWeekRule;
  tZeitmodell CurTimeModel;
  TSchichtPlanAusw CurShiftPlan;
  bool CloseAtEnd = false;
  tObTime CloseOffset;
  bool CloseOffsetOn = false;
  bool UseOwnStop = false;

  // Totals over the days 1..DayCount of the calendar, target, overtime and
  // weekly steps.
  std::int32_t TargetTotal = 0;
  std::int32_t ProfileTargetTotal = 0;
  std::int32_t AttendanceTotal = 0;
  std::int32_t WorkingDayCount = 0;
  std::int32_t UnpaidTotal = 0;
  std::int32_t SickPayTotal = 0;
  std::int32_t VacationPayTotal = 0;
  std::int32_t HolidayPayTotal = 0;
  std::int32_t OvertimeTotal = 0;
  std::int32_t UndertimeTotal = 0;
  std::int32_t OvertimeLinesTotal = 0;  // minutes of overtime-marked lines without account
  std::int32_t UnplacedRestDays = 0;
  IndexedArray<std::int32_t, 1, 10> AbsenceToAccount;

  // Time accounts over the run (time_accounts.h, period_close.h).
  IndexedArray<std::int32_t, 1, 10> AccountMax;        // upper limit of the run
  IndexedArray<tKontoTagSumme, 1, 10> AccountRunTotals;  // per account, days 1..DayCount
  tKontoTagSumme AccountRunTotal;                      // over all accounts
  bool CarryMode = false;   // the day before From is not the client's period end
  bool CloseFound = false;  // a period close was found at the start
  // The close that ends on From - 1 as the start balances read it; the
  // period close takes its start logic from this copy, so the archive is
  // read once per run.
  tMitAbschlussAusw StartClose;
  bool StartCloseRead = false;
};

class tErgebnis_PZE_Vorstufe : public tErgebnis_PZE_Felder {
 public:
  tErgebnis_PZE_Vorstufe();
  virtual ~tErgebnis_PZE_Vorstufe();
  tErgebnis_PZE_Vorstufe(const tErgebnis_PZE_Vorstufe&) = delete;
  tErgebnis_PZE_Vorstufe& operator=(const tErgebnis_PZE_Vorstufe&) = delete;

  // Builds the result for the range and the employee: validation, clipping
  // to the employment, slots, weeks and the account start values. A second
  // call builds afresh, as a new result would be built (the totals, lists,
  // accounts and the calculation moment start anew); only the storage of
  // the slots and weeks is kept, so a batch may run every employee through
  // one result, and the wage types, day rules and shift plans copied from
  // the open caches while they stay open (RuleList::HoldsOnlyCacheCopies),
  // which answer as new ones.
  void Create(const tObDateRange& range, const tMitarbeiter& employee);

  // ---- slots ----
  // The day of an index FirstIndex..DayCount+7; std::out_of_range else.
  tErgebnis_Tag& Day(std::int32_t index);
  const tErgebnis_Tag& Day(std::int32_t index) const;
  // One comparison: the steps ask for days in every loop. Create keeps
  // daySlots_ at the number of days FirstIndex..DayCount+7 it built.
  bool HasDay(std::int32_t index) const {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(index) - FirstIndex) < daySlots_;
  }
  // Whether the index is one of the days 1..DayCount, the only ones the
  // run's totals count; the slots around them are evaluated only.
  bool IsCountedDay(std::int32_t index) const { return index >= 1 && index <= DayCount; }
  tErgebnis_Woche& Week(std::int32_t j);
  const tErgebnis_Woche& Week(std::int32_t j) const;
  // The index of a date: FirstIndex for dates up to FirstSlotDate, else its
  // distance from FirstSlotDate (null and invalid dates as 31.12.2099).
  std::int32_t IndexOfDate(const tObDate& date) const;

  void SetDayError(tErgebnis_Tag& day, std::uint8_t code);
  // Sets a line's text: a text of the result's store, which keeps it until
  // the result is built again (line_text.h). Create hands the store's texts
  // with their storage to the next employee, so a batch's line texts cost
  // no allocation once the first employees have filled the store.
  void SetLineText(LineText& text, std::string_view value);

  // ---- current day rule ----
  const tTagesregeln& CurDayRule() const { return curDayRule_ != nullptr ? *curDayRule_ : emptyDayRule_; }
  std::int32_t CurDayRuleNumber() const { return curDayRuleNumber_; }
  // -1 makes the next load read the rule again.
  void SetCurDayRuleNumber(std::int32_t number) { curDayRuleNumber_ = number; }
  // DayRules.FindOrLoad(number) into CurDayRule; false leaves it cleared.
  bool LoadCurDayRule(std::int32_t number);
  void ClearCurDayRule();

  // ---- rule loading ----
  // The day's rule into CurDayRule. Inline the answer most calls get: a
  // day of a plain rule whose rule is the current one already (the steps
  // ask for every day, and consecutive days mostly share their rule).
  RuleLoad LoadDayRule(std::int32_t index) {
    if (index <= LastIndex && HasDay(index)) {
      const tErgebnis_Tag& day = days_[static_cast<std::size_t>(index - FirstIndex)];
      if (day.RuleKind != kRuleDeployment && day.DayRuleNumber > 0) {
        if (day.DayRuleNumber == curDayRuleNumber_) return RuleLoad::AlreadyCurrent;
        // A rule lent before: as LoadCurDayRule would load it.
        if (const tTagesregeln* rule = LentBefore(day.DayRuleNumber)) {
          curDayRule_ = rule;
          curDayRuleNumber_ = rule->Nummer;
          return RuleLoad::Loaded;
        }
      }
    }
    return LoadDayRuleFromList(index);
  }
  bool GetDayRule(std::int32_t index) { return LoadDayRule(index) == RuleLoad::Loaded; }
  // The day's week rule into CurWeekRule; inline, as LoadDayRule, when it
  // is the current one already.
  RuleLoad LoadWeekRuleOfDay(std::int32_t index) {
    if (index <= LastIndex && HasDay(index)) {
      const tErgebnis_Tag& day = days_[static_cast<std::size_t>(index - FirstIndex)];
      const std::int32_t number = day.RuleKind == kRuleWeekRule     ? day.RuleNumber
                                  : day.RuleKind == kRuleDeployment ? day.DeployWeekRule
                                                                    : 0;
      if (number > 0 && number == CurWeekRule.Nummer) return RuleLoad::AlreadyCurrent;
    }
    return LoadWeekRuleOfDayFromList(index);
  }
  RuleLoad LoadWeekRuleNumber(std::int32_t number);
  bool LoadWeekRule(std::int32_t number) { return LoadWeekRuleNumber(number) == RuleLoad::Loaded; }
  RuleLoad LoadShiftPlanOfDay(std::int32_t index);

  // ---- accounts and slots of the day rules ----
  // Balance of account 1..10 at the end of the day before `index`'s day:
  // the fixed value of the day when fixed, AccountCarry for index 1, else
  // the previous day's closing balance; 0 for other accounts, indexes
  // outside FirstIndex..LastIndex and the first slot (it has no previous day).
  std::int32_t GetAccountBalance(std::int32_t account, std::int32_t index) const;
  // The ten balances GetAccountBalance answers for the index, with one
  // look-up of the day and of the day before: the account steps ask for all
  // ten on every day. Debug builds compare each with GetAccountBalance.
  void GetAccountBalances(std::int32_t index, IndexedArray<std::int32_t, 1, 10>& balances) const;
  static bool IsAccountOff(const tErgebnis_Tag& day, std::int32_t account);
  static bool IsValidAccount(std::int32_t number) { return number >= 1 && number <= 10; }
  // Whether a slot of this kind (normal day, holiday and level) applies on
  // the day; with Opt_17 and useNextDay the next day's calendar decides.
  bool SlotApplies(const tKindOfTime& kind, std::int32_t index, std::uint8_t level, bool useNextDay) const;
  static void RaiseMaxHours(double& hours, std::int32_t seconds);

 private:
  std::vector<tErgebnis_Tag> days_;
  std::vector<tErgebnis_Tag> spareDays_;  // only within Create
  std::uint64_t daySlots_ = 0;            // days_.size(), for HasDay
  // The line texts: 0..lineTextsUsed_-1 belong to the lines of this build.
  // Held by pointer so that a text stays where its lines point while the
  // store grows.
  std::vector<std::unique_ptr<StoredLineText>> lineTexts_;
  std::size_t lineTextsUsed_ = 0;
  RuleLoad LoadDayRuleFromList(std::int32_t index);  // LoadDayRule past its inline answer
  RuleLoad LoadWeekRuleOfDayFromList(std::int32_t index);  // the same for LoadWeekRuleOfDay
  std::vector<tErgebnis_Woche> weeks_;
  bool built_ = false;  // Create ran before
  // Weeks 0..weeksTouched_-1 may differ from new ones: numbered by Create
  // or handed out by Week(); the others are as constructed.
  std::int32_t weeksTouched_ = 0;
  const tTagesregeln* curDayRule_ = nullptr;
  std::int32_t curDayRuleNumber_ = 0;
  tTagesregeln emptyDayRule_;
  // The day rules lent by number in this build, by the number's low bits.
  //
  // Rule: an entry {number, rule} holds what DayRules.Lend(number) answers
  // now: DayRules keeps each record at its address while it lives, a
  // number's record is never replaced (a second record of a number is
  // refused), and Create, the only place that gives DayRules other records,
  // empties the memo. A number without a record is not kept (a rule built
  // by the run may be added for it later). Debug: every answer is compared
  // with DayRules.Lend.
  //
  // Why it stays: the steps walk the days one after another and load each
  // day's rule; where consecutive days have different rules (a week's work
  // days and weekend) each load searched the list.
  struct LentDayRule {
    std::int32_t number = 0;
    const tTagesregeln* rule = nullptr;
  };
  static constexpr std::size_t kLentDayRules = 8;
  LentDayRule lentDayRules_[kLentDayRules];
  const tTagesregeln* LendDayRule(std::int32_t number);
  // The memo's rule of the number; nullptr when it holds none.
  const tTagesregeln* LentBefore(std::int32_t number) const {
    const LentDayRule& lent = lentDayRules_[static_cast<std::uint32_t>(number) % kLentDayRules];
    if (lent.rule == nullptr || lent.number != number) return nullptr;
    if constexpr (kDebugChecks) CheckLentDayRule(lent);
    return lent.rule;
  }
  void CheckLentDayRule(const LentDayRule& lent) const;
};

// Inline: the steps ask for days in every loop.
inline tErgebnis_Tag& tErgebnis_PZE_Vorstufe::Day(std::int32_t index) {
  if (!HasDay(index)) ThrowIndexOutOfBounds(index, FirstIndex, DayCount + 7);
  return days_[static_cast<std::size_t>(index - FirstIndex)];
}

inline const tErgebnis_Tag& tErgebnis_PZE_Vorstufe::Day(std::int32_t index) const {
  if (!HasDay(index)) ThrowIndexOutOfBounds(index, FirstIndex, DayCount + 7);
  return days_[static_cast<std::size_t>(index - FirstIndex)];
}

// Inline: the account steps ask for ten balances on every day.
inline std::int32_t tErgebnis_PZE_Vorstufe::GetAccountBalance(std::int32_t account, std::int32_t index) const {
  if (!IsValidAccount(account) || index < FirstIndex || index > LastIndex) return 0;
  const tErgebnis_Tag& day = Day(index);
  if (day.AccountFixed[account]) return day.AccountFixedValue[account];
  if (index == 1) return AccountCarry[account];
  if (index == FirstIndex) return 0;
  return Day(index - 1).Accounts[account].ClosingBalance;
}

inline void tErgebnis_PZE_Vorstufe::GetAccountBalances(std::int32_t index,
                                                      IndexedArray<std::int32_t, 1, 10>& balances) const {
  if (index < FirstIndex || index > LastIndex) {
    for (std::int32_t k = 1; k <= 10; ++k) balances[k] = 0;
    return;
  }
  const tErgebnis_Tag& day = Day(index);
  const tErgebnis_Tag* before = index == 1 || index == FirstIndex ? nullptr : &Day(index - 1);
  for (std::int32_t k = 1; k <= 10; ++k) {
    if (day.AccountFixed[k]) {
      balances[k] = day.AccountFixedValue[k];
    } else if (index == 1) {
      balances[k] = AccountCarry[k];
    } else {
      balances[k] = before != nullptr ? before->Accounts[k].ClosingBalance : 0;
    }
    KALVEX_CHECK_RULE(balances[k] == GetAccountBalance(k, index),
                      "GetAccountBalances: a balance differs from GetAccountBalance's");
  }
}

class tErgebnis_PZE : public tErgebnis_PZE_Vorstufe {};

// ---- calculation week ----

// The date weekday (0 Sunday) of the last day of the employee's calculation
// week. CalcDOW names the week's first day, 0 Monday .. 6 Sunday; read as
// a date weekday the same number is the week's last day. A value above 6
// counts as 0 (weeks from Monday). The slots, week sums, weekly targets,
// rest days and postings all count weeks from here, so they agree.
std::uint8_t WeekEndWeekday(const tMitarbeiter& employee);
// The date weekday on which the calculation week starts: the day after
// WeekEndWeekday.
std::uint8_t WeekStartWeekday(const tMitarbeiter& employee);

// ---- date ranges ----

// The days `range` shares with `window`: first and last, false when none.
// An open or unreadable end (an empty Bis reads as 30.12.1899) runs to the
// window's end.
bool ClipToWindow(const tObDateRange& range, const tObDateRange& window, tObDate& first, tObDate& last);

// ---- boundaries ----

// The boundary from a booking: time (the generated time when one is set),
// kind, origin and marks; IsSet.
void SetFromBooking(TZeitAbschnittElement& element, const tZeitbuchung_PZE& booking);
// Minutes of the boundary's time plus its day offset (1440 a day); 0 unset.
std::int32_t ElementMinutes(const TZeitAbschnittElement& element);
// Rounds the time; crossing midnight forward (from 23 or from 24:00:00 to
// hour 0) moves the offset one day on, backward (0 to 23) one day back,
// within -1..1.
void RoundElement(TZeitAbschnittElement& element, const tObRound& rounding);

}  // namespace kalvex
