/*
 * Brings the tables of a live database to their definitions and packs them on request. The
 * decision rests on a fingerprint stored per table: when it equals the one computed now, an
 * existing table is left alone. Otherwise PostgreSQL may add columns in place; in the other cases
 * the table is renamed, created anew and filled by a copy. The new fingerprint is stored only
 * after that work, so an exception on the way leaves the old one standing. Progress is reported
 * before and after the work, and the caller can abort at both points.
 */
#include "schema/table_tools.h"

#include <set>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "schema/catalog.h"
#include "schema/ddl.h"

namespace kalvex::schema {

namespace {

// The fingerprint covers the description and the DDL made from it, so a
// change of either rebuilds the table.
std::string FingerprintOf(const TableDef& def, SqlDialect d) {
  std::string text = CanonicalText(def) + CreateTableStatement(def, d);
  for (const auto& s : CreateIndexStatements(def, d)) text += s;
  for (const auto& s : CreateRowTriggerStatements(def, d)) text += s;
  return Fingerprint(text);
}

// Returns the abort flag even without a progress function, so a flag the caller has already set
// stops the work too.
bool Report(const ProgressFn& progress, const std::string& table, const TaskStatus& status, bool& abort) {
  if (progress) progress(table, status, abort);
  return abort;
}

void ExecAll(db::Database& db, const std::vector<std::string>& statements) {
  for (const auto& s : statements) db.ExecRaw(s);
}

void CreateDependents(db::Database& db, const TableDef& def, SqlDialect d) {
  ExecAll(db, CreateIndexStatements(def, d));
  ExecAll(db, CreateRowTriggerStatements(def, d));
}

// Stores the canonical text beside the fingerprint, because CanAlterInPlace later needs the old
// field lines, which a hash cannot give back.
void Remember(db::Database& db, const TableDef& def, SqlDialect d) {
  WriteStoredDefinition(db, def.name, FingerprintOf(def, d), CanonicalText(def));
}

// Keeps only the field lines; indices and row triggers are made anew on both paths, so they need
// no comparison. Being a set, it ignores the order of the fields.
std::set<std::string> FieldLines(const std::string& canonical) {
  std::set<std::string> lines;
  std::size_t pos = 0;
  while (pos < canonical.size()) {
    std::size_t end = canonical.find('\n', pos);
    if (end == std::string::npos) end = canonical.size();
    std::string line = canonical.substr(pos, end - pos);
    if (line.rfind("field ", 0) == 0) lines.insert(line);
    pos = end + 1;
  }
  return lines;
}

// PostgreSQL can add columns in place when every stored field is unchanged
// and the table holds exactly those columns.
bool CanAlterInPlace(db::Database& db, const TableDef& def, const StoredDefinition& stored) {
  if (stored.definition.empty()) return false;
  const std::set<std::string> oldLines = FieldLines(stored.definition);
  const std::set<std::string> newLines = FieldLines(CanonicalText(def));
  // A removed or altered field rules out the change in place: ShortString(30) grown to
  // ShortString(40) changes its line from (30,0) to (40,0), and the table is rebuilt by copy.
  for (const auto& l : oldLines)
    if (!newLines.count(l)) return false;
  // The real table can differ from the stored text, for instance after a column was added by hand,
  // so the catalog is asked as well.
  const auto columns = CatalogColumns(db, def.name);
  if (columns.size() != oldLines.size()) return false;
  for (const auto& c : columns) {
    const FieldDef* f = def.FindField(c);
    if (!f) return false;
  }
  return true;
}

std::int64_t CountRows(db::Database& db, const std::string& table) {
  db::Query q(db);
  q.SetSQL("SELECT COUNT(*) FROM " + table);
  q.Open();
  return q.Field(0).AsInt64();
}

void AlterInPlace(db::Database& db, const TableDef& def) {
  const SqlDialect d = SqlDialect::PostgreSQL;
  ExecAll(db, DropRowTriggerStatements(def, d));
  for (const auto& index : CatalogIndices(db, def.name)) db.ExecRaw("DROP INDEX " + index);
  std::set<std::string> present;
  for (const auto& c : CatalogColumns(db, def.name)) present.insert(db::AsciiLower(c));
  for (const auto& f : def.fields)
    if (!present.count(db::AsciiLower(f.name))) db.ExecRaw(AddColumnStatement(def, f, d));
  CreateDependents(db, def, d);
}

// Renames the old table away, creates the new one, copies the fields of the
// same name, and drops the old table. The new table's triggers come after
// the copy, so the copied rows keep their stamps and revisions.
std::int64_t RebuildByCopy(db::Database& db, const TableDef& def, SqlDialect d) {
  const std::string old = def.name + "_kx_old";
  const bool pg = d == SqlDialect::PostgreSQL;
  ExecAll(db, DropRowTriggerStatements(def, d));
  // Without this, SQLite's rename would also rewrite the name in other triggers and in views to
  // the _kx_old name, whose table is dropped below.
  if (!pg) db.ExecRaw("PRAGMA legacy_alter_table = ON");  // leave other triggers' text alone
  db.ExecRaw("ALTER TABLE " + def.name + " RENAME TO " + old);
  if (!pg) db.ExecRaw("PRAGMA legacy_alter_table = OFF");
  // Indices follow a renamed table and keep their names, which must be free again before
  // CreateDependents makes the new ones.
  for (const auto& index : CatalogIndices(db, old)) db.ExecRaw("DROP INDEX " + index);
  std::int64_t lastKey = 0;
  if (pg) {
    // The primary key's index and the identity sequence carry names the new
    // table needs.
    for (const auto& pk : QueryColumn(db, "SELECT conname FROM pg_constraint WHERE contype = 'p' AND conrelid = '" +
                                              db::AsciiLower(old) + "'::regclass"))
      db.ExecRaw("ALTER TABLE " + old + " DROP CONSTRAINT " + pk);
    for (const auto& col : QueryColumn(db, "SELECT attname FROM pg_attribute WHERE attrelid = '" + db::AsciiLower(old) +
                                               "'::regclass AND attidentity <> '' AND NOT attisdropped")) {
      // The last number must be read before DROP IDENTITY, which removes the sequence. COALESCE
      // gives 0 for a sequence never used.
      auto seq = QueryColumn(db, "SELECT COALESCE(pg_sequence_last_value(pg_get_serial_sequence('" +
                                     db::AsciiLower(old) + "', '" + col + "')), 0)");
      if (!seq.empty()) lastKey = std::stoll(seq[0]);
      db.ExecRaw("ALTER TABLE " + old + " ALTER COLUMN " + col + " DROP IDENTITY");
    }
  }
  db.ExecRaw(CreateTableStatement(def, d));
  std::set<std::string> oldColumns;
  for (const auto& c : CatalogColumns(db, old)) oldColumns.insert(db::AsciiLower(c));
  // One list serves both sides of the INSERT, so columns are matched by name whatever their order;
  // fields no longer defined are left behind.
  std::string common;
  for (const auto& f : def.fields)
    if (oldColumns.count(db::AsciiLower(f.name))) common += (common.empty() ? "" : ", ") + ColumnSqlName(f.name, d);
  std::int64_t rows = 0;
  if (!common.empty())
    rows = db.ExecSQL("INSERT INTO " + def.name + " (" + common + ") SELECT " + common + " FROM " + old);
  if (const FieldDef* key = def.AutoIncField()) {
    if (pg) {
      // With a last number of 40 and a highest copied key of 37, GREATEST gives 40 and the
      // sequence is set to 41. The false makes 41 itself the next number handed out; an empty
      // table whose sequence was never used starts at 1.
      db.ExecRaw("SELECT setval('" + SequenceName(def) + "', GREATEST(" + std::to_string(lastKey) +
                 ", (SELECT COALESCE(max(" + key->name + "), 0) FROM " + def.name + ")) + 1, false)");
    } else {
      // Keep AUTOINCREMENT from handing out numbers the old table had used.
      db.ExecRaw("DELETE FROM sqlite_sequence WHERE name = '" + def.name + "'");
      // SQLite renames the sequence row along with the table, so the old count is found under the
      // old name; it must be read before DROP TABLE deletes that row. HAVING avoids a NULL row
      // when the old table had no count.
      db.ExecRaw("INSERT INTO sqlite_sequence (name, seq) SELECT '" + def.name +
                 "', max(seq) FROM sqlite_sequence WHERE name = '" + old + "' HAVING max(seq) IS NOT NULL");
    }
  }
  db.ExecRaw("DROP TABLE " + old);
  CreateDependents(db, def, d);
  return rows;
}

}  // namespace

bool TableIsCurrent(db::Database& db, const TableDef& def) {
  // The table itself is checked too, because a stored definition can outlive a table dropped by
  // other means.
  return CatalogTableExists(db, def.name) &&
         ReadStoredDefinition(db, def.name).fingerprint == FingerprintOf(def, DialectOf(db));
}

void EnsureSupportObjects(db::Database& db) {
  // Only what is missing, so that a second run stays silent.
  const SqlDialect d = DialectOf(db);
  // The metadata table and one further object stand for the whole set; if either is missing, all
  // support statements run.
  const bool present =
      CatalogTableExists(db, kMetaTable) &&
      (d == SqlDialect::PostgreSQL ? !QueryColumn(db,
                                                  "SELECT proname FROM pg_proc WHERE proname = 'kx_fold'"
                                                  " AND pronamespace = current_schema()::regnamespace")
                                          .empty()
                                   : CatalogTableExists(db, "kx_trigger_guard"));
  if (present) return;
  for (const auto& s : SupportObjectStatements(d)) db.ExecRaw(s);
}

TableOutcome RestructureTable(db::Database& db, const TableDef& def, const ProgressFn& progress, bool& abort) {
  const SqlDialect d = DialectOf(db);
  const StoredDefinition stored = ReadStoredDefinition(db, def.name);
  if (stored.fingerprint == FingerprintOf(def, d)) return TableOutcome::Unchanged;
  const std::int64_t rows = CountRows(db, def.name);
  if (Report(progress, def.name, TaskStatus{0, 0, false, 0}, abort)) return TableOutcome::Aborted;
  if (d == SqlDialect::PostgreSQL && CanAlterInPlace(db, def, stored)) {
    AlterInPlace(db, def);
  } else {
    RebuildByCopy(db, def, d);
  }
  Remember(db, def, d);
  // An abort here comes after the work is done and remembered: the caller gets Aborted, but the
  // next run with the same definition finds the table unchanged.
  if (Report(progress, def.name, TaskStatus{rows, 100, true, 0}, abort)) return TableOutcome::Aborted;
  return TableOutcome::Restructured;
}

TableOutcome CreateOrUpdateTable(db::Database& db, const TableDef& def, const ProgressFn& progress, bool& abort) {
  if (CatalogTableExists(db, def.name)) return RestructureTable(db, def, progress, abort);
  const SqlDialect d = DialectOf(db);
  if (Report(progress, def.name, TaskStatus{0, 0, false, 0}, abort)) return TableOutcome::Aborted;
  db.ExecRaw(CreateTableStatement(def, d));
  CreateDependents(db, def, d);
  Remember(db, def, d);
  if (Report(progress, def.name, TaskStatus{0, 100, true, 0}, abort)) return TableOutcome::Aborted;
  return TableOutcome::Created;
}

TableOutcome CreateOrUpdateTable(db::Database& db, TableBuilderFn builder, const ProgressFn& progress, bool& abort) {
  if (!builder) return TableOutcome::Unchanged;
  return CreateOrUpdateTable(db, builder(), progress, abort);
}

void PackTable(db::Database& db, const std::string& tableName, const ProgressFn& progress, bool& abort) {
  if (Report(progress, tableName, TaskStatus{0, 0, false, 0}, abort)) return;
  if (DialectOf(db) == SqlDialect::PostgreSQL) {
    // PostgreSQL refuses VACUUM inside a transaction block, so the caller must not have one open.
    db.ExecRaw("VACUUM (FULL, ANALYZE) " + tableName);
  } else {
    // SQLite's VACUUM works on a whole database, not on one table, so only this table's indices
    // are rebuilt here.
    db.ExecRaw("REINDEX " + tableName);
  }
  Report(progress, tableName, TaskStatus{0, 100, true, 0}, abort);
}

}  // namespace kalvex::schema
