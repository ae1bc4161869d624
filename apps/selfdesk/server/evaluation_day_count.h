// The absence-day count by the attendance evaluation: one run over the
// absence's range for its employee that ends after the working-day count.
// Selfdesk registers it at start (RegisterEvaluationDayCount); the count
// itself (absence_days.h) knows only the registered function, so that the
// server pieces stay free of the engine.
#pragma once

#include "model/bookings/abwesenheit.h"

namespace kalvex {
namespace db {
class Database;
}
}  // namespace kalvex

namespace kalvex::selfdesk {

// The working days of the absence's range by the evaluation, read on db
// (also the evaluation's own reads, so that it sees a simulated absence of
// db's open transaction); -1 when the run stopped (not employed, no
// employment period in the range) or the employee cannot be read. A
// database error of the run reaches the caller.
double EvaluationWorkingDays(const tAbwesenheit& absence, db::Database& db);

// Registers EvaluationWorkingDays as the count by evaluation.
void RegisterEvaluationDayCount();

}  // namespace kalvex::selfdesk
