// The drivers of a database part: create or restructure its tables between
// its SQL-object hooks, pack them, and keep the cascade triggers of the
// references in line.
//
// CreateOrUpdateTables runs the part's drop hook, the table loop, the create
// hook and the references in one transaction: an error or an abort leaves the
// part as it was, its SQL objects included. Entries of the table list that
// have no builder yet are skipped.
//
// References are created once the tables of both ends exist: after every
// part's table loop, the cascade triggers of the whole database are made anew
// when a table changed or the set of realisable references did, so a child
// table of a later part gets its triggers when that part is created.
#pragma once

#include "schema/parts.h"
#include "schema/table_tools.h"

namespace kalvex::db {
class Database;
}

namespace kalvex::schema {

struct PassResult {
  bool aborted = false;
  int created = 0;
  int restructured = 0;
  int unchanged = 0;
};

PassResult CreateOrUpdateTables(const SchemaPart& part, db::Database& db, const ProgressFn& progress = {});

// Packs every existing table of the part (outside any transaction); missing
// tables are skipped without a report. Answers false when aborted.
bool PackTables(const SchemaPart& part, db::Database& db, const ProgressFn& progress = {});

void DropSQLObjects(const SchemaPart& part, db::Database& db);
void CreateSQLObjects(const SchemaPart& part, db::Database& db);

// Makes the cascade triggers of the database anew when they differ from the
// stored set (or force is set). Answers whether it changed anything.
bool UpdateReferences(DatabaseId id, db::Database& db, bool force);

// The statements of every reference of the database whose parent and child
// both exist in it.
std::vector<std::string> ReferenceStatements(DatabaseId id, db::Database& db);

}  // namespace kalvex::schema
