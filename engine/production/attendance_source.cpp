#include "engine/production/attendance_source.h"

#include <utility>

namespace kalvex {

namespace {

tAttendanceSource& Source() {
  static tAttendanceSource source;
  return source;
}

}  // namespace

tAttendanceSource SetAttendanceSource(tAttendanceSource source) { return std::exchange(Source(), std::move(source)); }

std::unique_ptr<tErgebnis_PZE> EvaluateAttendance(const tMitarbeiter& employee, const tObDateRange& range,
                                                  bool ignoreBreaks) {
  const tAttendanceSource source = Source();
  return source ? source(employee, range, ignoreBreaks) : nullptr;
}

}  // namespace kalvex
