// The SQLite connection's prepared statements, kept by their text and lent
// to one Execute at a time, each with the description of its columns and
// the copies of the texts bound to it.
//
// Each kept thing states its rule beside its data; a Debug build compares
// its answer with the plain one on every use (KALVEX_CHECK_RULE), so a
// change that breaks a rule fails the Debug tests instead of binding a
// wrong text or reading a column by a wrong type.
#pragma once

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/lru_cache.h"
#include "platform/debug_check.h"

namespace kalvex::db {

struct SqliteTestAccess;

// How a column's declared type is read back (see dialect.h): by its first
// word, ignoring case ("TIMESTAMP(3)", "double precision").
inline ValueKind DeclaredKind(const char* decl) {
  if (decl == nullptr) return ValueKind::Null;
  std::size_t n = 0;
  while (decl[n] != '\0' && decl[n] != '(' && decl[n] != ' ') ++n;
  auto is = [&](const char* word) { return std::strlen(word) == n && strncasecmp(decl, word, n) == 0; };
  if (is("DATE")) return ValueKind::Date;
  if (is("TIME")) return ValueKind::Time;
  if (is("TIMESTAMP") || is("DATETIME")) return ValueKind::DateTime;
  if (is("BOOLEAN") || is("BOOL")) return ValueKind::Boolean;
  return ValueKind::Null;  // no special reading
}

// A prepared statement owned by the cache or, while the cached one is in
// use, by whoever prepared it; finalized with its last owner.
class SqliteStatement {
 public:
  SqliteStatement() = default;
  // The number of parameters is the text's: SQLite keeps it when it
  // prepares the statement anew.
  SqliteStatement(sqlite3_stmt* stmt, bool writesMain, bool makesNoTempTable)
      : stmt_(stmt),
        writesMain_(writesMain),
        makesNoTempTable_(makesNoTempTable),
        paramCount_(sqlite3_bind_parameter_count(stmt)),
        texts_(static_cast<std::size_t>(paramCount_)) {
#ifndef NDEBUG
    boundAt_.resize(texts_.size());
    given_.resize(texts_.size());
#endif
  }
  SqliteStatement(SqliteStatement&& other) noexcept { *this = std::move(other); }
  SqliteStatement& operator=(SqliteStatement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    writesMain_ = other.writesMain_;
    makesNoTempTable_ = other.makesNoTempTable_;
    paramCount_ = other.paramCount_;
    busy_ = other.busy_;
    describedAt_ = other.describedAt_;
    namesTag_ = other.namesTag_;
    names_ = std::move(other.names_);
    kinds_ = std::move(other.kinds_);
    texts_ = std::move(other.texts_);
#ifndef NDEBUG
    boundAt_ = std::move(other.boundAt_);
    given_ = std::move(other.given_);
#endif
    return *this;
  }
  ~SqliteStatement() {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);  // most are empty: a Lent's spare
  }

  sqlite3_stmt* get() const { return stmt_; }
  bool WritesMain() const { return writesMain_; }
  bool MakesNoTempTable() const { return makesNoTempTable_; }
  bool Busy() const { return busy_; }
  int ParamCount() const { return paramCount_; }

  // The description of the result columns: their names and how each is
  // read.
  //
  // Rule: names_ and kinds_ are what SQLite tells of the statement's
  // columns (sqlite3_column_name, the kind of sqlite3_column_decltype) as
  // long as SQLite has not prepared the statement anew since they were read
  // (its count of re-preparations is still describedAt_): a statement's
  // columns change only with its schema, and a schema change makes SQLite
  // prepare it anew. A table made anew with the same names but other types
  // changes only kinds_. Debug: compared with a fresh description at every
  // use.
  //
  // Why it stays: describing asks SQLite twice per column (the name, and
  // the declared type from the schema) and builds the names anew, which a
  // read by key would pay at every run beside reading its one row.
  const std::vector<ValueKind>& Describe() {
    const int reprepared = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (reprepared == describedAt_) {
      if constexpr (kDebugChecks) CheckDescription();
      return kinds_;
    }
    const int columns = sqlite3_column_count(stmt_);
    ColumnNames::List names;
    names.reserve(static_cast<std::size_t>(columns));
    kinds_.clear();
    for (int c = 0; c < columns; ++c) {
      names.emplace_back(sqlite3_column_name(stmt_, c));
      kinds_.push_back(DeclaredKind(sqlite3_column_decltype(stmt_, c)));
    }
    // A list of its own: results still holding the old one keep it.
    names_ = std::move(names);
    describedAt_ = reprepared;
    namesTag_ = NewNamesTag(names_);
    return kinds_;
  }
  // The kinds as last described (none for a statement without a result).
  const std::vector<ValueKind>& Kinds() const { return kinds_; }
  const ColumnNames& Names() const { return names_; }
  // Tells this description of the names from every other (see ResultSet).
  std::uint64_t NamesTag() const { return namesTag_; }

