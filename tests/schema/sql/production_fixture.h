// A data and an add-on database made by the schema passes, on both engines,
// with small helpers to write and read the order tree and its bookings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/query.h"
#include "platform/value.h"
#include "tests/support/db_fixture.h"

namespace kalvex::testing {

struct Bounds {
  std::optional<std::int64_t> lft, rgt;
  bool operator==(const Bounds&) const = default;
};

class ProductionDbTest : public DbTest {
 protected:
  void SetUp() override;

  // Runs one statement with parameters given in order as :p0, :p1, ...
  std::int64_t Exec(db::Database& database, const std::string& sql, const std::vector<Value>& params = {});
  std::int64_t Exec(const std::string& sql, const std::vector<Value>& params = {}) {
    return Exec(Data(), sql, params);
  }
  // The first column of the first row (NULL when there is none).
  Value Scalar(const std::string& sql, const std::vector<Value>& params = {});

  // A level with this number; answers its RecNo.
  std::int64_t AddLevel(int nummer);
  // The root row as the start-up preparation writes it.
  std::int64_t AddRoot(const std::string& name = "<Alle Projekte>");
  // A node on a level below an owner; answers its RecNo.
  std::int64_t AddNode(const std::string& nummer, std::int64_t ebeneID, std::int64_t ownerID,
                       const std::string& name = {});
  Bounds BoundsOf(std::int64_t recNo);
  // A production booking of employee 1 on an order; answers its RecNo.
  std::int64_t AddBooking(std::int64_t projID, int minute = 0);
  double LastChangeOf(std::int64_t recNo);
  // Waits past the clock's millisecond, so that a new stamp differs.
  static void Tick();
};

}  // namespace kalvex::testing
