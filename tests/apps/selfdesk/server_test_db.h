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
 protected:
  void SetUp() override;
  void TearDown() override;

  std::int32_t Insert(const std::string& table, const Columns& columns) {
    return testing::Insert(Data(), table, columns);
  }
};

}  // namespace kalvex::testing
