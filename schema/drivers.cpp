/*
 * Brings the tables of one database part up to date in a single transaction and packs them in a
 * separate pass. The update drops the part's own SQL objects and, if a table will change, the
 * cascade triggers, then works through the tables and puts both back before the commit. The
 * cascade triggers belong to the whole database: their joined text is fingerprinted and stored, so
 * they are remade only when that text differs or the caller forces it.
 */
#include "schema/drivers.h"

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "schema/catalog.h"
#include "schema/ddl.h"

namespace kalvex::schema {

namespace {

// Rolls the transaction back unless Commit was reached.
class PartTransaction {
 public:
  explicit PartTransaction(db::Database& db) : db_(db) { db_.StartTransaction(); }
  // Only a DbError is swallowed; an exception that left the destructor would end the program.
  ~PartTransaction() {
    if (open_) {
      try {
        db_.Rollback();
      } catch (const db::DbError&) {
      }
    }
  }
  void Commit() {
    // open_ is cleared only after the commit has returned, so a commit that throws is still
    // followed by a rollback.
    db_.Commit();
    open_ = false;
  }
  void Rollback() {
    db_.Rollback();
    open_ = false;
  }

 private:
  db::Database& db_;
  bool open_ = true;
};

// This text is stored and fingerprinted, not executed; a change in wording or order alone makes
// the triggers count as different.
std::string Joined(const std::vector<std::string>& statements) {
  std::string text;
  for (const auto& s : statements) text += s + ";\n";
  return text;
}

}  // namespace

void DropSQLObjects(const SchemaPart& part, db::Database& db) {
  if (part.dropSqlObjects) part.dropSqlObjects(db);
}

void CreateSQLObjects(const SchemaPart& part, db::Database& db) {
  if (part.createSqlObjects) part.createSqlObjects(db);
}

std::vector<std::string> ReferenceStatements(DatabaseId id, db::Database& db) {
  const SqlDialect d = DialectOf(db);
  const std::vector<TableDef> tables = BuildDatabaseTables(id);
  std::vector<std::string> out;
  for (const auto& parent : tables) {
    // A reference whose parent or child is not there yet is left out, which changes the
    // fingerprint once the table appears.
    if (parent.references.empty() || !CatalogTableExists(db, parent.name)) continue;
    for (std::size_t n = 0; n < parent.references.size(); ++n) {
      const ReferenceDef& r = parent.references[n];
      for (const auto& child : tables) {
        if (!EqualsIgnoreCase(child.name, r.childTable) || !CatalogTableExists(db, child.name)) continue;
        for (auto& s : CreateReferenceStatements(parent, static_cast<int>(n) + 1, child, d)) out.push_back(std::move(s));
      }
    }
  }
  return out;
}

// Opens no transaction of its own, so the caller's must hold the drop, the new triggers and the
// stored fingerprint together.
bool UpdateReferences(DatabaseId id, db::Database& db, bool force) {
  const std::vector<std::string> statements = ReferenceStatements(id, db);
  const std::string text = Joined(statements);
  const std::string fingerprint = Fingerprint(text);
  if (!force && ReadStoredDefinition(db, kReferencesKey).fingerprint == fingerprint) return false;
  DropReferenceTriggers(db);
  for (const auto& s : statements) db.ExecRaw(s);
  WriteStoredDefinition(db, kReferencesKey, fingerprint, text);
  return true;
}

PassResult CreateOrUpdateTables(const SchemaPart& part, db::Database& db, const ProgressFn& progress) {
  PassResult result;
  PartTransaction tx(db);
  EnsureSupportObjects(db);
  DropSQLObjects(part, db);
  std::vector<TableDef> defs;
  for (const TableInfo& info : part.tables)
    if (info.build) defs.push_back(info.build());
  // A rebuild renames tables, which the cascade triggers must not see; they
  // are made anew after the loop.
  bool anyChange = false;
  // This has to be known before the loop, since afterwards the tables would already match their
  // definitions.
  for (const auto& def : defs) anyChange = anyChange || !TableIsCurrent(db, def);
  if (anyChange) DropReferenceTriggers(db);
  bool abort = false;
  for (const TableDef& def : defs) {
    switch (CreateOrUpdateTable(db, def, progress, abort)) {
      case TableOutcome::Unchanged: ++result.unchanged; break;
      case TableOutcome::Created: ++result.created; break;
      case TableOutcome::Restructured: ++result.restructured; break;
      case TableOutcome::Aborted: break;
    }
    // The flag decides, not the outcome. The counts reached so far are returned although their
    // work is rolled back.
    if (abort) {
      tx.Rollback();
      result.aborted = true;
      return result;
    }
  }
  CreateSQLObjects(part, db);
  // anyChange must be passed as force: the triggers were dropped above while the stored
  // fingerprint may still match, and without force they would then stay missing.
  UpdateReferences(part.database, db, anyChange);
  tx.Commit();
  return result;
}

bool PackTables(const SchemaPart& part, db::Database& db, const ProgressFn& progress) {
  bool abort = false;
  for (const TableInfo& info : part.tables) {
    if (!CatalogTableExists(db, info.name)) continue;
    PackTable(db, info.name, progress, abort);
    if (abort) return false;
  }
  // SQLite refuses VACUUM inside a transaction, so the caller must not have one open. An aborted
  // pass does not get here.
  if (DialectOf(db) == SqlDialect::SQLite) db.ExecRaw("VACUUM");
  return true;
}

}  // namespace kalvex::schema
