// One day slot and one week of an attendance result (ergebnis.h).
//
// A day holds what every step of the run writes about it: its rule source,
// day rule, sections cut from the bookings, evaluation lines, targets,
// absences, account values and error code. Fields that a later step fills
// name that step's topic in their comment; the rule source and the
// bookings are filled by the steps of this engine's rule and booking
// files.
//
// Units: minutes unless said otherwise; account values whole minutes.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/indexed_array.h"
#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "engine/attendance/evaluation_line.h"
#include "engine/attendance/time_section.h"
#include "platform/datetime.h"

namespace kalvex {

class tErgebnis_PZE_Vorstufe;

// Where a day's rule comes from (RuleKind).
inline constexpr std::uint8_t kRuleNone = 0;
inline constexpr std::uint8_t kRuleShiftPlan = 4;
inline constexpr std::uint8_t kRuleWeekRule = 5;
inline constexpr std::uint8_t kRuleDayRule = 6;
inline constexpr std::uint8_t kRuleTimeModel = 7;
inline constexpr std::uint8_t kRuleDutyRoster = 8;
inline constexpr std::uint8_t kRuleDeployment = 9;

// The values of one time account on one day, in the order the account
// steps keep them. ClosingBalance is what GetAccountBalance reads for the
// next day.
struct tKontoTag {
  std::int32_t Posted = 0;          // minutes posted from the lines
  std::int32_t Credits = 0;         // manual credits
  std::int32_t Debits = 0;          // manual debits
  std::int32_t Prefiltered = 0;     // minutes taken by the pre-filter
  std::int32_t NetChange = 0;       // Posted + Credits - Debits
  std::int32_t PeriodAmount = 0;    // booked by the weekly and period steps
  std::int32_t RunningBalance = 0;  // balance while the day is worked on
  std::int32_t ClosingBalance = 0;  // balance at the end of the day
  std::int32_t Accepted = 0;        // minutes the account took within its limits
  std::int32_t Carried = 0;         // minutes carried into this day by the postings step
};

// The day's totals over all accounts of the first five account values and
// of the weekly and period amount.
struct tKontoTagSumme {
  std::int32_t Posted = 0;
  std::int32_t Credits = 0;
  std::int32_t Debits = 0;
  std::int32_t Prefiltered = 0;
  std::int32_t NetChange = 0;
  std::int32_t PeriodAmount = 0;
};

// Whether an account's day holds any value the totals add (AddPostedValues
// and the weekly and period amount): the sums pass over the accounts a day
// leaves untouched, most of the ten, since adding their zeros changes
// nothing.
inline bool HasTotalsValues(const tKontoTag& v) {
  return (v.Posted | v.Credits | v.Debits | v.Prefiltered | v.NetChange | v.PeriodAmount) != 0;
}

// Adds the five values the week sums carry (an account's day or the day's
// totals); the weekly and period amount is left to the caller.
template <class Values>
void AddPostedValues(tKontoTagSumme& into, const Values& from) {
  into.Posted += from.Posted;
  into.Credits += from.Credits;
  into.Debits += from.Debits;
  into.Prefiltered += from.Prefiltered;
  into.NetChange += from.NetChange;
}

class tErgebnis_Tag {
 public:
  tErgebnis_Tag(tErgebnis_PZE_Vorstufe& owner, const tObDate& date, std::int32_t index);
  // weekday: the date's day of the week, which the result counts on from
  // its first slot instead of working it out for every date.
  tErgebnis_Tag(tErgebnis_PZE_Vorstufe& owner, const tObDate& date, std::int32_t index, std::uint8_t weekday);
  tErgebnis_Tag(tErgebnis_Tag&&) noexcept = default;  // only while the result sizes its slots
  tErgebnis_Tag(const tErgebnis_Tag&) = delete;
  tErgebnis_Tag& operator=(const tErgebnis_Tag&) = delete;

