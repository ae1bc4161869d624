// One native connection to one database: the part of the layer that differs
// per engine. Database, Query and MemTable talk only to this interface; the
// two implementations live in sqlite_connection.cpp and the pg_*.cpp files.
//
// Statements given to Execute are single statements whose parameters are
// already positional in the engine's own notation (see sql_text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection_params.h"
#include "platform/debug_check.h"
#include "platform/value.h"

namespace kalvex::db {

// A result's column names. Copies share one list, which no one changes
// once it is shared (a change makes a list of its own): a statement or a
// batch of answers kept in memory describes its columns once, and each
// run's result refers to that list instead of copying every name.
class ColumnNames {
 public:
  using List = std::vector<std::string>;

  ColumnNames() = default;
  ColumnNames(List names) : list_(std::make_shared<const List>(std::move(names))) {}
  ColumnNames(std::initializer_list<std::string> names) : ColumnNames(List(names)) {}

  const List& Get() const { return list_ != nullptr ? *list_ : Empty(); }
  operator const List&() const { return Get(); }

  std::size_t size() const { return Get().size(); }
  bool empty() const { return list_ == nullptr || list_->empty(); }
  const std::string& operator[](std::size_t i) const { return (*list_)[i]; }
  const std::string& at(std::size_t i) const { return Get().at(i); }
  List::const_iterator begin() const { return Get().begin(); }
  List::const_iterator end() const { return Get().end(); }
  void clear() { list_.reset(); }
  // Whether both refer to the same list (equal names may still be two lists).
  bool SharesWith(const ColumnNames& other) const { return list_ == other.list_; }

  friend bool operator==(const ColumnNames& a, const ColumnNames& b) { return a.list_ == b.list_ || a.Get() == b.Get(); }
  friend bool operator==(const ColumnNames& a, const List& b) { return a.Get() == b; }

