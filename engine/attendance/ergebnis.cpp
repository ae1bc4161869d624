#include "engine/attendance/ergebnis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/settings/global_options.h"
#include "model/bookings/anwesenheit.h"
#include "model/bookings/zeitbuchung.h"
#include "model/master/mitarbeiter_table.h"
#include "model/roster/abteilung_io.h"

namespace kalvex {

namespace {

// Whole days from a to b through the date-time values, so that null and
// invalid dates count as 31.12.2099 exactly as the date comparisons do.
std::int32_t DaysBetween(const tObDate& a, const tObDate& b) {
  return static_cast<std::int32_t>(std::lround(b.GetDateTime() - a.GetDateTime()));
}

// Serials of the stored line texts (line_text.h), never used twice in the
// process: a line left over from a build before never matches a text
// handed out or renewed since.
std::uint64_t NextLineTextSerial() {
  static std::atomic<std::uint64_t> serials{0};
  return ++serials;
}

tObDate AddDays(const tObDate& date, std::int32_t days) {
  tObDate d;
  d.SetDateTime(date.GetDateTime() + days);
  return d;
}

}  // namespace

// A value outside 0..6 counts as 0: any other answer would make the walk
// back to the week start in Create endless, and every step must see the
// weeks the slots are built on.
std::uint8_t WeekEndWeekday(const tMitarbeiter& employee) {
  return employee.CalcDOW <= 6 ? employee.CalcDOW : std::uint8_t{0};
}

std::uint8_t WeekStartWeekday(const tMitarbeiter& employee) {
  return static_cast<std::uint8_t>((WeekEndWeekday(employee) + 1) % 7);
}

bool ClipToWindow(const tObDateRange& range, const tObDateRange& window, tObDate& first, tObDate& last) {
  const tObDate& from = range.From.Compare(window.From) == kDateEarlier ? window.From : range.From;
  tObDate to = range.To;
  if (to.IsNull() || !to.IsValid() || to.Compare(window.To) == kDateLater) to = window.To;
  if (from.Compare(to) == kDateLater) return false;
  first = from;
  last = to;
  return true;
}

// ---- days ----

tErgebnis_Tag::tErgebnis_Tag(tErgebnis_PZE_Vorstufe& owner, const tObDate& date, std::int32_t index)
    : tErgebnis_Tag(owner, date, index, static_cast<std::uint8_t>(date.GetDayOfWeek())) {}

tErgebnis_Tag::tErgebnis_Tag(tErgebnis_PZE_Vorstufe& owner, const tObDate& date, std::int32_t index,
                             std::uint8_t weekday)
    : Owner(&owner), Index(index), Date(date), Weekday(weekday) {}

// ---- result ----

tErgebnis_PZE_Vorstufe::tErgebnis_PZE_Vorstufe() = default;

tErgebnis_PZE_Vorstufe::~tErgebnis_PZE_Vorstufe() = default;

void tErgebnis_PZE_Vorstufe::Create(const tObDateRange& range, const tMitarbeiter& employee) {
  // A second call starts from fresh fields, not from the employee before:
  // totals, lists, rule lists and accounts of a run would otherwise carry
  // into the next. The first call keeps what the caller set after
  // construction. The two vectors keep their storage, and the wage types,
  // day rules and shift plans their copies of the open caches' records
  // (below).
  if (built_) {
    // Wage types, day rules and shift plans copied from the open caches
    // answer the next employee as new lists would (the cache holds the same
    // records until it is closed), so they stay: a batch copies each once,
    // not per employee. Week rules do not: a step looks at which of them its
    // list held before.
    tLohnartListe wageTypes = std::move(WageTypes);
    tTagesregelnListe dayRules = std::move(DayRules);
    tSchichtplanListe shiftPlans = std::move(ShiftPlans);
    static_cast<tErgebnis_PZE_Felder&>(*this) = tErgebnis_PZE_Felder{};
    if (wageTypes.HoldsOnlyCacheCopies()) WageTypes = std::move(wageTypes);
    if (dayRules.HoldsOnlyCacheCopies()) DayRules = std::move(dayRules);
    if (shiftPlans.HoldsOnlyCacheCopies()) ShiftPlans = std::move(shiftPlans);
  }
  built_ = true;
  for (LentDayRule& lent : lentDayRules_) lent = LentDayRule{};  // DayRules may hold other records now
  // The days before become the spare ones whose section and line storage
  // the new days take over; days_ keeps the spare vector's storage.
  std::swap(days_, spareDays_);
  days_.clear();
  daySlots_ = 0;
  ClearCurDayRule();
  Stopped = false;
  ResultCode = kResultOk;
  tObDateRange r = range;
  if (r.From.Compare(r.To) == kDateLater) {
    Stopped = true;
    r.To = r.From;
    ResultCode = kResultFromAfterTo;
  }
  From = ReqFrom = r.From;
  To = ReqTo = LastSlotDate = r.To;

  if (!Stopped) {
    TObDateRange_List periods(10, 10);
    if (GetBeschZeitraeume(employee.RecNo, tObDateRange{From, To}, &periods) <= 0) {
      Stopped = true;
      ResultCode = kResultNotEmployed;
    } else if (periods.Count() == 0) {
      Stopped = true;
      ResultCode = kResultNoPeriod;
    } else {
      From = periods.At(0)->From;
      To = periods.At(periods.Count() - 1)->To;
    }
  }

  DayCount = DaysBetween(From, To) + 1;
  if (DayCount > kMaxDays || DayCount < 1) {
    DayCount = 1;
    Stopped = true;
    ResultCode = kResultTooManyDays;
  }

  FirstSlotDate = AddDays(From, -1);
  FirstIndex = 0;
  const int weekStart = WeekStartWeekday(employee);
  while (FirstSlotDate.GetDayOfWeek() != weekStart) {
    FirstSlotDate.PrevDay();
    --FirstIndex;
  }
  LastIndex = DayCount + 6;
  LastSlotDate = AddDays(To, 6);
  SlotCount = std::min(DaysBetween(FirstSlotDate, LastSlotDate) + 2, kMaxSlots);

  std::int32_t calendar = employee.DefCalendar;
  if (calendar == 0 && employee.Abteilung != 0) calendar = GetAbteilungKalID(employee.Abteilung);

  const std::int32_t slots = DayCount + 8 - FirstIndex;
  days_.reserve(static_cast<std::size_t>(slots));
  tObDate date = FirstSlotDate;
  // The first slot's weekday is the week start the walk above stopped at.
  auto weekday = static_cast<std::uint8_t>(weekStart);
  for (std::int32_t index = FirstIndex; index <= DayCount + 7; ++index) {
    tErgebnis_Tag& day = days_.emplace_back(*this, date, index, weekday);
    weekday = static_cast<std::uint8_t>((weekday + 1) % 7);
    if (const auto at = static_cast<std::size_t>(index - FirstIndex); at < spareDays_.size()) {
      // Emptied lists with their storage: a new day's lists hold nothing
      // either, and the storage is never looked at.
      tErgebnis_Tag& spare = spareDays_[at];
      spare.Sections.Clear();
      spare.Lines.Clear();
      day.Sections = std::move(spare.Sections);
      day.Lines = std::move(spare.Lines);
    }
    day.AllowBefore = employee.Vorbuchen;
    day.AllowAfter = employee.Nachbuchen;
    day.Department = employee.Abteilung;
    day.CalendarID = calendar;
    for (int j = 1; j <= 3; ++j) day.JobDescr[j] = employee.EPTaetID;
    date.NextDay();
  }

  spareDays_.clear();
  daySlots_ = days_.size();
  // The texts of the lines before go to the next lines. Debug builds give
  // them new serials now, so that a line kept from before fails at its
  // next read, not only once its text is handed out again.
  if constexpr (kDebugChecks) {
    for (std::size_t t = 0; t < lineTextsUsed_; ++t) lineTexts_[t]->serial = NextLineTextSerial();
  }
  lineTextsUsed_ = 0;

  // The weeks a result built before may have written are made new; the
  // ones beyond were never handed out and are new still. 1431 weeks made
  // new for every employee of a batch would cost more than its steps.
  if (weeks_.empty()) {
    weeks_.resize(kWeekCount);
    for (std::int32_t j = 0; j < kWeekCount; ++j) weeks_[static_cast<std::size_t>(j)].Index = j;
  }
  for (std::int32_t j = 0; j < weeksTouched_; ++j) {
    tErgebnis_Woche& week = weeks_[static_cast<std::size_t>(j)];
    week = tErgebnis_Woche{};
    week.Index = j;
  }
  weeksTouched_ = 0;
  for (std::int32_t j = 0; j < kWeekCount; ++j) {
    tErgebnis_Woche& week = weeks_[static_cast<std::size_t>(j)];
    const std::int32_t first = FirstIndex + 7 * j;
    if (first > DayCount + 7) break;
    weeksTouched_ = j + 1;
    std::uint16_t number = 0;
    std::uint16_t year = 0;
    Day(first).Date.GetWeekOfYear(number, year);
    week.WeekNumber = static_cast<std::uint8_t>(number);
    week.WeekYear = static_cast<std::uint8_t>(year % 100);
  }

  Employee.Assign(employee);
  // The ten accounts in one query: each row as the single readers find it.
  IndexedArray<bool, 1, 10> found;
  ReadMitZeitkonten(employee.RecNo, Employee.Zeitkonto, found);
  for (std::uint8_t k = 1; k <= 10; ++k) {
    tMitZeitkonto& account = Employee.Zeitkonto[k];
    if (!found[k]) {
      account = tMitZeitkonto{};
      account.Nummer = k;
      account.MitID = employee.RecNo;
    } else {
      AccountCarry[k] = account.Vortrag;
      AccountCredits[k] = account.ZuSumme;
      AccountDebits[k] = account.EntSumme;
    }
    AccountCreditsStart[k] = AccountCredits[k];
    AccountDebitsStart[k] = AccountDebits[k];
  }
}

tErgebnis_Woche& tErgebnis_PZE_Vorstufe::Week(std::int32_t j) {
  if (j < 0 || j >= static_cast<std::int32_t>(weeks_.size())) ThrowIndexOutOfBounds(j, 0, kWeekCount - 1);
  weeksTouched_ = std::max(weeksTouched_, j + 1);  // a week handed out may be written
  return weeks_[static_cast<std::size_t>(j)];
}

const tErgebnis_Woche& tErgebnis_PZE_Vorstufe::Week(std::int32_t j) const {
  if (j < 0 || j >= static_cast<std::int32_t>(weeks_.size())) ThrowIndexOutOfBounds(j, 0, kWeekCount - 1);
  return weeks_[static_cast<std::size_t>(j)];
}

std::int32_t tErgebnis_PZE_Vorstufe::IndexOfDate(const tObDate& date) const {
  return FirstIndex + std::max(0, DaysBetween(FirstSlotDate, date));
}

void tErgebnis_PZE_Vorstufe::SetDayError(tErgebnis_Tag& day, std::uint8_t code) {
  if (day.DayError == 0) day.DayError = code;
}

void tErgebnis_PZE_Vorstufe::SetLineText(LineText& text, std::string_view value) {
  if (lineTextsUsed_ == lineTexts_.size()) lineTexts_.push_back(std::make_unique<StoredLineText>());
  StoredLineText& stored = *lineTexts_[lineTextsUsed_++];
  stored.text.assign(value);
  if constexpr (kDebugChecks) stored.serial = NextLineTextSerial();
  text = LineText(stored);
}

// ---- current day rule ----

const tTagesregeln* tErgebnis_PZE_Vorstufe::LendDayRule(std::int32_t number) {
  if (const tTagesregeln* lent = LentBefore(number)) return lent;
  const tTagesregeln* rule = DayRules.Lend(number);
  if (rule != nullptr) lentDayRules_[static_cast<std::uint32_t>(number) % kLentDayRules] = LentDayRule{number, rule};
  return rule;
}

void tErgebnis_PZE_Vorstufe::CheckLentDayRule(const LentDayRule& lent) const {
  std::int32_t index = 0;
  // The list's own answer for a number it holds: a search, no read.
  const bool held = DayRules.Search(lent.number, index);
  KALVEX_CHECK_RULE(held && DayRules.At(index) == lent.rule,
                    "LentDayRule: a day rule lent before is what DayRules lends for its number");
}

bool tErgebnis_PZE_Vorstufe::LoadCurDayRule(std::int32_t number) {
  const tTagesregeln* rule = LendDayRule(number);
  if (rule == nullptr) {
    ClearCurDayRule();
    return false;
  }
  curDayRule_ = rule;
  curDayRuleNumber_ = rule->Nummer;
  return true;
}

void tErgebnis_PZE_Vorstufe::ClearCurDayRule() {
  curDayRule_ = nullptr;
  curDayRuleNumber_ = 0;
}

// ---- rule loading ----

RuleLoad tErgebnis_PZE_Vorstufe::LoadDayRuleFromList(std::int32_t index) {
  if (index < FirstIndex || index > LastIndex) return RuleLoad::Failed;
  tErgebnis_Tag& day = Day(index);
  const auto fail = [&](bool withError) {
    if (withError) SetDayError(day, kErrorNoDayRule);
    ClearCurDayRule();
    return RuleLoad::Failed;
  };

  if (day.RuleKind == kRuleDeployment) {
    const bool hasReason = day.ReasonNumber > 0 || day.AbsenceReason > 0;
    if (!GlobalOptions.Opt_49 || !hasReason) {
      // A deployment day prefers the rule derived from its planned shifts.
      if (day.DerivedRuleNumber > 0) {
        if (day.DerivedRuleNumber == curDayRuleNumber_) return RuleLoad::AlreadyCurrent;
        if (LoadCurDayRule(day.DerivedRuleNumber)) {
          const bool sick = day.ReasonNumber2 > 0 || day.AbsenceReason2 > 0;
          if (!GlobalOptions.Opt_50 || !sick || CurDayRule().CountDefinedAbschnitte() > 0) return RuleLoad::Loaded;
          // A sick day whose derived rule plans nothing takes the base rule.
          if (day.DayRuleNumber == curDayRuleNumber_) return RuleLoad::AlreadyCurrent;
          if (LoadCurDayRule(day.DayRuleNumber)) return RuleLoad::Loaded;
        }
      }
      return fail(true);
    }
    if (day.DayRuleNumber <= 0) return fail(false);
  } else if (day.DayRuleNumber <= 0) {
    return fail(true);
  }
  if (day.DayRuleNumber == curDayRuleNumber_) return RuleLoad::AlreadyCurrent;
  if (LoadCurDayRule(day.DayRuleNumber)) return RuleLoad::Loaded;
  return fail(true);
}

RuleLoad tErgebnis_PZE_Vorstufe::LoadWeekRuleOfDayFromList(std::int32_t index) {
  if (index < FirstIndex || index > LastIndex) return RuleLoad::Failed;
  tErgebnis_Tag& day = Day(index);
  std::int32_t number = 0;
  if (day.RuleKind == kRuleWeekRule) {
    number = day.RuleNumber;
  } else if (day.RuleKind == kRuleDeployment) {
    number = day.DeployWeekRule;
  } else {
    return RuleLoad::Failed;
  }
  if (number > 0 && number == CurWeekRule.Nummer) return RuleLoad::AlreadyCurrent;
  if (number > 0 && WeekRules.FindOrLoad(number, CurWeekRule)) return RuleLoad::Loaded;
  SetDayError(day, kErrorNoWeekRule);
  CurWeekRule.Clear();
  return RuleLoad::Failed;
}

RuleLoad tErgebnis_PZE_Vorstufe::LoadWeekRuleNumber(std::int32_t number) {
  if (number <= 0) return RuleLoad::Failed;
  if (number == CurWeekRule.Nummer) return RuleLoad::AlreadyCurrent;
  return WeekRules.FindOrLoad(number, CurWeekRule) ? RuleLoad::Loaded : RuleLoad::Failed;
}

RuleLoad tErgebnis_PZE_Vorstufe::LoadShiftPlanOfDay(std::int32_t index) {
  if (index < FirstIndex || index > LastIndex) return RuleLoad::Failed;
  tErgebnis_Tag& day = Day(index);
  if (day.RuleKind != kRuleShiftPlan) return RuleLoad::Failed;
  if (day.RuleNumber > 0) {
    if (day.RuleNumber == CurShiftPlan.Nummer) return RuleLoad::AlreadyCurrent;
    if (ShiftPlans.FindOrLoad(day.RuleNumber, CurShiftPlan)) return RuleLoad::Loaded;
  }
  SetDayError(day, kErrorNoShiftPlan);
  CurShiftPlan.Clear();
  return RuleLoad::Failed;
}

// ---- accounts and slots ----

bool tErgebnis_PZE_Vorstufe::IsAccountOff(const tErgebnis_Tag& day, std::int32_t account) {
  if (account <= 0) return false;
  for (std::int32_t off : day.AccountsOff) {
    if (off == account) return true;
  }
  return false;
}

bool tErgebnis_PZE_Vorstufe::SlotApplies(const tKindOfTime& kind, std::int32_t index, std::uint8_t level,
                                         bool useNextDay) const {
  std::int32_t at = index;
  if (GlobalOptions.Opt_17 && useNextDay && HasDay(index + 1)) at = index + 1;
  const tErgebnis_Tag& day = Day(at);
  const std::int32_t c = day.CalendarKind;
  const std::uint8_t l = day.HolidayLevel;
  if (kind.IsNormal() && kind.IsFeier()) return true;
  if (kind.IsNormal() && c != 0 && c != 1 && c != 7) return true;
  if (kind.IsFeier() && (c == 1 || c == 7) && level == l) return true;
  return kind.IsFeier() && c == 0 && (level == l || level == 0);
}

void tErgebnis_PZE_Vorstufe::RaiseMaxHours(double& hours, std::int32_t seconds) {
  hours = std::max(hours, static_cast<double>(std::abs(seconds)) / 3600.0);
}

// ---- boundaries ----

void SetFromBooking(TZeitAbschnittElement& element, const tZeitbuchung_PZE& booking) {
  element.Time = booking.Zeit;
  element.IsSet = true;
  element.Kind = booking.Art;
  element.Origin = booking.Herkunft;
  element.Generated = booking.Gen_Zeit;
  element.GeneratedTime = booking.Gen_Uhrzeit;
  element.Surcharge = booking.Gen_Zuschlag ? 1 : 0;
  element.SpecialAccount = booking.Sonder_Kto;
  if (element.Generated && !element.GeneratedTime.IsZero()) element.Time = element.GeneratedTime;
}

std::int32_t ElementMinutes(const TZeitAbschnittElement& element) {
  if (!element.IsSet) return 0;
  return element.Time.GetMinutes() + 1440 * element.DayOffset;
}

void RoundElement(TZeitAbschnittElement& element, const tObRound& rounding) {
  const std::uint16_t before = element.Time.Hour;
  element.Time.RoundBy(rounding);
  const std::uint16_t after = element.Time.Hour;
  // RoundBy wraps at midnight: 24:00:00 comes back as 00:00 like 23:59:45.
  if (before >= 23 && after == 0) {
    element.DayOffset = static_cast<std::int8_t>(std::min(element.DayOffset + 1, 1));
  } else if (before == 0 && after == 23) {
    element.DayOffset = static_cast<std::int8_t>(std::max(element.DayOffset - 1, -1));
  }
}

}  // namespace kalvex
