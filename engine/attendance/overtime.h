// Overtime ("Mehrarbeit") and undertime ("Fehlstunden") of each day.
//
//   BonusToAccount          bonus time of a shift plan or week rule onto an account
//   OvertimeAndUndertime    attendance against target: "99999003"/"99999004"
//                           beyond the target (after MehrFilter), "99999007"/
//                           "99999008" (or "99999016" on short-time work)
//                           for what is missing, "99999011" onto AutoAusKto
//   AutoCreditOutOfOvertime "99999012" minutes taken out of the overtime
//   RoundOvertime           RundMehr and RundFehl on the day's balance
//
// Balance and DayOvertime of the day, OvertimeTotal of the result. Days of
// a week rule evaluated by the week, and every day of an employee with a
// fixed target, get no daily overtime or undertime.
#pragma once

#include <cstdint>

#include "common/core/obtime.h"
#include "engine/attendance/ergebnis.h"

namespace kalvex {

// Minutes rounded by the rule as a duration (no wrap at 24 hours).
std::int32_t RoundMinutes(std::int32_t minutes, const tObRound& rounding);

void BonusToAccount(tErgebnis_PZE_Vorstufe& result);
void OvertimeAndUndertime(tErgebnis_PZE_Vorstufe& result);
void AutoCreditOutOfOvertime(tErgebnis_PZE_Vorstufe& result);
void RoundOvertime(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
