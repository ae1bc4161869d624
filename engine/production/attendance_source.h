// Where the production-order run gets an employee's attendance.
//
// By default the attendance evaluation of the employee over the range runs
// with Runwatch's options: undertime offset and the day wage-type list on,
// period close off, an open last attendance closed at the run's time, no
// early stop. Its breaks become attendance when IgnoreBreaks is set (they
// then keep no account, so the order time runs through the break), and
// neighbouring attendance lines are merged, so that one order slice is not
// cut at every touching line.
//
// A test may install a source of its own (a result built by hand); the
// empty function puts the evaluation back.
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

// Installs the source (an empty function: the evaluation); answers the
// previous one.
tAttendanceSource SetAttendanceSource(tAttendanceSource source);

// The employee's attendance: from the installed source, else from the
// attendance evaluation (EvaluatedAttendance). A database error of the
// evaluation reaches the caller.
std::unique_ptr<tErgebnis_PZE> EvaluateAttendance(const tMitarbeiter& employee, const tObDateRange& range,
                                                  bool ignoreBreaks);

// The attendance evaluation as the production-order run takes it: the run
// with Runwatch's options, then, unless it stopped, breaks as attendance
// (with ignoreBreaks) and the merge of touching attendance lines.
std::unique_ptr<tErgebnis_PZE> EvaluatedAttendance(const tMitarbeiter& employee, const tObDateRange& range,
                                                   bool ignoreBreaks);

}  // namespace kalvex
