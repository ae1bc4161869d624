// Fixture of the master-data tests: the two-engine databases of DbTest with
// the employee and master tables created from the schema, "kalvex_data" as
// the thread's main database and the connection flag set. The caches are
// closed and the options reset around every test.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/db_fixture.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

// Creates the tables the master-data readers use on the database.
void CreateMasterTables(db::Database& db);
// Runs one statement without parameters.
void Exec(db::Database& db, const std::string& sql);

class ModelDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::int32_t Insert(const std::string& table, const Columns& columns) {
    return testing::Insert(Data(), table, columns);
  }
};

}  // namespace kalvex::testing