 private:
  static const List& Empty() {
    static const List none;
    return none;
  }
  std::shared_ptr<const List> list_;
};

struct ResultSet {
  ColumnNames names;
  std::vector<std::vector<Value>> rows;
  std::int64_t rowsAffected = 0;
  bool hasRows = false;  // the statement produced a result table (maybe empty)
  // A one-row result's row, kept by ClearResult with its values for the
  // next statement's first row: a read by key then allocates no row, and
  // an engine that fills the row's values in place none for its texts.
  std::vector<Value> spareRow;
  // Where names came from: an engine that describes a statement's columns
  // once gives each description a tag of its own (never reused in the
  // process; 0: none), which says whether the names are distinct
  // (FieldGuess); a result handed to a caller carries no tag
  // (Query::TakeResult), as the caller may change its names. Rows kept in
  // memory may carry the tag their shared list of names was given
  // (Query::OpenOnDescribed).
  std::uint64_t namesTag = 0;
};

// A tag for a new description of a statement's columns (see
// ResultSet::namesTag), the names as described. Its lowest bit is
// kDistinctNames when no two of them are the same, case ignored.
std::uint64_t NewNamesTag(const std::vector<std::string>& names);
inline constexpr std::uint64_t kDistinctNames = 1;
// Whether no two names are the same, case ignored.
bool NamesDistinct(const std::vector<std::string>& names);

// Whether two column names are the same, ASCII case ignored.
inline bool SameColumnName(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  // Names mostly come back as the caller spelled them: four bytes at a
  // time while they are equal, then byte by byte from the first word
  // that is not.
  std::size_t from = 0;
  for (; from + 4 <= n; from += 4) {
    std::uint32_t x = 0, y = 0;
    std::memcpy(&x, a.data() + from, 4);
    std::memcpy(&y, b.data() + from, 4);
    if (x != y) break;
  }
  for (std::size_t k = from; k < n; ++k) {
    const auto x = static_cast<unsigned char>(a[k]);
    const auto y = static_cast<unsigned char>(b[k]);
    if (x == y) continue;
    // Letters of the two cases differ only in the bit 0x20.
    const unsigned folded = x | 0x20u;
    if ((x ^ y) != 0x20u || folded < 'a' || folded > 'z') return false;
  }
  return true;
}

// The position of a column among a result's names, case ignored (the first
// of equal names wins); -1 when it is missing. Few columns, mostly looked
// up by a few names: a linear search that ignores case beats lower-casing
// or mapping the names of every result.
inline int ColumnIndex(const std::vector<std::string>& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameColumnName(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// ClearResult for a result that holds rows, names or a result table.
void ClearFilledResult(ResultSet& rs);

// Empties a result for the next statement. A small one keeps its vectors'
// memory for the next run; a large one gives everything back.
inline void ClearResult(ResultSet& rs) {
  // Cleared already (a statement's engine clears what its query cleared).
  if (!rs.hasRows && rs.rows.empty() && rs.names.empty()) {
    rs.rowsAffected = 0;
    return;
  }
  // Apart, so that the callers' frames stay small.
  ClearFilledResult(rs);
}

// A statement's parameter values by position, read where they lie: a
// vector of values, or the values a query found for its named parameters
// (so a run binds them without copying each into a vector first). It only
// points at them: they must outlive the call it is given to.
class ParamValues {
 public:
  ParamValues() = default;
  ParamValues(const std::vector<Value>& values) : values_(values.data()), count_(values.size()) {}
  ParamValues(const Value* const* places, std::size_t count) : places_(places), count_(count) {}

  std::size_t size() const { return count_; }
  const Value& operator[](std::size_t i) const { return places_ != nullptr ? *places_[i] : values_[i]; }

 private:
  const Value* values_ = nullptr;
  const Value* const* places_ = nullptr;
  std::size_t count_ = 0;
};

// A number no other database or connection of the process is given: the
// identity a cache kept beyond one object's life is keyed by. An address
// will not do, since the next object may be allocated where a freed one was.
std::uint64_t NewObjectSerial();

class Connection {
 public:
  virtual ~Connection() = default;

  // See NewObjectSerial.
  std::uint64_t Serial() const { return serial_; }
  // A serial for the temporary tables the connection holds now: new when
  // it is made and each time all of them are dropped (a session given
  // back). Who keeps one of its temporary tables open (a memory table, a
  // copy) knows by this number whether the table is still there; a
  // connection's address would say so of the next connection made there.
  std::uint64_t TempTablesSerial() const { return tempTablesSerial_; }

  virtual Engine GetEngine() const = 0;
  virtual const ConnectionParams& Params() const = 0;

  // Runs one statement. timeoutMs 0 means no statement time-out. With
  // guarded set and a transaction open, a failure leaves the transaction
  // usable (PostgreSQL: the statement runs inside a savepoint).
  virtual void Execute(const std::string& sql, ParamValues params, ResultSet& out, int timeoutMs,
                       bool guarded) = 0;

  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // A read transaction over several statements (see read_scope.h).
  // BeginRead answers whether it opened one, which EndRead then ends; it
  // opens none where the engine gains nothing from it or a transaction is
  // already open.
  virtual bool BeginRead() { return false; }
  virtual void EndRead() {}

  virtual std::int64_t LastInsertId() = 0;
  virtual bool TableExists(const std::string& name) = 0;
  // Drops every temporary table of this connection (and forgets that it may
  // hold some).
  virtual void DropTemporaryTables() = 0;
  // Whether a session given back must reset this connection: a transaction
  // is open, or a statement since the last drop may have made a temporary
  // table. Most calls only read, and their connection goes back without a
  // statement.
  bool NeedsReset() {
    if (mayHoldTempTables_ || InTransaction()) return true;
    if constexpr (kDebugChecks) CheckNoTempTables();
    return false;
  }
  // Whether the connection still answers (a cheap round trip on PostgreSQL).
  virtual bool Alive() = 0;
  // PostgreSQL: server_version_num (150004); SQLite: the library's version number (3040001).
  virtual int ServerVersion() = 0;
  // The bytes of pages the connection keeps in the process (SQLite's page
  // caches; 0 where the server keeps them), and their release to the
  // allocator, which an idle pool does.
  virtual std::int64_t PageCacheUsed() { return 0; }
  virtual void ReleasePageCache() {}

 protected:
  // Each engine's Execute notes its text here, before it runs. Only a text
  // that starts with SELECT (without INTO), INSERT, UPDATE, DELETE or VALUES
  // is known to make no temporary table; anything else (CREATE, SET, a
  // script) counts as one that may.
  void NoteStatement(std::string_view sql) {
    if (!mayHoldTempTables_ && !MakesNoTempTable(sql)) mayHoldTempTables_ = true;
  }
  // The same for a text whose answer an engine keeps with its prepared
  // statement: the test reads the whole text, which costs as much as a
  // small statement's other work in the layer.
  void NoteStatement(bool makesNoTempTable) {
    if (!makesNoTempTable) mayHoldTempTables_ = true;
  }
  // Only after every temporary table is dropped.
  void ForgetTempTables() {
    mayHoldTempTables_ = false;
    tempTablesSerial_ = NewObjectSerial();
  }
  static bool MakesNoTempTable(std::string_view sql);

 private:
  friend struct ConnectionTestAccess;  // tests that break the flag's rule on purpose
  // Debug: a connection that answers "no reset needed" holds no temporary
  // table, as the engine itself tells.
  void CheckNoTempTables();

  // Whether a statement since the last drop of all temporary tables may
  // have made one.
  //
  // Rule: it may say so of a connection that holds none (that costs a
  // reset), never the reverse: each engine notes every statement before it
  // runs (NoteStatement), a statement that may make a temporary table sets
  // it, and only DropTemporaryTables, after dropping them all, clears it
  // (a ROLLBACK does not: a table made before the transaction stays).
  // Debug: where NeedsReset answers false, the engine's catalog is asked
  // for a temporary table of the connection (CheckNoTempTables).
  //
  // Why it stays: a Selfdesk call that only read gives its session back
  // without a statement, where a reset costs a statement or more.
  bool mayHoldTempTables_ = false;
  const std::uint64_t serial_ = NewObjectSerial();
  std::uint64_t tempTablesSerial_ = NewObjectSerial();
};

// Opens a connection; throws DbError.
std::unique_ptr<Connection> OpenSqliteConnection(const ConnectionParams& params);
std::unique_ptr<Connection> OpenPgConnection(const ConnectionParams& params);
std::unique_ptr<Connection> OpenConnection(const ConnectionParams& params);

}  // namespace kalvex::db
