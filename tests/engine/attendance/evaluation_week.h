// Fixture of the calendar, target, overtime and value-line steps: one
// employee with calendar 1, the week of Monday 3.6. to Sunday 9.6.2024
// (slots from Monday 27.5. to Saturday 15.6.), week rule 1 giving every
// weekday day rule 1 (08:00-16:30 with a 30-minute break at 12:00, target
// 480) and every weekend day rule 2 (no sections). The earlier steps of the
// run are set by hand: rule source, planned minutes and breaks, attendance.
//
// Master rows: vacation "U" (reason 1, Lfz, hours "U1", days "UT"),
// sickness "S" (reason 2, Lfz), holiday level 1 (hours "F1", days "FT").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/attendance/ergebnis.h"
#include "tests/engine/attendance/attendance_test_db.h"

namespace kalvex::testing {

class EvaluationWeekTest : public AttendanceDbTest {
 protected:
  void SetUp() override;

  // The result of Monday 3.6. to `to` with the rules and plans filled in.
  // everyDay: day rule 1 on the weekend too.
  std::unique_ptr<tErgebnis_PZE> Result(const tObDate& to = D(9, 6, 2024), bool everyDay = false);
  // The week rule 1 of the result, to change before the steps run.
  static tWochenregeln& WeekRule(tErgebnis_PZE& r);
  static tTagesregeln& DayRule(tErgebnis_PZE& r, std::int32_t nummer = 1);

  // Attendance from..to as 99999000 lines (less the break 12:00-12:30 when
  // it lies inside), one come-go section, GrossMinutes.
  static void Work(tErgebnis_PZE& r, std::int32_t index, const tObTime& from, const tObTime& to);
  // The same without a break, times past 24:00 on the next day.
  static void Attendance(tErgebnis_PZE& r, std::int32_t index, const tObTime& from, const tObTime& to);
  static void Line(tErgebnis_PZE& r, std::int32_t index, const std::string& wageType, const tObTime& from,
                   const tObTime& to, std::int32_t account = 0);

  void Absence(std::int32_t reasonRecNo, const tObDate& from, const tObDate& to, double tage);
  void Calendar(std::int32_t art, const tObDate& day, Columns more = {});

  // "08:00-16:00" per line of the wage type, in list order.
  static std::vector<std::string> Lines(const tErgebnis_Tag& day, const std::string& wageType);

  std::int32_t mit_ = 0;
  std::int32_t vacation_ = 0;
  std::int32_t sickness_ = 0;
};

}  // namespace kalvex::testing
