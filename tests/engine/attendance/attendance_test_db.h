// Fixture of the attendance-evaluation tests: the two-engine databases of
// DbTest with every table the evaluation reads, created from the schema;
// "kalvex_data" is the thread's main database and the connection flag is
// set. Options, settings and every cache are reset around each test.
//
// The helpers write master data with only the columns a test cares about;
// day rules and clock bookings come from work_week_rows.h (InsertDayRule,
// InsertClockBooking), which the benchmarks share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/core/obdate.h"
#include "common/core/obtime.h"
#include "engine/attendance/ergebnis.h"
#include "model/master/mitarbeiter.h"
#include "tests/support/db_fixture.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"
#include "tests/support/work_week_rows.h"

namespace kalvex::testing {

void CreateAttendanceTables(db::Database& db);

// "08:00-16:00" per line of the wage type, in list order.
std::vector<std::string> LineTimes(const tErgebnis_Tag& day, const std::string& wageType);

class AttendanceDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::int32_t Insert(const std::string& table, const Columns& columns) {
    return testing::Insert(Data(), table, columns);
  }
  void Exec(const std::string& sql);

  // An employee employed from `from` to `to` (a null date: open end), read
  // back as the evaluation gets it.
  tMitarbeiter Employee(const tObDate& from, const tObDate& to, Columns columns = {});
  // A day rule with one clock-time section on working days (none when
  // from and to are both 00:00); answers its RecNo.
  std::int32_t DayRule(std::int32_t nummer, const tObTime& from, const tObTime& to, const Columns& zeitprofil = {});
  // A week rule whose weekdays (0 Sunday .. 6 Saturday) take the day rules
  // by RecNo (0 none); answers its RecNo.
  std::int32_t WeekRule(std::int32_t nummer, const std::array<std::int32_t, 7>& dayRules, Columns columns = {});
  // A shift plan; answers its RecNo. Weeks are added with PlanWeek.
  std::int32_t ShiftPlan(std::int32_t nummer, Columns columns = {});
  // Week `nr` of a plan with day rules by RecNo per weekday (0 Sunday).
  std::int32_t PlanWeek(std::int32_t plan, std::int32_t nr, const std::array<std::int32_t, 7>& dayRules);
  // The same day rule on all seven weekdays, for WeekRule and PlanWeek.
  static std::array<std::int32_t, 7> Every(std::int32_t rule) { return {rule, rule, rule, rule, rule, rule, rule}; }
  // A profile link (tbl_mit_profile) of the employee from `von` on: a week
  // rule, shift plan or time model by its kind and RecNo.
  void Profile(std::int32_t mit, std::int32_t art, std::int32_t recNo, const tObDate& von, Columns more = {});
  // A wage type "LA <nummer>"; answers its RecNo.
  std::int32_t WageType(const std::string& nummer, Columns more = {});

  // Minutes of the day's lines of one wage type.
  static std::int32_t Minutes(const tErgebnis_Tag& day, const std::string& wageType);

  // The data database through a session of its own: the writes of another
  // program while a run's caches are open (the run itself writes no table
  // they read; Debug builds refuse that).
  db::Database& OtherProgram();
  std::int32_t DayRuleIn(db::Database& db, std::int32_t nummer, const tObTime& from, const tObTime& to,
                         const Columns& zeitprofil = {});

 private:
  std::unique_ptr<db::Session> otherProgram_;
};

}  // namespace kalvex::testing