  // Debug: the kept description is the one SQLite gives now.
  void CheckDescription() const {
    if constexpr (kDebugChecks) {
      const int columns = sqlite3_column_count(stmt_);
      bool same = static_cast<std::size_t>(columns) == names_.size() && names_.size() == kinds_.size();
      for (int c = 0; same && c < columns; ++c) {
        same = names_[c] == sqlite3_column_name(stmt_, c) &&
               kinds_[c] == DeclaredKind(sqlite3_column_decltype(stmt_, c));
      }
      KALVEX_CHECK_RULE(same, "SqliteStatement: the kept column names and kinds are those SQLite describes now");
    }
  }

  // Binds position index (from 1). A text or bytes value is bound from
  // the statement's own copy without SQLite copying it again.
  //
  // Rule: a text or bytes bound SQLITE_STATIC lies in texts_[index - 1]
  // and stays there, unchanged, until the statement has stepped its last
  // row: only the next Bind of that position writes the copy, a statement
  // is bound by the one Execute it is lent to (SqliteStatements), and each
  // position has a copy of its own. Debug: after the last step each such
  // copy is where it was bound and holds what SQLITE_TRANSIENT would have
  // copied at the bind (CheckBoundTexts).
  //
  // Why it stays: the copy keeps its storage from run to run, where
  // SQLITE_TRANSIENT allocates and copies each text parameter at every run.
  void Bind(int index, const Value& v) {
    sqlite3_stmt* stmt = stmt_;
    std::string& text = texts_[static_cast<std::size_t>(index - 1)];
    const void* bound = nullptr;
    switch (v.Kind()) {
      case ValueKind::Null: sqlite3_bind_null(stmt, index); break;
      case ValueKind::Integer: sqlite3_bind_int64(stmt, index, v.AsInt64()); break;
      case ValueKind::Boolean: sqlite3_bind_int(stmt, index, v.AsBool() ? 1 : 0); break;
      case ValueKind::Text: {
        text.assign(*v.TextIf());  // into the copy's storage of the last run
        CheckTextParameter(text, index);
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        bound = text.data();
        break;
      }
      case ValueKind::Bytes: {
        text.assign(*v.BytesIf());
        sqlite3_bind_blob(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        bound = text.data();
        break;
      }
      default: sqlite3_bind_double(stmt, index, v.AsDouble()); break;
    }
#ifndef NDEBUG
    boundAt_[static_cast<std::size_t>(index - 1)] = bound;
    if (bound != nullptr) given_[static_cast<std::size_t>(index - 1)] = text;
#else
    (void)bound;
#endif
  }

  // Debug: each text or bytes bound from a copy is still in that copy, as
  // it was bound.
  void CheckBoundTexts() const {
#ifndef NDEBUG
    for (std::size_t i = 0; i < boundAt_.size(); ++i) {
      if (boundAt_[i] == nullptr) continue;
      KALVEX_CHECK_RULE(boundAt_[i] == texts_[i].data() && texts_[i] == given_[i],
                        "SqliteStatement: a bound text stays in its copy, as bound, until the last step");
    }
#endif
  }

 private:
  friend class SqliteStatements;
  friend struct SqliteTestAccess;
  sqlite3_stmt* stmt_ = nullptr;
  bool writesMain_ = false;        // noted in Debug builds only
  bool makesNoTempTable_ = false;  // Connection::MakesNoTempTable of its text
  int paramCount_ = 0;
  bool busy_ = false;  // lent to an Execute that has not returned (see SqliteStatements)
  int describedAt_ = -1;  // SQLite's count of re-preparations when names_ and kinds_ were read
  std::uint64_t namesTag_ = 0;
  ColumnNames names_;
  std::vector<ValueKind> kinds_;
  std::vector<std::string> texts_;  // the bound texts' copies, by position
#ifndef NDEBUG
  std::vector<const void*> boundAt_;  // where each position's text was bound from (nullptr: no text)
  std::vector<std::string> given_;    // and what it was then
#endif
};

// The statements a connection keeps prepared, by their text (bounded, the
// least recently used finalized first), and the lending of each to one
// Execute at a time: a statement run while another one steps (from a
// bounded read's sink) prepares one of its own when its text's statement
// is the stepping one.
//
// Rule: an entry kept under a text is that text's statement
// (sqlite3_sql; SQLite ends it after the first ";"). An entry is busy
// exactly while an Execute holds it lent: it is lent to no second one, and
// the cache never pushes out a busy entry (it would be finalized under its
// reader). Debug: every look-up compares the entry's text with the key,
// and its busy mark with the statements lent out now (lent_), and nothing
// lent is pushed out.
//
// Why it stays: preparing a statement costs more than running a read by
// key; every statement of the programs is run again and again.
class SqliteStatements {
 public:
  explicit SqliteStatements(std::size_t capacity) : cache_(capacity) {}

