// Fixture of the boundary, planning, line and break steps: an employee
// evaluated over one Tuesday (4.6.2024), the day rule R held in the run's
// rule list, leave reasons in the database and in the settings, and the
// steps run in the order of the evaluation run.
//
// Rule R: section 1 a clock window 08:00-16:30 on working days; frame
// 06:00-19:00, core 09:00-15:00; rounding to the minute; break 1
// 12:00-12:30, fixed, threshold 6:00.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/attendance/ergebnis.h"
#include "tests/engine/attendance/attendance_test_db.h"

namespace kalvex::testing {

inline constexpr std::int32_t kRuleR = 500;

tTagesregeln RuleR();
// A clock-window section or break window on working days.
tTagesregeln_Abschnitt ClockWindow(const tObTime& from, const tObTime& to);
// A duration section on working days: duration and maximum.
tTagesregeln_Abschnitt Duration(const tObTime& duration, const tObTime& maximum);

// "08:00-16:30": start and end of each section; "+" or "-" after a time
// for the next or the previous day, "--" for an unset boundary.
std::vector<std::string> ShowSections(const TZeitAbschnittListe& sections);
// "99999000 08:00-12:00 240": wage type, range ("+" next day) and minutes.
std::vector<std::string> ShowLines(const tBewertungsListe& lines);

// Minutes of the day's "99999000" lines.
std::int32_t NetMinutes(const tBewertungsListe& lines);

class EvaluationStepsTest : public AttendanceDbTest {
 protected:
  // The result over from..to for an employee with the tbl_mit columns;
  // internal wage types registered.
  std::unique_ptr<tErgebnis_PZE> Result(Columns employee = {}, const tObDate& from = D(4, 6, 2024),
                                        const tObDate& to = D(4, 6, 2024));
  // The rule (by its Nummer) for every slot.
  static void UseRule(tErgebnis_PZE& result, const tTagesregeln& rule);
  // A booking of the day at `index` (Zeit on that day's date).
  static void Book(tErgebnis_PZE& result, std::int32_t index, const tObTime& time, std::uint8_t kind,
                   std::uint8_t origin = 0);
  // A leave reason in tbl_stamm_gehtgr, read into the settings as the
  // programs hold them; answers its RecNo.
  std::int32_t LeaveReason(std::int32_t nummer, Columns columns);

  // The steps from closing simulated sections to frame clamping.
  static void RunBoundarySteps(tErgebnis_PZE& result);
  // The steps from the planned breaks to the day counters.
  static void RunLineSteps(tErgebnis_PZE& result);
};

}  // namespace kalvex::testing
