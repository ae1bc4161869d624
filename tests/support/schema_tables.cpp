/*
 * Creates real schema tables in a test database, either chosen by name or all those of one
 * database's parts. The by-name path generates its statements in the dialect of the open
 * database's engine; the other hands each matching part to the schema library.
 */
#include "tests/support/schema_tables.h"

#include <stdexcept>
#include <string>

#include "schema/ddl.h"
#include "schema/drivers.h"
#include "schema/parts.h"

namespace kalvex::testing {

void CreateSchemaTables(db::Database& db, const std::vector<const char*>& tables, const TableAdjust& adjust) {
  const schema::SqlDialect d =
      db.GetEngine() == db::Engine::PostgreSQL ? schema::SqlDialect::PostgreSQL : schema::SqlDialect::SQLite;
  for (const std::string& s : schema::SupportObjectStatements(d)) db.ExecRaw(s);
  for (const char* name : tables) {
    schema::TableDef def;
    if (!schema::FindTableDef(name, def)) throw std::runtime_error(std::string("no table description for ") + name);
    // Adjusting comes before any statement is generated, so table, indexes and triggers all follow
    // the changed definition. Each pass starts from a fresh def.
    if (adjust) adjust(def);
    db.ExecRaw(schema::CreateTableStatement(def, d));
    for (const std::string& s : schema::CreateIndexStatements(def, d)) db.ExecRaw(s);
    for (const std::string& s : schema::CreateRowTriggerStatements(def, d)) db.ExecRaw(s);
  }
}

void CreatePartTables(db::Database& db, schema::DatabaseId id) {
  for (const schema::SchemaPart* part : schema::AllParts()) {
    if (part->database == id) schema::CreateOrUpdateTables(*part, db);
  }
}

}  // namespace kalvex::testing
