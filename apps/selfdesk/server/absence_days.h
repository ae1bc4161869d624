// How many days an absence books: by the attendance evaluation's working-day
// count, by calendar days, or by the employee's work days that the business
// calendar leaves free.
//
//   - Evaluation for a reason of kind 0, 2, 3 or 4 with Opt_32, of kind 1 or
//     5 with Opt_33, not for an employee with own work days (ATab_Valid)
//     when Opt_89 is set. With the simulation flag (the callers pass
//     Opt_37) the absence is first inserted as "<Simulation>" inside a
//     transaction of the database, so the evaluation on that same
//     connection sees it; the transaction is rolled back on every path, so
//     no other connection ever sees the row. A stopped run counts 0.
//   - Else calendar days for kind 1 or 5 with Opt_10.
//   - Else work days: not the employee's free weekdays (ATab_ flags), else
//     not Sunday and, unless Opt_09, not Saturday; a day counts without a
//     calendar entry or when the first covering entry is of kind 5.
//
// The evaluation engine is linked by the program, which registers the
// working-day count of one run here (evaluation_day_count.h). Without one
// registered, a count that needs the evaluation raises.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/bookings/abwesenheit.h"
#include "platform/datetime.h"

namespace kalvex {
namespace db {
class Database;
}
}  // namespace kalvex

namespace kalvex::selfdesk {

// The longest range a count or a stored count may cover. A longer one would
// hold the attendance module's lock for minutes.
inline constexpr std::int32_t kMaxCountDays = 400;

// One evaluation run over the absence's range for its employee, ending after
// the working-day count, on the given database. Answers the count, or
// nullopt-like -1 when the run was stopped.
using EvaluationDayCount = std::function<double(const tAbwesenheit& absence, db::Database& db)>;
void SetEvaluationDayCount(EvaluationDayCount count);

// The count; 0 for an invalid range, an unknown reason or employee. Errors
// of the evaluation or of a query are raised after the simulation was
// rolled back.
double CalcAbwesenheitTage(const tAbwesenheit& absence, bool simulate, db::Database* db = nullptr);

// The worker of "calcdays": 7 for a range of more than 400 days (nothing is
// read), 4 without a request database or for an unknown employee, 5 when
// the count raised, else 0 with absence.Tage set.
int CalcRequestDays(const std::string& persNr, std::int32_t kind, tAbwesenheit& absence, TDateTime dtv,
                    TDateTime dtb);

}  // namespace kalvex::selfdesk
