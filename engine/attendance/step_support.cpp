/*
 * Answers what the day steps ask about wage types, working weekdays, absence reasons and
 * continued-pay minutes. Wage type look-ups turn blank numbers away before they reach the run's
 * list. The week-rule checks share the result's CurWeekRule: IsWeekBasedDay loads it for the day,
 * and IsWeekBasedWorkingDay reads ArbTage from it afterwards.
 */
#include "engine/attendance/step_support.h"

#include "model/settings/global_options.h"
#include "model/bookings/fehlgrund_io.h"
#include "platform/debug_check.h"

namespace kalvex {

namespace {

// Empty or blanks only; a number is seldom either, so its first character
// mostly decides without a scan.
bool IsBlank(std::string_view nummer) {
  return nummer.empty() || (nummer.front() == ' ' && nummer.find_first_not_of(' ') == std::string_view::npos);
}

}  // namespace

const tLohnart* RunWageType(tErgebnis_PZE_Vorstufe& result, std::string_view nummer) {
  if (IsBlank(nummer)) return nullptr;
  return result.WageTypes.Lend(nummer);
}

const tLohnart* RunWageTypeByHandle(tErgebnis_PZE_Vorstufe& result, const WageTypeNumber& nummer) {
  if (IsBlank(nummer.View())) return nullptr;
  return result.WageTypes.Lend(nummer);
}

bool IsRuleWorkingWeekday(std::uint8_t weekday, std::uint8_t arbTage) {
  if (weekday >= 1 && weekday <= 5) return true;
  if (weekday == 6) return arbTage > 5;
  // Sunday (0) ends here: with arbTage 6, Saturday counts and Sunday does not.
  return arbTage > 6;
}

bool IsWeekBasedDay(tErgebnis_PZE_Vorstufe& result, std::int32_t index) {
  if (result.Day(index).RuleKind != kRuleWeekRule) return false;
  // The load must come first, since WeekBased is read from the rule it makes current; days of
  // another kind leave CurWeekRule untouched.
  return RuleReady(result.LoadWeekRuleOfDay(index)) && result.CurWeekRule.WeekBased;
}

bool IsWeekBasedWorkingDay(tErgebnis_PZE_Vorstufe& result, std::int32_t index) {
  return IsWeekBasedDay(result, index) &&
         IsRuleWorkingWeekday(result.Day(index).Weekday, result.CurWeekRule.ArbTage);
}

bool WeekdayTableAllows(const tErgebnis_PZE_Vorstufe& result, std::uint8_t weekday) {
  const tMitarbeiter& m = result.Employee;
  if (!GlobalOptions.Opt_86 || !m.ATab_Valid) return false;
  switch (weekday) {
    case 0: return m.ATab_So;
    case 1: return m.ATab_Mo;
    case 2: return m.ATab_Di;
    case 3: return m.ATab_Mi;
    case 4: return m.ATab_Do;
    case 5: return m.ATab_Fr;
    default: return m.ATab_Sa;
  }
}

const tFehlgrund* FindReason(std::int32_t nummer, std::optional<tFehlgrund>& read) {
  if (nummer < 0) return nullptr;
  if (IsFehlgrundCacheValid()) {
    const tFehlgrund* cached = CachedFehlgrundByNummer(nummer);
    if constexpr (kDebugChecks) {
      tFehlgrund copied;
      const bool found = ReadFehlgrundByNummer(copied, nummer);
      KALVEX_CHECK_RULE(found == (cached != nullptr) && (!found || copied == *cached),
                        "FindReason: the cached reason is the one a read by number copies");
    }
    return cached;
  }
  // The answer points into the caller's optional, so the next uncached call with the same one
  // overwrites it.
  read.emplace();
  return ReadFehlgrundByNummer(*read, nummer) ? &*read : nullptr;
}

std::int32_t LfzMinutes(std::int32_t value, std::int32_t target) {
  // Value 30 with target 480 gives 510 under Opt_20, else 30; a zero or negative value gives 480.
  if (value > 0) return value + (GlobalOptions.Opt_20 ? target : 0);
  return target;
}

}  // namespace kalvex
