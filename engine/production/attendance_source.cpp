/*
 * Hands the production-order run one employee's attendance, either from a replacement function
 * held in a single process-wide slot or from the real evaluation. SetAttendanceSource swaps that
 * slot and gives back the old content, so a caller can restore it afterwards. EvaluateAttendance
 * looks at the slot on each call, and an empty slot leads to EvaluatedAttendance.
 */
#include "engine/production/attendance_source.h"

#include <utility>

#include "engine/attendance/attendance_merge.h"
#include "engine/attendance/evaluation_run.h"

namespace kalvex {

namespace {

tAttendanceSource& Source() {
  static tAttendanceSource source;
  return source;
}

}  // namespace

tAttendanceSource SetAttendanceSource(tAttendanceSource source) { return std::exchange(Source(), std::move(source)); }

std::unique_ptr<tErgebnis_PZE> EvaluatedAttendance(const tMitarbeiter& employee, const tObDateRange& range,
                                                   bool ignoreBreaks) {
  std::unique_ptr<tErgebnis_PZE> result;
  CalcErgebnisPZE(employee, range, /*FehlVerrechnen=*/true, /*MitTagesLA=*/true, /*MitAbschluss=*/false,
                  /*AbschlussAlsLA=*/false, /*Reserve=*/false, /*OffenBisJetzt=*/true,
                  /*NurTageszaehlung=*/false, result);
  if (result && !result->Stopped) {
    // Breaks are turned into attendance before the merge, so that they can join the lines they
    // touch.
    if (ignoreBreaks) PausenAlsAnwesenheit(*result, true);
    AnwesenheitZusammenfassen(*result);
  }
  return result;
}

std::unique_ptr<tErgebnis_PZE> EvaluateAttendance(const tMitarbeiter& employee, const tObDateRange& range,
                                                  bool ignoreBreaks) {
  const tAttendanceSource source = Source();
  return source ? source(employee, range, ignoreBreaks) : EvaluatedAttendance(employee, range, ignoreBreaks);
}

}  // namespace kalvex
