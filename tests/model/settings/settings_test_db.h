// Test fixture of the settings, rights and look-up tests: the two-engine
// databases of DbTest, made the default main and system databases of the
// table access; a test creates the tables it needs (CreateSchemaTables).
#pragma once

#include <initializer_list>
#include <string>

#include "tests/support/db_fixture.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {

// Runs one statement with positional values bound as :p1, :p2, ...
void Exec(db::Database& db, const std::string& sql, std::initializer_list<Value> values = {});
// The first column of the first row of a query, as an integer.
std::int64_t QueryInt(db::Database& db, const std::string& sql);

class SettingsDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace kalvex::testing
