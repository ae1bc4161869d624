// The day's wage-type lines of attendance, made from its time sections,
// and the cut of attendance above the day's maximum.
//
// Entry points in the run's order: MakeAttendanceLines (after the section
// minutes), CapAttendance (after the break deduction).
#pragma once

#include "engine/attendance/ergebnis.h"

namespace kalvex {

// Per section with both boundaries: attendance (a come, or a leave reason
// that is Paid) as "99999000", a leave reason that is only Pausenersatz as
// "99999002"; other leave reasons give no line. A paid reason's PaidMax
// cuts the line; the rest goes to its follow-up reason, and the reason's
// own wage type gets a line of the paid part.
void MakeAttendanceLines(tErgebnis_PZE_Vorstufe& result);

// On days without generated times whose section 1 is a duration with a
// maximum: "99999000" beyond that many minutes becomes "99999014".
void CapAttendance(tErgebnis_PZE_Vorstufe& result);

}  // namespace kalvex
