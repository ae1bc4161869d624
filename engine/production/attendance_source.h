// Where the production-order run gets an employee's attendance.
//
// The run needs the attendance evaluation of one employee over the range
// (with Runwatch's options: undertime offset and the day wage-type list on,
// period close off, an open last attendance closed at the run's time), with
// breaks turned into attendance when IgnoreBreaks is set and neighbouring
// attendance merged. That evaluation is not part of this library yet: until
// it is, the run asks the source installed here, and without one the phase
// "MA-PZE Berechnung" gives no attendance (so the order slices of employees
// get no time; resources and hour records are valued as usual). Once the
// evaluation lands, the default source calls it and this seam stays for
// tests only.
#pragma once

#include <functional>
#include <memory>

#include "common/core/obdate.h"
#include "engine/attendance/ergebnis.h"
#include "model/master/mitarbeiter.h"

namespace kalvex {

// The attendance of the employee over the range, nullptr when there is none.
using tAttendanceSource =
    std::function<std::unique_ptr<tErgebnis_PZE>(const tMitarbeiter& employee, const tObDateRange& range,
                                                 bool ignoreBreaks)>;

// Installs the source (an empty function: none); answers the previous one.
tAttendanceSource SetAttendanceSource(tAttendanceSource source);
// The employee's attendance from the installed source; nullptr without one.
std::unique_ptr<tErgebnis_PZE> EvaluateAttendance(const tMitarbeiter& employee, const tObDateRange& range,
                                                  bool ignoreBreaks);

}  // namespace kalvex
