#include "engine/attendance/shift_cycle.h"

#include <cmath>

#include "engine/attendance/planned_begin.h"
#include "model/bookings/zeitbuchung_io.h"

namespace kalvex {

namespace {

const tObTime kNoBegin{48, 0, 0};  // beaten by every real begin

const TSchichtPlanAusw* PlanOf(tErgebnis_PZE_Vorstufe& result, const tErgebnis_Tag& day) {
  return day.RuleNumber > 0 ? result.ShiftPlans.Lend(day.RuleNumber) : nullptr;
}

// The day rule of a plan week's weekday, read in place; nullptr when none.
const tTagesregeln* WeekDayRule(tErgebnis_PZE_Vorstufe& result, const TSchichtPlanAusw& plan, std::int32_t week,
                                std::int32_t weekday) {
  if (week < 1 || week > 52) return nullptr;
  const std::int32_t number = plan.Woche[week].Tag[weekday];
  return number > 0 ? result.DayRules.Lend(number) : nullptr;
}

tObTime BeginOf(const tTagesregeln* rule) { return rule != nullptr ? PlannedBegin(*rule) : tObTime{}; }
bool UsableBegin(const tTagesregeln* rule) { return rule != nullptr && HasUsableBegin(*rule); }

void SetPlanWeek(tErgebnis_Tag& day, const TSchichtPlanAusw& plan, std::int32_t week) {
  day.PlanWeek = static_cast<std::uint8_t>(week);
  day.DayRuleNumber = plan.Woche[week].Tag[day.Weekday];
}

// The week among 1..weeks whose begin lies closest to t, against `beat`
// (the time of the week to keep); 0 when none is closer.
std::int32_t CandidateWeek(tErgebnis_PZE_Vorstufe& result, const TSchichtPlanAusw& plan, std::int32_t weekday,
                           const tObTime& t, tObTime beat, std::int32_t weeks) {
  const std::int32_t limit = plan.AutoShifterValue;
  const auto tooEarly = [&](const tObTime& begin) {
    return plan.UseAutoShifter && t.GetMinutes() - begin.GetMinutes() > limit;
  };
  if (tooEarly(beat)) beat = kNoBegin;
  std::int32_t candidate = 0;
  for (std::int32_t n = 1; n <= weeks; ++n) {
    const tObTime begin = BeginOf(WeekDayRule(result, plan, n, weekday));
    if (MinutesApart(begin, t) < MinutesApart(beat, t) && !tooEarly(begin)) {
      candidate = n;
      beat = begin;
    }
  }
  return candidate;
}

// The plan a day loop made the result's current one, and its week count.
// Most days of a run share their plan: copying the plan (52 weeks) and
// counting its weeks once per plan, not once per day, leaves the current
// plan as the days' copies would, for nothing else in these loops writes it
// and the run's plan records stay as they are.
class PlanOfTheDays {
 public:
  // CurShiftPlan := the plan, or cleared for none.
  void MakeCurrent(tErgebnis_PZE_Vorstufe& result, const TSchichtPlanAusw* plan) {
    if (made_ && plan == plan_) return;
    if (plan != nullptr) {
      result.CurShiftPlan = *plan;
    } else {
      result.CurShiftPlan.Clear();
    }
    made_ = true;
    plan_ = plan;
    weeks_ = plan != nullptr ? plan->CountWochen() : 0;
  }
  // The week count of the plan made current last.
  std::int32_t Weeks() const { return weeks_; }
  // The week count of a plan, counted once while it stays the current one.
  std::int32_t WeeksOf(const TSchichtPlanAusw& plan) const {
    return made_ && &plan == plan_ ? weeks_ : plan.CountWochen();
  }

