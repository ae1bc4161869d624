// Deployment-plan days: employees with deployment planning (UseEPlan) get
// planned shifts per day (tbl_einsatz). Planned days of weeks with work
// become days of kind 9: their week rule gives the day rule, and a rule of
// their own is derived from it with the planned shift times as sections.
// A deployment day counts as set by an exception: profile assignments
// leave it alone.
#pragma once

#include <cstdint>

#include "engine/attendance/ergebnis.h"

namespace kalvex {

// First number of the day rules derived from deployments; one per day.
inline constexpr std::int32_t kDerivedRuleBase = 990000;

// Step (only with UseEPlan): marks the planned days and weeks and gives the
// planned days of weeks with work their week rule and day rule. Each month
// is asked once per run, also when it has no rows.
void DeploymentPlan(tErgebnis_PZE_Vorstufe& result);
// Step: derives for every day of kind 9 with a day rule a rule whose
// sections are the planned shifts, framed by the tolerance (numbers from
// 990000 on), and inserts it into DayRules.
void DeploymentDayRules(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
