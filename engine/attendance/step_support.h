// Small helpers that the calendar, target, overtime and value-line steps
// share: wage types by number, the working weekdays of a week rule, the
// employee's weekday table and the day's absence reasons.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/rules/lohnart.h"
#include "common/rules/reasons.h"
#include "engine/attendance/ergebnis.h"

namespace kalvex {

// Whether a line's account number names one of the run's accounts.
inline bool ValidAccount(std::int32_t account) { return tErgebnis_PZE_Vorstufe::IsValidAccount(account); }

// The run's record of the wage type; nullptr for an empty number or one
// without a row, so that the caller leaves its line out.
const tLohnart* RunWageType(tErgebnis_PZE_Vorstufe& result, std::string_view nummer);
// The same for a line's number, by its handle. Inline for a number whose
// record the run lent before: the line steps ask for every line.
const tLohnart* RunWageTypeByHandle(tErgebnis_PZE_Vorstufe& result, const WageTypeNumber& nummer);
inline const tLohnart* RunWageType(tErgebnis_PZE_Vorstufe& result, const WageTypeNumber& nummer) {
  // A number starting with a blank may be blank, which has no record.
  if (!nummer.empty() && nummer.View().front() != ' ') {
    if (const tLohnart* known = result.WageTypes.LendKnown(nummer.Handle())) return known;
  }
  return RunWageTypeByHandle(result, nummer);
}

// A wage type that a step asks for on each of its days: looked up by
// RunWageType at its first use and kept for the step's other days. What the
// run's list lends stays valid for the run, and a number it answered
// without a record is not looked up again within the step.
class StepWageType {
 public:
  explicit StepWageType(std::string_view nummer) : nummer_(nummer) {}
  const tLohnart* Get(tErgebnis_PZE_Vorstufe& result) {
    if (!looked_) {
      wageType_ = RunWageType(result, nummer_);
      looked_ = true;
    }
    return wageType_;
  }
  std::string_view Nummer() const { return nummer_; }

 private:
  std::string_view nummer_;
  const tLohnart* wageType_ = nullptr;
  bool looked_ = false;
};

// Monday to Friday always, Saturday when the rule has more than five
// working days, Sunday when it has more than six.
bool IsRuleWorkingWeekday(std::uint8_t weekday, std::uint8_t arbTage);

// True when the day takes its rule from a week rule that is evaluated by
// the week (WeekBased); the week rule is then CurWeekRule.
bool IsWeekBasedDay(tErgebnis_PZE_Vorstufe& result, std::int32_t index);
// The same, and the weekday is one of that rule's working days.
bool IsWeekBasedWorkingDay(tErgebnis_PZE_Vorstufe& result, std::int32_t index);

// Opt_86 with the employee's weekday table (ATab_Valid and the flag of the
// day's weekday).
bool WeekdayTableAllows(const tErgebnis_PZE_Vorstufe& result, std::uint8_t weekday);

// The absence reason by Nummer; nullptr for none. While the reasons' cache
// is open the answer is the cache's own record (a run reads reasons for
// most of its days, and a copy each time costs more than the look-up);
// otherwise the reason is read into `read`, which the answer points at.
const tFehlgrund* FindReason(std::int32_t nummer, std::optional<tFehlgrund>& read);

// Continued-pay minutes from an employee or rule value: the value when set
// (plus the target with Opt_20), else the target.
std::int32_t LfzMinutes(std::int32_t value, std::int32_t target);

}  // namespace kalvex
