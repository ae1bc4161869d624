// The absence-day count by the attendance evaluation, through the worker
// of "calcdays" on both engines: employees with a Monday-to-Friday week and
// calendar 1, which has a public holiday on Wednesday 5.6.2024; vacation
// from Monday 3.6. to Sunday 16.6.2024.
#include <gtest/gtest.h>

#include "apps/selfdesk/server/absence_days.h"
#include "apps/selfdesk/server/evaluation_day_count.h"
#include "apps/selfdesk/server/result_codes.h"
#include "model/settings/global_options.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "schema/parts.h"
#include "tests/support/schema_tables.h"
#include "tests/apps/selfdesk/server_test_db.h"
#include "tests/support/test_values.h"
#include "tests/support/work_week_rows.h"

namespace kalvex::selfdesk {
namespace {

using testing::D;
using testing::DateValue;

TDateTime DayDate(int day, int month, int year) { return EncodeDate(year, month, day); }

class EvaluationDayCountTest : public testing::ServerDbTest {
 protected:
  // Every table of the data database: the evaluation reads most of them.
  static void CreateStartTables(testing::TestDatabases& dbs) {
    CreateServerTables(dbs);
    testing::CreatePartTables(dbs.data, schema::DatabaseId::Data);
  }

  void SetUp() override {
    StartWithTables(&CreateStartTables);
    ServerDbTest::SetUp();
    if (IsSkipped()) return;
    GlobalOptions = tGlobalOptions{};
    GlobalOptions.Opt_32 = true;  // vacation counts by evaluation
    RegisterEvaluationDayCount();
    Insert("tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Urlaub"}, {"Art", 0}});
    Insert("tbl_bkal_entry", {{"KalID", 1},
                              {"Art", 0},
                              {"Von", DateValue(5, 6, 2024)},
                              {"Bis", Value::DateTime(DayDate(5, 6, 2024) + 0.999)},
                              {"Bezeichnung", "Feiertag"}});
    employed_ = Employee("E1", D(1, 1, 2020), tObDate{});
    Employee("E2", D(1, 1, 2020), D(31, 12, 2023));
    Employee("E3", D(1, 1, 2020), tObDate{}, D(10, 6, 2024));
  }
  void TearDown() override {
    SetEvaluationDayCount({});
    GlobalOptions = tGlobalOptions{};
    ServerDbTest::TearDown();
  }

  // Employed from..to (null: open), the working week from `week` on (null:
  // from the start of employment).
  std::int32_t Employee(const std::string& persNr, const tObDate& from, const tObDate& to,
                        const tObDate& week = tObDate{}) {
    const std::int32_t id =
        Insert("tbl_mit", {{"PersNr", persNr}, {"Nachname", persNr}, {"DefCalendar", 1}});
    testing::Columns period = {{"MitID", id}, {"Eintritt", Value::Date(from.GetDateTime())}};
    if (!to.IsNull()) period.emplace_back("Austritt", Value::Date(to.GetDateTime()));
    Insert("tbl_mit_bzeiten", period);
    testing::InsertWorkWeek(Data(), id, week.IsNull() ? from : week);
    return id;
  }
  std::int64_t Absences() {
    db::Query q(Data());
    q.SetSQL("SELECT COUNT(*) AS n FROM tbl_abwesenheit");
    q.Open();
    return q.AsInt64("n");
  }

  std::int32_t employed_ = 0;
};

TEST_P(EvaluationDayCountTest, CalcdaysCountsTheWorkingDaysOfTheEvaluation) {
  struct Case {
    const char* what;
    const char* persNr;
    bool simulate;
    double days;
  };
  const Case cases[] = {
      {"two weeks with a holiday", "E1", false, 9},
      {"the same, simulated", "E1", true, 9},
      {"without employment in the range", "E2", false, 0},
      {"without employment, simulated", "E2", true, 0},
      // Without a week rule the first week owes no work: counting the
      // weekdays instead would give 9 here too.
      {"a working week from the second Monday", "E3", false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlobalOptions.Opt_37 = c.simulate;
    tAbwesenheit absence;
    ASSERT_EQ(CalcRequestDays(c.persNr, 1, absence, DayDate(3, 6, 2024), DayDate(16, 6, 2024)), kResOk);
    EXPECT_DOUBLE_EQ(absence.Tage, c.days);
    EXPECT_EQ(Absences(), 0);
  }
}

// A week of the range cut by the end of employment counts only the days
// employed: the evaluation narrows the range, the count follows.
TEST_P(EvaluationDayCountTest, TheRangeNarrowsToTheEmployment) {
  db::Query q(Data());
  q.SetSQL("UPDATE tbl_mit_bzeiten SET Austritt = :Austritt WHERE MitID = :MitID");
  q.ParamByName("Austritt") = DateValue(6, 6, 2024);
  q.ParamByName("MitID") = employed_;
  q.ExecSQL();
  tAbwesenheit absence;
  ASSERT_EQ(CalcRequestDays("E1", 1, absence, DayDate(3, 6, 2024), DayDate(16, 6, 2024)), kResOk);
  EXPECT_DOUBLE_EQ(absence.Tage, 3);  // Monday, Tuesday, Thursday
}

KALVEX_INSTANTIATE_DB_TEST(EvaluationDayCountTest);

}  // namespace
}  // namespace kalvex::selfdesk
