#include "platform/db/mem_table.h"

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_text.h"
#include "platform/datetime.h"
#include "platform/debug_check.h"

namespace kalvex::db {

namespace {

// SQLite keeps any integer in an INTEGER column; the range checks make it
// refuse what PostgreSQL's column types refuse.
std::string RangeCheck(const std::string& column, const char* low, const char* high) {
  return " CHECK (" + column + " BETWEEN " + low + " AND " + high + ")";
}

// The value as its field's type, so both engines store the same thing.
Value AsFieldValue(const MemField& field, const Value& v) {
  if (v.IsNull()) return v;
  switch (field.type) {
    case MemField::Type::Integer:
    case MemField::Type::SmallInt:
    case MemField::Type::Word: return Value(v.AsInt64());
    case MemField::Type::Float: return Value(v.AsDouble());
    case MemField::Type::Boolean: return Value(v.AsBool());
    case MemField::Type::Date: return Value::Date(DateOf(v.AsDateTime()));
    case MemField::Type::Time: {
      const TDateTime t = v.AsDateTime();
      return Value::Time(t >= 0 && t <= 1 ? t : TimeOf(t));  // 1.0 is 24:00:00
    }
    case MemField::Type::DateTime: return Value::DateTime(v.AsDateTime());
    case MemField::Type::String: return Value(v.AsString());
  }
  return v;
}

}  // namespace

std::string MemFieldColumn(const MemField& field, Engine engine) {
  const bool pg = engine == Engine::PostgreSQL;
  const std::string& n = field.name;
  switch (field.type) {
    case MemField::Type::Integer: return pg ? n + " integer" : n + " INTEGER" + RangeCheck(n, "-2147483648", "2147483647");
    case MemField::Type::SmallInt: return pg ? n + " smallint" : n + " INTEGER" + RangeCheck(n, "-32768", "32767");
    case MemField::Type::Word: return n + (pg ? " integer" : " INTEGER") + RangeCheck(n, "0", "65535");
    case MemField::Type::Float: return n + (pg ? " double precision" : " REAL");
    case MemField::Type::Boolean: return n + (pg ? " boolean" : " BOOLEAN");
    case MemField::Type::Date: return n + (pg ? " date" : " DATE");
    case MemField::Type::Time: return n + (pg ? " time(3)" : " TIME");
    case MemField::Type::DateTime: return n + (pg ? " timestamp(3)" : " DATETIME");
    case MemField::Type::String: return n + " VARCHAR(" + std::to_string(field.size) + ")";
  }
  return n;
}

std::string MemIndexStatement(const MemTableDef& def, const MemIndex& index) {
  const std::string name = MemTableSqlName(def.name);
  std::string cols;
  for (const std::string& f : index.fields) cols += (cols.empty() ? "" : ", ") + f;
  return std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " + name + "_" +
         AsciiLower(index.name) + " ON " + name + " (" + cols + ")";
}

MemTable::MemTable(Database& db, MemTableDef def) : db_(db), def_(std::move(def)), rows_(db), insert_(db) {}

std::string MemTable::SqlName() const { return MemTableSqlName(def_.name); }

Database& MemTable::GetDatabase() const {
  Database* db = db_.Alive();
  if (db == nullptr) {
    throw DbError(ErrorKind::Other, "Die Datenbank der Speichertabelle " + def_.name + " besteht nicht mehr");
  }
  return *db;
}

bool MemTable::OnOpenedConnection() const {
  const Database* db = db_.Alive();
  return db != nullptr && db->Connected() && db->Conn().TempTablesSerial() == openedOn_;
}

void MemTable::SetDatabase(Database& db) {
  if (Active()) throw DbError(ErrorKind::Other, "Die Speichertabelle " + def_.name + " ist geöffnet");
  active_ = false;
  db_ = DatabaseRef(db);
  rows_.SetDatabase(db);
  insert_.SetDatabase(db);
}

void MemTable::Open() {
  if (active_ && OnOpenedConnection()) return;
  active_ = false;
  deadRows_ = 0;
  Database& db = GetDatabase();
  const std::string name = SqlName();
  std::string sql = "CREATE TEMP TABLE IF NOT EXISTS " + name + " (";
  for (std::size_t i = 0; i < def_.fields.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += MemFieldColumn(def_.fields[i], db.GetEngine());
  }
  sql += ")";
  db.ExecRaw(sql);
  for (const MemIndex& index : def_.indices) {
    if (index.fields.empty()) continue;  // the sequential index is the insertion order
    if (index.orderOnly) continue;       // the reading statement sorts
    db.ExecRaw(MemIndexStatement(def_, index));
  }
  openedOn_ = db.Conn().TempTablesSerial();
  active_ = true;
}

void MemTable::Close() {
  rows_.Close();
  if (!active_) return;
  // Dropped only where it is still held; a connection closed or reset since
  // took it along.
  const bool held = OnOpenedConnection();
  active_ = false;
  deadRows_ = 0;
  if (held) GetDatabase().ExecRaw("DROP TABLE IF EXISTS " + SqlName());
}

namespace {

// Debug: a statement over several memory tables runs on the connection of
// the first; each must be a table of that database.
Database& OneDatabase(std::span<MemTable* const> tables) {
  Database& db = tables.front()->GetDatabase();
  if constexpr (kDebugChecks) {
    for (const MemTable* t : tables) {
      if (!t->IsOn(db)) throw DbError(ErrorKind::Other, "Speichertabelle " + t->TableName() + " einer anderen Datenbank");
    }
  }
  return db;
}

}  // namespace

void MemTable::EmptyAll(std::span<MemTable* const> tables) {
  if (tables.empty()) return;
  Database& db = OneDatabase(tables);
  if (db.GetEngine() == Engine::SQLite) {
    for (MemTable* t : tables) t->Empty();
    return;
  }
  std::string names;
  for (MemTable* t : tables) {
    t->Open();
    t->rows_.Close();
    t->deadRows_ = 0;
    names.append(names.empty() ? "" : ", ").append(t->SqlName());
  }
  db.ExecRaw("TRUNCATE " + names);
}

void MemTable::CloseAll(std::span<MemTable* const> tables) {
  if (tables.empty()) return;
  Database& db = OneDatabase(tables);
  if (db.GetEngine() == Engine::SQLite) {  // SQLite's DROP TABLE names one table
    for (MemTable* t : tables) t->Close();
    return;
  }
  std::string names;
  for (MemTable* t : tables) {
    t->rows_.Close();
    if (!t->active_) continue;
    const bool held = t->OnOpenedConnection();
    t->active_ = false;
    t->deadRows_ = 0;
    if (held) names.append(names.empty() ? "" : ", ").append(t->SqlName());
  }
  if (!names.empty()) db.ExecRaw("DROP TABLE IF EXISTS " + names);
}

void MemTable::Empty() {
  Open();
  Database& db = GetDatabase();
  rows_.Close();
  if (db.GetEngine() == Engine::SQLite) {
    db.ExecRaw("DELETE FROM " + SqlName());
    return;
  }
  // On PostgreSQL a TRUNCATE gives the table a new file, and every cached
  // plan of a statement on it is planned again at its next run: a table
  // emptied and filled on every refresh paid that each time. A DELETE keeps
  // the plans. Its rows stay behind as dead rows (no vacuum runs on a
  // temporary table) and the rows appended after them go behind them, so
  // the physical order stays the insertion order (see OrderBy); once the
  // dead rows reach kDeadRowsBeforeTruncate, a TRUNCATE frees them.
  if (deadRows_ >= kDeadRowsBeforeTruncate) {
    db.ExecRaw("TRUNCATE " + SqlName());
    deadRows_ = 0;
    return;
  }
  deadRows_ += db.ExecSQL("DELETE FROM " + SqlName());
}

bool MemTable::Append(const std::vector<Value>& values) {
  Open();
  if (values.size() != def_.fields.size()) {
    throw DbError(ErrorKind::Other, "Falsche Anzahl Werte für " + def_.name);
  }
  if (insert_.SQL().empty()) {
    std::string sql = "INSERT INTO ";
    sql.append(SqlName()).append(" (");
    for (std::size_t i = 0; i < def_.fields.size(); ++i) sql.append(i ? "," : "").append(def_.fields[i].name);
    sql.append(") VALUES (");
    for (std::size_t i = 0; i < def_.fields.size(); ++i) sql.append(i ? ",:p" : ":p").append(std::to_string(i));
    // ON CONFLICT DO NOTHING: a refused duplicate is no error on either
    // engine and so never spoils an enclosing transaction.
    sql.append(") ON CONFLICT DO NOTHING");
    insert_.SetSQL(sql);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::string name = "p";
    name.append(std::to_string(i));
    insert_.SetParam(name, AsFieldValue(def_.fields[i], values[i]));
  }
  return insert_.ExecSQL() == 1;
}

void MemTable::Analyze() {
  Open();
  Database& db = GetDatabase();
  if (db.GetEngine() != Engine::PostgreSQL) return;
  db.ExecRaw("ANALYZE " + SqlName());
}

std::int64_t MemTable::RecordCount() {
  Open();
  Query q(GetDatabase());
  q.SetSQL("SELECT COUNT(*) AS n FROM " + SqlName());
  q.Open();
  return q.AsInt64("n");
}

void MemTable::SetIndex(const std::string& indexName) { def_.currentIndex = indexName; }

std::string MemTable::OrderBy() const {
  const Database& db = GetDatabase();
  const Dialect dialect = db.GetDialect();
  for (const MemIndex& index : def_.indices) {
    if (AsciiLower(index.name) != AsciiLower(def_.currentIndex) || index.fields.empty()) continue;
    std::string order;
    for (const std::string& f : index.fields) {
      order += (order.empty() ? "" : ", ") + dialect.SortKey(f, index.descending);
    }
    return " ORDER BY " + order;
  }
  // Insertion order: the row id on SQLite, the physical order of a table
  // that only ever grew on PostgreSQL (the rows of a memory table are only
  // appended and emptied).
  return db.GetEngine() == Engine::SQLite ? " ORDER BY rowid" : " ORDER BY ctid";
}

void MemTable::First() {
  Open();
  rows_.SetSQL("SELECT * FROM " + SqlName() + OrderBy());
  rows_.Open();
}

MemTable& MemTableFor(std::unique_ptr<MemTable>& slot, Database& db, MemTableDef (*def)()) {
  if (!slot || !slot->IsOn(db)) slot = std::make_unique<MemTable>(db, def());
  return *slot;
}

}  // namespace kalvex::db
