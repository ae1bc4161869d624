// Bringing one table into line with its description, and packing it.
//
// A table whose stored fingerprint (kx_schema_tables) equals the built one is
// left untouched: no statement runs and the progress callback is not called.
// A changed table is restructured, keeping the data of the fields of the same
// name: PostgreSQL adds the new columns with ALTER TABLE when the old fields
// are all unchanged; otherwise, and always on SQLite, the table is rebuilt and
// its rows copied. Indices and row triggers are made anew either way.
//
// The callers run these inside a transaction (see drivers.h); the tools open
// none themselves. Errors of the engine pass through as db::DbError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "schema/parts.h"

namespace kalvex::db {
class Database;
}

namespace kalvex::schema {

// The state of the work on one table, as the progress callback sees it.
struct TaskStatus {
  std::int64_t recordsRead = 0;
  int percentDone = 0;
  bool finished = false;
  int errorCode = 0;
};

// Called before and after each step that changes a table; setting abort
// stops the work (the driver then rolls the part back).
using ProgressFn = std::function<void(const std::string& tableName, const TaskStatus& status, bool& abort)>;

enum class TableOutcome { Unchanged, Created, Restructured, Aborted };

// The bookkeeping objects (kx_schema_tables, the trigger guard, kx_fold).
void EnsureSupportObjects(db::Database& db);

// Whether the table exists with the stored fingerprint of this definition.
bool TableIsCurrent(db::Database& db, const TableDef& def);

// Creates the table when it is missing, restructures it when it differs.
TableOutcome CreateOrUpdateTable(db::Database& db, const TableDef& def, const ProgressFn& progress, bool& abort);
TableOutcome CreateOrUpdateTable(db::Database& db, TableBuilderFn builder, const ProgressFn& progress, bool& abort);

// Restructures an existing table to the definition when its stored
// fingerprint differs.
TableOutcome RestructureTable(db::Database& db, const TableDef& def, const ProgressFn& progress, bool& abort);

// Rebuilds the table's indices and gives its free space back (PostgreSQL:
// VACUUM FULL; SQLite: REINDEX, the file itself is vacuumed by PackTables).
// Must run outside a transaction.
void PackTable(db::Database& db, const std::string& tableName, const ProgressFn& progress, bool& abort);

}  // namespace kalvex::schema
