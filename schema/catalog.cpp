#include "schema/catalog.h"

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"

namespace kalvex::schema {

namespace {

// The statement must name its parameter :n and put the wanted value in its first column; further
// columns are ignored.
std::vector<std::string> QueryColumnWith(db::Database& db, const std::string& sql, const std::string& param) {
  db::Query q(db);
  q.SetSQL(sql);
  q.SetParam("n", Value(param));
  q.Open();
  std::vector<std::string> out;
  for (; !q.Eof(); q.Next()) out.push_back(q.Field(0).AsString());
  return out;
}

}  // namespace

SqlDialect DialectOf(db::Database& db) {
  // Every engine other than PostgreSQL is treated as SQLite.
  return db.GetEngine() == db::Engine::PostgreSQL ? SqlDialect::PostgreSQL : SqlDialect::SQLite;
}

std::vector<std::string> QueryColumn(db::Database& db, const std::string& sql) {
  db::Query q(db);
  q.SetSQL(sql);
  q.Open();
  std::vector<std::string> out;
  for (; !q.Eof(); q.Next()) out.push_back(q.Field(0).AsString());
  return out;
}

// The requested name is lowered on both engines. SQLite keeps the spelling used at creation, so
// its stored name is lowered in the query as well.
bool CatalogTableExists(db::Database& db, const std::string& table) {
  if (DialectOf(db) == SqlDialect::PostgreSQL)
    return !QueryColumnWith(db,
                            "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()"
                            " AND table_name = :n",
                            db::AsciiLower(table))
                .empty();
  return !QueryColumnWith(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = :n",
                          db::AsciiLower(table))
              .empty();
}

std::vector<std::string> CatalogColumns(db::Database& db, const std::string& table) {
  if (DialectOf(db) == SqlDialect::PostgreSQL)
    return QueryColumnWith(db,
                           "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema()"
                           " AND table_name = :n ORDER BY ordinal_position",
                           db::AsciiLower(table));
  // The name goes in as written because SQLite matches table names without regard to case. An
  // unknown table gives an empty list, not an error; cid keeps the columns in table order.
  return QueryColumnWith(db, "SELECT name FROM pragma_table_info(:n) ORDER BY cid", table);
}

std::vector<std::string> CatalogIndices(db::Database& db, const std::string& table) {
  if (DialectOf(db) == SqlDialect::PostgreSQL)
    return QueryColumnWith(db,
                           "SELECT i.relname FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid"
                           " JOIN pg_class t ON t.oid = x.indrelid WHERE t.relname = :n"
                           " AND t.relnamespace = current_schema()::regnamespace AND NOT x.indisprimary"
                           " ORDER BY i.relname",
                           db::AsciiLower(table));
  // SQLite stores no SQL for the indices it creates itself for PRIMARY KEY and UNIQUE constraints,
  // and it refuses to drop those, so they are left out.
  return QueryColumnWith(db,
                         "SELECT name FROM sqlite_master WHERE type = 'index' AND lower(tbl_name) = :n"
                         " AND sql IS NOT NULL ORDER BY name",
                         db::AsciiLower(table));
}

StoredDefinition ReadStoredDefinition(db::Database& db, const std::string& key) {
  db::Query q(db);
  q.SetSQL(std::string("SELECT fingerprint, definition FROM ") + kMetaTable + " WHERE table_name = :n");
  q.SetParam("n", Value(db::AsciiLower(key)));
  q.Open();
  // No row gives two empty strings, so a caller cannot tell a missing entry from one stored empty.
  if (q.Eof()) return {};
  return {q.Field(0).AsString(), q.Field(1).AsString()};
}

// Deletes any old row and inserts the new one, which replaces an entry without engine-specific
// upsert syntax. Both steps lower the key as ReadStoredDefinition does, so "Orders" and "ORDERS"
// share a row. No transaction is opened here; a caller needing both steps to succeed or fail
// together must provide one.
void WriteStoredDefinition(db::Database& db, const std::string& key, const std::string& fingerprint,
                           const std::string& definition) {
  db::Query q(db);
  q.SetSQL(std::string("DELETE FROM ") + kMetaTable + " WHERE table_name = :n");
  q.SetParam("n", Value(db::AsciiLower(key)));
  q.ExecSQL();
  q.SetSQL(std::string("INSERT INTO ") + kMetaTable + " (table_name, fingerprint, definition) VALUES (:n, :f, :d)");
  q.SetParam("n", Value(db::AsciiLower(key)));
  q.SetParam("f", Value(fingerprint));
  q.SetParam("d", Value(definition));
  q.ExecSQL();
}

// Selects by name: anything containing _kx_ref matches. The underscores are escaped because a bare
// one in LIKE stands for any character.
void DropReferenceTriggers(db::Database& db) {
  if (DialectOf(db) == SqlDialect::PostgreSQL) {
    db::Query q(db);
    q.SetSQL(
        "SELECT t.tgname, c.relname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
        " WHERE NOT t.tgisinternal AND c.relnamespace = current_schema()::regnamespace"
        " AND t.tgname LIKE '%\\_kx\\_ref%' ESCAPE '\\' ORDER BY t.tgname");
    q.Open();
    // Statements are gathered first and run afterwards, triggers ahead of functions, because
    // PostgreSQL refuses to drop a function a trigger still uses.
    std::vector<std::string> drops;
    for (; !q.Eof(); q.Next())
      drops.push_back("DROP TRIGGER IF EXISTS " + q.Field(0).AsString() + " ON " + q.Field(1).AsString());
    for (const auto& fn : QueryColumn(db,
                                      "SELECT proname FROM pg_proc WHERE pronamespace = current_schema()::regnamespace"
                                      " AND proname LIKE '%\\_kx\\_ref%' ESCAPE '\\' ORDER BY proname"))
      drops.push_back("DROP FUNCTION IF EXISTS " + fn + "()");
    for (const auto& s : drops) db.ExecRaw(s);
    return;
  }
  // SQLite triggers carry their own body, so there are no functions to drop. QueryColumn has read
  // all names before the first drop changes sqlite_master.
  for (const auto& tr : QueryColumn(db,
                                    "SELECT name FROM sqlite_master WHERE type = 'trigger'"
                                    " AND name LIKE '%\\_kx\\_ref%' ESCAPE '\\' ORDER BY name"))
    db.ExecRaw("DROP TRIGGER IF EXISTS " + tr);
}

}  // namespace kalvex::schema
