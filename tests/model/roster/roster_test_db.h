// Fixture of the roster reader tests: the two-engine databases of DbTest
// with the roster tables and the master tables they refer to, created from
// the schema; "kalvex_data" is the thread's main database and the
// connection flag is set. Both caches are closed after every test.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/obdate.h"
#include "common/obtime.h"
#include "platform/value.h"
#include "tests/support/db_fixture.h"

namespace kalvex::testing {

using Columns = std::vector<std::pair<std::string, Value>>;

tObDate D(int day, int month, int year);
tObTime T(int hour, int minute, int second = 0);
Value DateValue(int day, int month, int year);
Value TimeValue(int hour, int minute, int second = 0);
Value DateTimeValue(int day, int month, int year, int hour = 0, int minute = 0);
tObDateRange Range(const tObDate& from, const tObDate& to);

// Creates the tables the roster readers use on the database.
void CreateRosterTables(db::Database& db);
// Inserts a row (required columns the test leaves out get a neutral value)
// and answers its RecNo.
std::int32_t Insert(db::Database& db, const std::string& table, const Columns& columns);

class RosterDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::int32_t Insert(const std::string& table, const Columns& columns) {
    return testing::Insert(Data(), table, columns);
  }
};

}  // namespace kalvex::testing
