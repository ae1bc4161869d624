// Fixture of the tests that evaluate whole runs: master data written to the
// tables the way the programs keep it (day rules from their time, break and
// valuation profiles, week rules, shift plans, employee profiles, calendar,
// bookings, absences) and CalcErgebnisPZE over them, on both engines.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/attendance/ergebnis.h"
#include "tests/engine/attendance/attendance_test_db.h"

namespace kalvex::testing {

// The Booleans of CalcErgebnisPZE after the range. The defaults are
// Runwatch's, but OffenBisJetzt off: the machine's clock would decide the
// last day.
struct RunFlags {
  bool FehlVerrechnen = true;
  bool MitTagesLA = true;
  bool MitAbschluss = false;
  bool AbschlussAlsLA = false;
  bool Reserve = false;
  bool OffenBisJetzt = false;
  bool NurTageszaehlung = false;
};

class EvaluationRunTest : public AttendanceDbTest {
 protected:
  void TearDown() override;

  static std::unique_ptr<tErgebnis_PZE> Run(const tMitarbeiter& m, const tObDate& from, const tObDate& to,
                                            const RunFlags& flags = {});

  // A day rule from its three profiles; answers its RecNo. The time profile
  // takes `zeitprofil` (rounding, frame, night) and one entry per section,
  // the break profile one entry per break, the valuation profile
  // `bewprofil` (continued pay, automatic account) and its entries.
  std::int32_t FullDayRule(std::int32_t nummer, const Columns& zeitprofil, const std::vector<Columns>& sections,
                           const std::vector<Columns>& breaks, const Columns& bewprofil = {},
                           const std::vector<Columns>& values = {});
  // A clock-window section on working days; a fixed clock-window break on
  // working days and holidays (a holiday's continued pay is the target less
  // the breaks that apply on it).
  static Columns Section(const tObTime& from, const tObTime& to);
  static Columns FixedBreak(const tObTime& from, const tObTime& to);

  void Book(std::int32_t mit, const tObDate& date, const tObTime& time, std::uint8_t kind);
  // Come and go on one day; a go before the come lies on the next day.
  void Shift(std::int32_t mit, const tObDate& date, const tObTime& come, const tObTime& go);
  void Holiday(std::int32_t calendar, const tObDate& day, std::int32_t level = 1);
  void Absence(std::int32_t mit, std::int32_t reasonRecNo, const tObDate& from, const tObDate& to);
};

}  // namespace kalvex::testing
