// Tables for tests and benchmarks, made from the schema's descriptions one
// by one, without the rest of their part.
#pragma once

#include <functional>
#include <vector>

#include "platform/db/database.h"
#include "schema/parts.h"
#include "schema/table_def.h"

namespace kalvex::testing {

// Changes a table's description before its table is made, for a fixture
// that needs a looser table than the schema's.
using TableAdjust = std::function<void(schema::TableDef&)>;

// Creates the support objects and the named tables on the database, with
// their indices and row triggers (defaults, stamps), but without the cascade
// references and SQL objects of their part. Throws std::runtime_error for a
// name the schema does not describe.
void CreateSchemaTables(db::Database& db, const std::vector<const char*>& tables, const TableAdjust& adjust = {});

// Every table of the schema's parts that belong to database `id`, made and
// recorded as the schema tool makes them.
void CreatePartTables(db::Database& db, schema::DatabaseId id);

}  // namespace kalvex::testing
