// Fixture of the boundary, planning, line and break steps: an employee
// evaluated over one Tuesday (4.6.2024), the day rule R held in the run's
// rule list, leave reasons in the database and in the settings, and the
// steps run in the order of the evaluation run (see evaluation_steps.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/attendance/ergebnis.h"
#include "tests/engine/attendance/attendance_test_db.h"
#include "tests/engine/attendance/evaluation_steps.h"

namespace kalvex::testing {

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
};

}  // namespace kalvex::testing
