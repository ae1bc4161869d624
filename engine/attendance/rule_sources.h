// Where each day gets its day rule from: exception days of kind 0, a duty
// roster, the deployment plan (deployment_days.h) and the employee's profile
// assignments (shift plan, week rule, day rule, time model). The run calls
// the steps in this order, and each later source leaves alone the days an
// earlier one set (RuleByException) or that have a day rule:
//
//   ExceptionRules      kind 5/6/4/7 days from exceptions of kind 0
//   (DeploymentPlan)    kind 9 days
//   DutyRoster          kind 8 days
//   ProfileRules        shift-plan days (kind 4, the higher Priority wins,
//                       on a tie the first by Von, Bis); week rules, time
//                       models and day rules become links
//   TimeModelDays       kind 7 days become week-rule days
//   (shift cycle)       kind 4 days get the day rule of their plan week
//   WeekRulesFromLinks  days still without a day rule, from week links
//   DayRulesFromLinks   days still without one, from day links
//
// Rules that only the run builds: the week rule of time model m is
// 9990000 + m, its day rule of weekday w (0 Sunday) 99900000 + 10 m + w.
// Rule references of the tables are RecNos, turned into numbers here.
// Database errors of the readers reach the caller.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/attendance/ergebnis.h"
#include "model/bookings/ausnahme.h"
#include "model/roster/dienstplan.h"

namespace kalvex {

inline constexpr std::uint8_t kErrorNoProfile = 17;
inline constexpr std::int32_t kTimeModelWeekRuleBase = 9990000;

// Week-rule number of a time model and the day-rule number of its weekday.
inline std::int32_t TimeModelWeekRule(std::int32_t model) { return kTimeModelWeekRuleBase + model; }
inline std::int32_t TimeModelDayRule(std::int32_t model, std::int32_t weekday) {
  return TimeModelWeekRule(model) * 10 + weekday;
}

// Step: exception days of kind 0 assign a shift plan, week rule, day rule
// or time model to their days. Exceptions of kind 0 with a shift plan and
// a start week that ended before the slots (found in the table, which the
// run's exception cache does not reach) still anchor that plan's cycle.
// Empties WeekRules at the end.
void ExceptionRules(tErgebnis_PZE_Vorstufe& result);
// Remembers the start of a shift-plan cycle from an exception of kind 0
// with a shift plan (man_Art 1) and a start week 1..52: the latest start
// of each plan wins. Plans without weeks are left out.
void RegisterManualStart(tErgebnis_PZE_Vorstufe& result, const tAusnahme& exception);

// The roster of an employee and month: false when there is none.
using DutyRosterReader =
    std::function<bool(TDienstplan& roster, std::int32_t mitID, std::uint8_t month, std::uint16_t year)>;
// Step: days without a rule source by exception take their day rule from
// the roster (kind 8). No table holds rosters: by default there is none.
void DutyRoster(tErgebnis_PZE_Vorstufe& result, const DutyRosterReader& reader = {});

// Step: the profile assignments of the slots; error 17 on every day
// without an exception source when there is none.
void ProfileRules(tErgebnis_PZE_Vorstufe& result);
// Step: days of kind 7 become days of the time model's week rule.
void TimeModelDays(tErgebnis_PZE_Vorstufe& result);
// Step: days without a day rule take one from the week-rule links.
void WeekRulesFromLinks(tErgebnis_PZE_Vorstufe& result);
// Step: days still without a day rule take one from the day-rule links.
void DayRulesFromLinks(tErgebnis_PZE_Vorstufe& result);

// Builds the week rule of the time model (RecNo) and its seven day rules
// into the run's lists; false when the model cannot be read. A weekday
// whose rule cannot be built stays without one.
bool BuildTimeModelRules(tErgebnis_PZE_Vorstufe& result, std::int32_t modelRecNo);

}  // namespace kalvex
