// Fixture of the roster reader tests: the two-engine databases of DbTest
// with the roster tables and the master tables they refer to, created from
// the schema; "kalvex_data" is the thread's main database and the
// connection flag is set. Both caches are closed after every test.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/db_fixture.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

// Creates the tables the roster readers use on the database.
void CreateRosterTables(db::Database& db);

class RosterDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::int32_t Insert(const std::string& table, const Columns& columns) {
    return testing::Insert(Data(), table, columns);
  }
};

}  // namespace kalvex::testing