  tErgebnis_PZE_Vorstufe* Owner;
  std::int32_t Index;
  tObDate Date;
  std::uint8_t Weekday;  // 0 Sunday .. 6 Saturday

  // Attendance and target (planned values, breaks, calendar, overtime).
  std::int32_t GrossMinutes = 0;
  std::int32_t BreakMinutes = 0;
  std::int32_t PlannedBreaks = 0;
  bool BreakShortened = false;
  bool HasDeviatingBreak = false;  // an exception of kind 1 moved attendance to 99999009
  std::int32_t ExtraNet = 0;       // additional net minutes of an exception of kind 12
  std::int32_t NetTime = 0;
  std::int32_t CreditedMinutes = 0;
  std::int32_t PlannedMinutes = 0;
  std::int32_t BasePlannedMinutes = 0;  // the same for the base rule of a deployment day
  std::int32_t BasePlannedBreaks = 0;
  std::int32_t BaseTarget = 0;
  std::int32_t Target = 0;
  std::int32_t ProfileTarget = 0;
  bool WorkingDay = false;
  std::int32_t Balance = 0;
  std::int32_t DayOvertime = 0;

  // Time accounts.
  IndexedArray<tKontoTag, 1, 10> Accounts;
  tKontoTagSumme AccountTotals;
  IndexedArray<bool, 1, 10> AccountFixed;  // balance fixed by an exception of kind 17
  IndexedArray<std::int32_t, 1, 10> AccountFixedValue;
  IndexedArray<bool, 1, 5> CounterMarks;

  std::int32_t OvertimeTotal = 0;
  std::int32_t NightMinutes = 0;
  IndexedArray<std::int32_t, 0, 29> LeaveMinutes;
  std::int32_t ReasonArt = -1;   // category of the absence reason (absence step)
  std::int32_t Reason2Art = -1;  // category of the sickness reason (absence step)
  std::int32_t ReasonNumber = -1;  // absence reason (Nummer), -1 none
  bool HalfDay = false;
  std::int32_t VacationPay = 0;
  std::int32_t VacationPayExtra = 0;  // a second continued-pay value of the absence step
  std::int32_t AbsenceReason = 0;   // early absence number for the rule choice; 0 or less none
  std::int32_t ReasonNumber2 = -1;  // sickness reason (Nummer), -1 none
  std::int32_t SickPay = 0;
  std::int32_t AbsenceReason2 = 0;  // early sickness number for the rule choice; 0 or less none
  std::int32_t CalendarID = 0;
  IndexedArray<std::int32_t, 1, 3> JobDescr;
  std::int32_t CalendarKind = -1;  // Art 0..9 of the calendar entry, -1 none
  std::uint8_t HolidayLevel = 0;
  std::int32_t HolidayPay = 0;
  bool WorksOnHolidays = false;
  std::uint8_t WorksOnHolidaysUpToLevel = 0;
  tObTime CalendarStart;  // times of the calendar entry (calendar step)
  tObTime CalendarEnd;
  bool Weekend = false;
  std::uint8_t DayError = 0;  // 0 none; SetDayError keeps the first code

  TZeitAbschnittListe Sections;
  tBewertungsListe Lines;

  // Rule source.
  std::int32_t DayRuleNumber = 0;  // 0 or less: none
  std::int32_t RuleNumber = 0;
  std::uint8_t RuleKind = kRuleNone;
  bool RuleByException = false;  // set by an exception, the duty roster or the deployment plan
  std::int32_t PlanPriority = -1;
  std::uint8_t PlanStartWeek = 0;  // 0 not yet known
  tObDate PlanStartDate;
  std::uint8_t PlanWeek = 0;
  std::uint8_t PlanWeekComputed = 0;
  bool NoAutoShiftChange = false;
  bool AllowBefore = false;
  bool AllowAfter = false;

