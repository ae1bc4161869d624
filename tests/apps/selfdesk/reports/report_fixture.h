// The fixture of the report tests on both engines: the tables the fillers
// and reports read, made from the schema, this test's data database as the
// thread's main database (as a server worker has its request database), and
// the settings the fillers read put back after each test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/core/obdate.h"
#include "model/settings/global_options.h"
#include "model/settings/global_settings.h"
#include "model/settings/settings_bde.h"
#include "platform/db/main_database.h"
#include "platform/report/report_model.h"
#include "tests/support/db_fixture.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

class ReportDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::int32_t Insert(const std::string& table, const Columns& columns) { return testing::Insert(Data(), table, columns); }
  // An employee in tbl_mit, added to the request's "##mitsel".
  std::int32_t AddEmployee(const std::string& persNr, const std::string& nachname, const std::string& vorname,
                           Columns more = {});
  // A stored day result; answers its RecNo.
  std::int32_t AddDay(std::int32_t mitID, const tObDate& date, Columns more = {});
  // A stored time section of a day, start and stop as "hh:mm".
  std::int32_t AddSection(std::int32_t dayID, const std::string& from, const std::string& to, int startKind,
                          int stopKind, double hours, const std::string& comment = "");

 private:
  std::unique_ptr<db::ThreadMainDatabaseScope> scope_;
  tGlobalSettings savedSettings_;
  tGlobalOptions savedOptions_;
  tGlobalSettings_BDE savedBde_;
  int sortOrder_ = 0;
};

// "hh:mm" as a time value.
Value TimeValue(const std::string& hhmm);

// Every text of the report's page header, column heads and body, in order.
std::vector<std::string> ReportTexts(const report::Report& report);
bool HasText(const report::Report& report, const std::string& text);
// Texts of the body band that holds a cell with exactly this text.
std::vector<std::string> BandTextsWith(const report::Report& report, const std::string& text);

}  // namespace kalvex::testing
