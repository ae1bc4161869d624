// Fixture of the master-data tests: the two-engine databases of DbTest with
// the employee and master tables created from the schema, "kalvex_data" as
// the thread's main database and the connection flag set. The caches are
// closed and the options reset around every test.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/value.h"
#include "tests/support/db_fixture.h"

namespace kalvex::testing {

using Columns = std::vector<std::pair<std::string, Value>>;

// Creates the tables the master-data readers use on the database.
void CreateMasterTables(db::Database& db);
// Inserts a row and answers its RecNo.
std::int32_t Insert(db::Database& db, const std::string& table, const Columns& columns);
// Runs one statement without parameters.
void Exec(db::Database& db, const std::string& sql);
// A time of day as a column value.
Value TimeValue(int hour, int minute, int second = 0);

class ModelDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::int32_t Insert(const std::string& table, const Columns& columns) {
    return testing::Insert(Data(), table, columns);
  }
};

}  // namespace kalvex::testing
