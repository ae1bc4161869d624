// The fixture of the Selfdesk server tests on both engines: the data
// modules' session pool, main session and system database point at this
// test's databases, with the employee and flags tables made from the schema.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/db_fixture.h"
#include "tests/support/test_rows.h"

namespace kalvex::testing {

class ServerDbTest : public DbTest {
 public:
  // The employee and flags tables every server test starts with; a fixture
  // that starts with more makes these first (StartWithTables).
  static void CreateServerTables(TestDatabases& dbs);

 protected:
  ServerDbTest() { StartWithTables(&CreateServerTables); }
  void SetUp() override;
  void TearDown() override;

  std::int32_t Insert(const std::string& table, const Columns& columns) {
    return testing::Insert(Data(), table, columns);
  }
  // Sets a system flag's column in the one row of tbl_sys_flags.
  void SetFlag(const char* column, bool value);
  // The rows of a data table meeting `where`.
  std::int64_t Count(const std::string& table, const std::string& where = "1 = 1");
  // Every row an attendance call could write; the test makes those tables.
  std::int64_t Written();
};

}  // namespace kalvex::testing
