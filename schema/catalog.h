// What a database holds right now, read from the engine's own catalogue:
// tables, columns, indices and the schema's triggers. Names compare without
// regard to case (PostgreSQL keeps them in lower case).
#pragma once

#include <string>
#include <vector>

#include "schema/ddl.h"

namespace kalvex::db {
class Database;
}

namespace kalvex::schema {

SqlDialect DialectOf(db::Database& db);

// Runs a query and answers the first column of every row as text.
std::vector<std::string> QueryColumn(db::Database& db, const std::string& sql);

bool CatalogTableExists(db::Database& db, const std::string& table);
std::vector<std::string> CatalogColumns(db::Database& db, const std::string& table);
// The indices of a table that DROP INDEX can remove (not a primary key's).
std::vector<std::string> CatalogIndices(db::Database& db, const std::string& table);

// The stored fingerprint and definition of a table ("" when none).
struct StoredDefinition {
  std::string fingerprint;
  std::string definition;
};
StoredDefinition ReadStoredDefinition(db::Database& db, const std::string& key);
void WriteStoredDefinition(db::Database& db, const std::string& key, const std::string& fingerprint,
                           const std::string& definition);

// Drops every cascade trigger of the schema in this database.
void DropReferenceTriggers(db::Database& db);

}  // namespace kalvex::schema
