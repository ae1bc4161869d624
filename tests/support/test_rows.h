// Rows for tests and benchmarks that name only the columns they care about.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/database.h"
#include "platform/value.h"

namespace kalvex::testing {

using Columns = std::vector<std::pair<std::string, Value>>;

// Inserts a row and answers its RecNo. A required column of the table's
// description that the caller leaves out gets a neutral value (false, 0,
// "", 01.01.2000 or midnight), so that a test states only what it checks.
std::int32_t Insert(db::Database& db, const std::string& table, const Columns& columns);

// Inserts rows as Insert does, each completed the same way, several in one
// statement: the rows get their RecNos in the order given, as one Insert
// after the other would give them, for a fraction of the round trips. All
// rows name the same columns in the same order.
void InsertRows(db::Database& db, const std::string& table, const std::vector<Columns>& rows);

}  // namespace kalvex::testing