 private:
  bool made_ = false;
  const TSchichtPlanAusw* plan_ = nullptr;
  std::int32_t weeks_ = 0;
};

std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::int32_t RotationWeek(const tObDate& day, const tObDate& startDate, std::int32_t startWeek, std::int32_t weeks) {
  if (weeks <= 0) return 0;
  tObDate monday = startDate;
  while (monday.GetDayOfWeek() != 1 && monday.IsValid()) monday.PrevDay();
  const std::int32_t days = static_cast<std::int32_t>(std::lround(day.GetDateTime() - monday.GetDateTime()));
  const std::int32_t k = FloorDiv(days, 7);
  const std::int32_t start = startWeek <= 0 ? 1 : startWeek;
  return ((k + start - 1) % weeks + weeks) % weeks + 1;
}

void ShiftStartWeek(tErgebnis_PZE_Vorstufe& result) {
  PlanOfTheDays current;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.RuleKind != kRuleShiftPlan) continue;
    const TSchichtPlanAusw* plan = PlanOf(result, day);
    // An unknown plan is a cleared one, without weeks: error 21.
    current.MakeCurrent(result, plan);
    const std::int32_t weeks = current.Weeks();
    if (weeks == 0) {
      day.DayError = kErrorEmptyShiftPlan;
      continue;
    }
    if (day.PlanStartWeek != 0) continue;
    if (i > result.FirstIndex) {
      const tErgebnis_Tag& prev = result.Day(i - 1);
      if (prev.RuleKind == kRuleShiftPlan && prev.RuleNumber == day.RuleNumber &&
          prev.PlanStartDate == day.PlanStartDate) {
        day.PlanStartWeek = prev.PlanStartWeek;
        if (day.PlanStartWeek == 0) day.DayError = kErrorShiftPlanNotAnchored;
        continue;
      }
    }
    // A new start date: the week whose shift begins closest to the first
    // come of that date (none: 00:00, where the earliest shift wins).
    day.PlanStartWeek = 1;
    const std::int32_t weekday = day.PlanStartDate.GetDayOfWeek();
    tObTime begin = BeginOf(WeekDayRule(result, *plan, 1, weekday));
    tObTime come;
    const bool booked = GetFirstKommenByDate(result.Employee.RecNo, day.PlanStartDate, come);
    if (!booked) come.Clear();
    if (booked || UsableBegin(WeekDayRule(result, *plan, 1, weekday))) {
      std::int32_t best = 1;
      for (std::int32_t n = 1; n <= weeks; ++n) {
        const tTagesregeln* rule = WeekDayRule(result, *plan, n, weekday);
        const tObTime bn = BeginOf(rule);
        if ((!booked && !UsableBegin(rule)) || MinutesApart(bn, come) < MinutesApart(begin, come)) {
          best = n;
          begin = bn;
        }
      }
      if (best > 0) day.PlanStartWeek = static_cast<std::uint8_t>(best);
    }
    if (day.PlanStartWeek == 0) day.DayError = kErrorShiftPlanNotAnchored;
  }
}

void ShiftWeekPerDay(tErgebnis_PZE_Vorstufe& result) {
  PlanOfTheDays current;
  for (std::int32_t i = result.FirstIndex; i <= result.LastIndex; ++i) {
    tErgebnis_Tag& day = result.Day(i);
    if (day.RuleKind != kRuleShiftPlan) continue;
    const TSchichtPlanAusw* plan = PlanOf(result, day);
    const std::int32_t weeks = plan != nullptr ? current.WeeksOf(*plan) : 0;
    if (weeks == 0) {
      day.DayError = kErrorEmptyShiftPlan;
      continue;
    }
    current.MakeCurrent(result, plan);
    if (day.PlanStartWeek == 0) day.PlanStartWeek = 1;
    const std::int32_t computed = RotationWeek(day.Date, day.PlanStartDate, day.PlanStartWeek, weeks);
    day.PlanWeekComputed = static_cast<std::uint8_t>(computed);
    SetPlanWeek(day, *plan, computed);

    if (!plan->MayAutoChange || day.NoAutoShiftChange) continue;
    const tObTime t = FirstBooking(day);
    const bool noBookings = day.Sections.IsEmpty();

    if (plan->GuessEmpty && noBookings && i > result.FirstIndex) {
      if (day.Weekday == 1) continue;  // Mondays keep the computed week
      const tErgebnis_Tag& prev = result.Day(i - 1);
      std::int32_t chosen = 0;
      if (prev.PlanWeek != 0 && !prev.Sections.IsEmpty()) {
        chosen = prev.PlanWeek;
      } else if (i - 2 > result.FirstIndex && result.Day(i - 2).PlanWeek != 0 &&
                 !result.Day(i - 2).Sections.IsEmpty()) {
        chosen = result.Day(i - 2).PlanWeek;
      } else {
        const tObTime beat = BeginOf(WeekDayRule(result, *plan, computed, day.Weekday));
        const std::int32_t candidate = CandidateWeek(result, *plan, day.Weekday, tObTime{}, beat, weeks);
        chosen = candidate > 0 && candidate != day.PlanWeek ? candidate : day.PlanWeek;
      }
      SetPlanWeek(day, *plan, chosen);
      continue;
    }

    const tTagesregeln* current = WeekDayRule(result, *plan, computed, day.Weekday);
    const tObTime beat =
        !noBookings && (current == nullptr || current->CountDefinedAbschnitte() == 0) ? kNoBegin : BeginOf(current);
    if ((noBookings && !plan->AutoShifterOnFree) || weeks < 2) continue;
    const std::int32_t candidate = CandidateWeek(result, *plan, day.Weekday, t, beat, weeks);
    if (candidate > 0 && candidate != day.PlanWeek) SetPlanWeek(day, *plan, candidate);
  }
}

}  // namespace kalvex
