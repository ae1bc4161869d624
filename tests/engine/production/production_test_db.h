// Fixture of the production-order evaluation tests: the two-engine
// databases of DbTest with the data database's tables as the schema makes
// them (the order tree's triggers included), made the thread's main
// database. Settings, selections and caches are reset around each test.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/obdate.h"
#include "tests/support/db_fixture.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

class ProductionDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::int32_t Insert(const std::string& table, const Columns& columns) {
    return testing::Insert(Data(), table, columns);
  }
  void Exec(const std::string& sql);

  // An order below the tree's root (made on first use); answers its RecNo.
  std::int32_t Order(const std::string& nummer, Columns columns = {});
  // Appends RecNo values to a selection table ("##projsel", ...).
  void Select(const std::string& table, std::initializer_list<std::int32_t> recNos);

 private:
  std::int32_t root_ = 0;
  std::int32_t level_ = 0;
};

}  // namespace kalvex::testing
