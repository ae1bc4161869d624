// The week of a shift plan's rotation that applies to each shift-plan day
// (RuleKind 4), and the automatic shift change to the week whose shift
// begins closest to the first come booking.
//
// The rotation counts whole weeks from the Monday on or before the start
// date: week k after that Monday (k negative before it) is plan week
// ((k + start - 1) mod W + W) mod W + 1 of the W non-empty weeks, so the
// weeks run on both before and after the anchor, and a start week above W
// wraps like any other.
#pragma once

#include <cstdint>

#include "engine/attendance/ergebnis.h"

namespace kalvex {

inline constexpr std::uint8_t kErrorEmptyShiftPlan = 21;
inline constexpr std::uint8_t kErrorShiftPlanNotAnchored = 22;

// The plan week of `day` in a rotation of `weeks` weeks anchored on
// startDate with startWeek (0 counts as 1); 0 when weeks is 0.
std::int32_t RotationWeek(const tObDate& day, const tObDate& startDate, std::int32_t startWeek, std::int32_t weeks);

// Step: each shift-plan day without a start week takes the previous day's,
// or, on a new start date, the week whose shift begins closest to the first
// come booking of that date. Errors 21 (plan without weeks) and 22 (no
// start week) replace an earlier error of the day.
void ShiftStartWeek(tErgebnis_PZE_Vorstufe& result);
// Step: the plan week and its day rule for each shift-plan day, then the
// automatic shift change where the plan allows it.
void ShiftWeekPerDay(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