  // The kept statement of sql, free to be lent; nullptr when there is none.
  // busy is set when there is one but it is lent already.
  SqliteStatement* FindFree(std::string_view sql, bool& busy) {
    SqliteStatement* kept = cache_.Find(sql);
    if (kept == nullptr) return nullptr;
    Check(*kept, sql);
    busy = kept->busy_;
    return busy ? nullptr : kept;
  }
  // Whether a new entry would push out a busy one.
  bool FullOfBusy() {
    const SqliteStatement* oldest = cache_.NextEvicted();
    if (oldest == nullptr) return false;
    CheckBusy(*oldest);
    return oldest->busy_;
  }
  // Keeps a statement just prepared for sql (none kept for it, FullOfBusy
  // false) and answers it.
  SqliteStatement& Keep(const std::string& sql, SqliteStatement fresh) {
    if constexpr (kDebugChecks) {
      if (const SqliteStatement* oldest = cache_.NextEvicted()) {
        CheckBusy(*oldest);
        KALVEX_CHECK_RULE(!IsLent(*oldest), "SqliteStatements: a statement lent out is never pushed out");
      }
    }
    cache_.Insert(sql, std::move(fresh));  // the one pushed out is finalized here
    return *cache_.Find(sql);
  }
  void Lend(SqliteStatement& statement) {
    statement.busy_ = true;
#ifndef NDEBUG
    lent_.push_back(&statement);
#endif
  }
  void GiveBack(SqliteStatement& statement) {
    statement.busy_ = false;
#ifndef NDEBUG
    lent_.erase(std::find(lent_.begin(), lent_.end(), &statement));
#endif
  }
  void Clear() { cache_.Clear(); }

 private:
  friend struct SqliteTestAccess;
  // Debug: the entry under sql is its statement, busy exactly when lent.
  void Check(const SqliteStatement& kept, std::string_view sql) const {
    if constexpr (kDebugChecks) {
      const std::string_view text = sqlite3_sql(kept.get());
      KALVEX_CHECK_RULE(text == sql || (text.ends_with(';') && sql.starts_with(text)),
                        "SqliteStatements: the statement kept under a text is that text's");
      CheckBusy(kept);
    }
  }
  void CheckBusy(const SqliteStatement& kept) const {
    KALVEX_CHECK_RULE(kept.busy_ == IsLent(kept), "SqliteStatements: a kept statement is busy exactly while it is lent");
  }
  // The plain answer: whether an Execute holds it lent now.
  bool IsLent(const SqliteStatement& kept) const {
#ifndef NDEBUG
    return std::find(lent_.begin(), lent_.end(), &kept) != lent_.end();
#else
    (void)kept;
    return false;
#endif
  }

  LruCache<SqliteStatement> cache_;
#ifndef NDEBUG
  // The kept statements lent out now, innermost last: the plain answer to
  // whether one is busy.
  std::vector<const SqliteStatement*> lent_;
#endif
};

// The statement cache of a SQLite connection, nullptr for another engine:
// for the tests that break its rules on purpose.
SqliteStatements* SqliteStatementsOf(Connection& connection);

}  // namespace kalvex::db
