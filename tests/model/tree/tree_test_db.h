// The fixture of the order-tree tests, on both engines: the data database's
// tables as the schema makes them (with the order tree's triggers), made the
// thread's main database, and helpers to build a tree through the triggers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/core/obdate.h"
#include "platform/value.h"
#include "tests/support/db_fixture.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

struct StandardTree;

class TreeDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs one statement with the parameters :p0, :p1, ... in order.
  std::int64_t Exec(const std::string& sql, const std::vector<Value>& params = {});
  // The first column of the first row; NULL when there is none.
  Value Scalar(const std::string& sql, const std::vector<Value>& params = {});
  // INSERT of the named columns; answers the new key.
  std::int64_t Insert(const std::string& table, std::initializer_list<std::pair<const char*, Value>> columns);

  // A level with this number; answers its RecNo.
  std::int32_t AddLevel(int nummer);
  std::int32_t AddRoot();
  // A node as last child of the owner; the triggers number it.
  std::int32_t AddNode(const std::string& nummer, std::int32_t ebeneID, std::int32_t ownerID, int opos = 0,
                       int status = 0);
  std::pair<std::int64_t, std::int64_t> BoundsOf(std::int32_t recNo);
  // A production booking of the employee on the order.
  void AddBookingBDE(std::int32_t mitID, std::int32_t projID, const tObDate& datum, int hour, int minute = 0);
  void AddStdNachweis(std::int32_t mitID, std::int32_t projID, const tObDate& datum);
  void AddBookingRess(std::int32_t ressID, std::int32_t projID, const tObDate& datum, int hour, int minute,
                      char art, double seconds = 0);
  // The project selection as (RecNo, iSortOrder) by iSortOrder.
  std::vector<std::pair<std::int32_t, std::int32_t>> ProjSel();
  std::vector<std::int32_t> SelRecNos(const std::string& table);
  // Levels 1 to 4 and the standard tree below.
  StandardTree BuildStandardTree();
  // Waits past the clock's millisecond, so a new stamp differs.
  static void Tick();
};

// The standard tree:
//   root
//   +- T (level 1)            top order
//   |  +- X (level 2)
//   |     +- N (level 3)      bounds 4 and 9
//   |        +- N1 (level 4, OPos 2)
//   |        +- N2 (level 4, OPos 1)
//   +- B (level 1)
//      +- B1 (level 2)
struct StandardTree {
  std::int32_t level[5] = {};
  std::int32_t root = 0, t = 0, x = 0, n = 0, n1 = 0, n2 = 0, b = 0, b1 = 0;
};

}  // namespace kalvex::testing
