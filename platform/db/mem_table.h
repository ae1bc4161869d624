// Connection-local memory tables ("##mitsel", "##mitright", ...).
//
// A memory table exists only in the connection of the database it is opened
// on; another session never sees it. It is a TEMP table named by
// MemTableSqlName ("##mitsel" -> "kxm_mitsel"), so statements can join it by
// its "##" name through Query. Unique indices refuse a duplicate: Append
// answers false and the row is not added (inside a transaction too).
//
// Field types are typed columns on both engines (the column types of
// dialect.h), so a field reads back as the same kind of Value on SQLite and
// PostgreSQL and "INSERT INTO ##t SELECT ..." from a real table keeps its
// types. The 16-bit fields refuse a value out of their range on both engines
// (a DbError), where SQLite alone would store it and PostgreSQL alone would
// fail.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/db/database_ref.h"
#include "platform/db/query.h"
#include "platform/value.h"

namespace kalvex::db {

struct MemField {
  enum class Type {
    Integer,   // 32 bit signed
    SmallInt,  // 16 bit signed
    Word,      // 16 bit unsigned
    Float,     // double precision
    Boolean,
    Date,
    Time,      // time of day, 24:00:00 allowed as an end value
    DateTime,
    String,    // text of `size` characters
  };
  std::string name;
  Type type = Type::Integer;
  int size = 0;  // characters of a String field
};

// The column declaration of a field on an engine: "Start_Kind smallint".
std::string MemFieldColumn(const MemField& field, Engine engine);

struct MemIndex {
  std::string name;
  std::vector<std::string> fields;  // empty: the sequential index (insertion order)
  bool unique = false;
  bool descending = false;
  // An order to walk the rows in, not kept on the database: a table that
  // is filled anew for every read and read by a sort saves the writes.
  bool orderOnly = false;
};

struct MemTableDef {
  std::string name;  // "##mitsel"
  std::vector<MemField> fields;
  std::vector<MemIndex> indices;
  std::string currentIndex;  // the iteration order; empty: insertion order
};

// The statement that builds an index of a memory table ("CREATE INDEX IF
// NOT EXISTS kxm_t_idx_name ..."), as Open builds it: an index marked
// orderOnly can so be built later, when a look-up needs it.
std::string MemIndexStatement(const MemTableDef& def, const MemIndex& index);

class MemTable {
 public:
  MemTable(Database& db, MemTableDef def);
  MemTable(const MemTable&) = delete;
  MemTable& operator=(const MemTable&) = delete;

  const MemTableDef& Definition() const { return def_; }
  const std::string& TableName() const { return def_.name; }
  std::string SqlName() const;
  // DbError once the database is gone.
  Database& GetDatabase() const;
  // Whether the table is db's: by the database's serial, so a database
  // made where this one's was freed is another one.
  bool IsOn(const Database& db) const { return db_.Is(db); }
  void SetDatabase(Database& db);  // only while closed

  // Creates the table on the connection (keeps existing rows when it
  // exists). A table whose connection has been closed or reset since (the
  // database reopened, its session given back) counts as closed: the next
  // Open creates it again.
  void Open();
  // Drops the table and its rows.
  void Close();
  // Closes the tables as Close does each, all on one database: on
  // PostgreSQL the ones still held go with one "DROP TABLE a, b, ...", one
  // round trip and one transaction for all, and the statements kept on
  // them are let go together. A table on another database is a DbError in
  // Debug builds (the statement would drop it on the wrong connection).
  static void CloseAll(std::span<MemTable* const> tables);
  bool Active() const { return active_ && OnOpenedConnection(); }
  void SetActive(bool active) { active ? Open() : Close(); }

  void Empty();
  // Opens and empties the tables, all on one database, for a fill that
  // writes them anew in bulk: on PostgreSQL with one "TRUNCATE a, b, ...",
  // since the rows a DELETE leaves dead would stay in every later read of
  // a table no vacuum visits and push the new rows onto new pages; the
  // plans made again after a truncation cost less. SQLite deletes. Tables
  // of different databases: as CloseAll.
  static void EmptyAll(std::span<MemTable* const> tables);
  // Values in field order. False when a unique index refuses the row.
  // A value is taken as its field's type: 1 for a Boolean field is true, a
  // serial number for a date field is that date.
  bool Append(const std::vector<Value>& values);
  // Gives the planner the statistics of the rows now held, for a table
  // filled once and then read by many statements (the rights tables): on
  // PostgreSQL no autovacuum ever visits a temporary table, so without it
  // the planner guesses 200 distinct keys whatever the table holds, and
  // past some 20 000 rows a join on the table turns into one index probe
  // per row. SQLite plans its temporary tables well without statistics:
  // nothing happens there.
  void Analyze();
  std::int64_t RecordCount();
  void SetIndex(const std::string& indexName);  // changes the iteration order

  // Iteration in the current index order; rows read at First().
  void First();
  bool Eof() const { return rows_.Eof(); }
  void Next() { rows_.Next(); }
  const Value& FieldByName(std::string_view name) const { return rows_.FieldByName(name); }

 private:
  std::string OrderBy() const;
  // Whether the database's connection still holds the table as created
  // (see Connection::TempTablesSerial).
  bool OnOpenedConnection() const;

  // Rows a PostgreSQL Empty may leave dead before it truncates instead.
  static constexpr std::int64_t kDeadRowsBeforeTruncate = 100'000;

  DatabaseRef db_;
  MemTableDef def_;
  bool active_ = false;
  // The connection's TempTablesSerial when the table was created.
  std::uint64_t openedOn_ = 0;
  std::int64_t deadRows_ = 0;  // left by DELETEs since the table was created or truncated
  Query rows_;
  Query insert_;
};

// The table kept in slot for db: the one held when it is db's (by its
// serial), else a new one of the definition. One held for another database
// is let go without a statement on that database, which may be gone or in
// another thread's use (a pooled session's); its connection drops the
// table when it is reset or closed.
MemTable& MemTableFor(std::unique_ptr<MemTable>& slot, Database& db, MemTableDef (*def)());

}  // namespace kalvex::db