  bool CoreViolation = false;
  double CoreViolationHours = 0;
  bool FrameViolation = false;
  double FrameViolationHours = 0;
  bool HasGeneratedTime = false;
  bool HasSurcharge = false;
  std::uint8_t SpecialAccount = 0;
  std::uint8_t AutoAccount = 0;
  std::int32_t AutoAmount = 0;
  bool AutoCompensation = false;
  bool MaxCut = false;
  bool RollDay = false;
  // Ten time ranges, of which only range 1 is used: the day's planned range
  // (kPlannedRange), which PlanDayMinutes sets beside PlannedMinutes from the
  // day rule's sections. No step writes ranges 2 to 10; they stay empty.
  IndexedArray<tObTimeRange, 1, 10> Ranges;
  IndexedArray<std::int32_t, 1, 10> AccountsOff;  // 0 for an empty position

  // Deployment plan.
  bool DeployPlanned = false;
  bool DeployFree = false;
  bool DeployWeekFlag = false;
  IndexedArray<tObTimeRange, 1, 3> DeployTimes;
  std::int32_t DerivedRuleNumber = 0;
  std::int32_t DeployWeekRule = 0;  // -2: taken from the week-rule links
  std::int32_t DeployBaseRule = 0;
  std::uint8_t DeployKind = 0;
  bool DeployTolerance = false;
  std::int32_t DeployToleranceBefore = 0;
  std::int32_t DeployToleranceAfter = 0;
  bool PlannedTimesMark = false;

  bool MinSnipAdded = false;
  bool ShortTimeWork = false;
  bool NoCollectiveAttendance = false;
  TDateTime FirstStart = 0;
  TDateTime LastEnd = 0;
  TDateTime FirstStartOriginal = 0;
  TDateTime LastEndOriginal = 0;
  std::string Text;  // up to 255 characters
  std::int32_t Department = 0;

  // Calendar, absences and target (calendar_absences.h, target_time.h).
  bool CalendarHalfDay = false;        // Halb of the calendar entry
  std::int32_t CalendarMinutes = 0;    // FestSoll of the entry, minutes
  bool CalendarMinutesOnlyBelow = false;  // FestSollNurGr: taken only when below the target
  bool CalendarPaidWhenWorked = false;    // AuchAnw
  bool CalendarNoOverride = false;        // NoOverride: a holiday without vacation
  bool HolidayAbsence = false;            // RestFill of kinds 3 and 7
  std::int32_t HolidayReason = 0;         // absence reason (Nummer) of the calendar entry
  bool AbsenceFound = false;              // an absence or sickness row covers the day
  bool FullDayAbsence = false;
  bool CombinedHalfDays = false;
  std::int32_t SecondReasonNumber = -1;   // the second absence of the day, -1 none
  std::int32_t SecondReasonArt = -1;
  bool AbsentByCalendar = false;
  bool TargetReduced = false;
  bool TargetHalved = false;
};

// One week of the slots: week j starts at slot FirstIndex + 7 j. The weekly
// steps count from 1, so week object k holds the totals of the k-th week of
// the slots while it carries the number of the week after it.
class tErgebnis_Woche {
 public:
  std::int32_t Index = 0;
  std::uint8_t WeekNumber = 0;  // ISO week of the first day, 0 beyond the slots
  std::uint8_t WeekYear = 0;    // its ISO year modulo 100

  std::int32_t GrossMinutes = 0;
  std::int32_t BreakMinutes = 0;
  std::int32_t NetTime = 0;
  std::int32_t Target = 0;
  std::int32_t Balance = 0;
  std::int32_t BalanceTotal = 0;
  IndexedArray<tKontoTagSumme, 1, 10> Accounts;  // the first five account values, per account
  tKontoTagSumme AccountTotals;
  std::int32_t OvertimeTotal = 0;
  std::int32_t NightMinutes = 0;
  std::int32_t VacationPay = 0;
};

}  // namespace kalvex
