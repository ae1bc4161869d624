// The embedded engine: one SQLite file per database.
//
// Each connection runs in WAL mode with a busy time-out from the session
// time-out and foreign keys off (references are cascade triggers); its SQL
// functions and recursive triggers are set up as sqlite_functions.h says.
//
// Prepared statements are kept per connection by their text and lent to
// one Execute at a time (sqlite_statements.h).

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/db/bounded_read_state.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/held_reads.h"
#include "platform/db/sqlite_functions.h"
#include "platform/db/sqlite_statements.h"
#include "platform/db/statement_clock.h"
#include "platform/debug_check.h"
#include "platform/private_files.h"

namespace kalvex::db {

namespace {

ErrorKind KindOfSqlite(int extended) {
  switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return ErrorKind::KeyViolation;
    default: break;
  }
  switch (extended & 0xFF) {
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
      return ErrorKind::UnknownDatabase;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ErrorKind::NoRight;
    default:
      return ErrorKind::Other;
  }
}

// SQLite counts every allocation in process-wide statistics under one mutex.
// Nothing here reads them (no soft heap limit is set), and with two connections
// working on two threads, as a run's reader does, each allocation of one thread
// waited for the other's. The setting only takes while the library is not yet
// initialized; in a process that started SQLite before (a test's raw handle)
// the statistics simply stay on.
void SwitchOffMemoryStatistics() {
  static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)once;
}

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const ConnectionParams& params) : params_(params) {}

  ~SqliteConnection() override {
    cache_.Clear();
    if (db_ != nullptr) sqlite3_close_v2(db_);
  }

  void Open() {
    SwitchOffMemoryStatistics();
    const std::string path = SqliteFilePath(params_);
    struct stat st{};
    if (!params_.createIfMissing && ::stat(path.c_str(), &st) != 0) {
      throw DbError(ErrorKind::UnknownDatabase, "Datenbank nicht gefunden: " + path, SQLITE_CANTOPEN);
    }
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (params_.createIfMissing) flags |= SQLITE_OPEN_CREATE;
    // A new database file is made by us, with no access for others (SQLite would use 0644).
    if (params_.createIfMissing) CreatePrivateFile(path);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      const int ext = db_ ? sqlite3_extended_errcode(db_) : rc;
      throw DbError(KindOfSqlite(ext) == ErrorKind::Other ? ErrorKind::UnknownDatabase : KindOfSqlite(ext),
                    "Datenbank " + path + " kann nicht geöffnet werden: " + msg, ext, {}, msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    char* setUpError = nullptr;
    if (SetUpSqliteConnection(db_, &setUpError) != SQLITE_OK) {
      const std::string msg = setUpError ? setUpError : sqlite3_errmsg(db_);
      sqlite3_free(setUpError);
      const int ext = sqlite3_extended_errcode(db_);
      throw DbError(KindOfSqlite(ext), msg, ext, {}, msg);
    }
    if (params_.exclusive) {
      Simple("PRAGMA locking_mode=EXCLUSIVE");
      sqlite3_busy_timeout(db_, 0);
      try {
        // The lock is taken by the first write; take it now to know at once.
        Simple("BEGIN EXCLUSIVE");
        Simple("COMMIT");
      } catch (const DbError& e) {
        throw DbError(ErrorKind::ExclusiveImpossible,
                      "Exklusiver Zugriff auf die Datenbank " + params_.database + " ist nicht möglich",
                      e.NativeCode(), {}, e.EngineMessage());
      }
    }
    sqlite3_busy_timeout(db_, params_.timeoutMs > 0 ? params_.timeoutMs : 0);
    if (SetSqlitePageCache(db_, params_.sqliteCache) != SQLITE_OK) {
      const int ext = sqlite3_extended_errcode(db_);
      throw DbError(KindOfSqlite(ext), sqlite3_errmsg(db_), ext, {}, sqlite3_errmsg(db_));
    }
    Simple("PRAGMA journal_mode=WAL");
    // The temporary tables' rollback journal in memory: each statement
    // that fills or empties a selection or report table wrote the pages it
    // changed to a journal file first and truncated it at its end (about
    // 2 000 writes a report), where nothing of them outlives the
    // connection anyway. A rollback still undoes them.
    Simple("PRAGMA temp.journal_mode=MEMORY");
    Simple("PRAGMA foreign_keys=OFF");
#ifndef NDEBUG
    // Set once: setting an authorizer expires every prepared statement.
    sqlite3_set_authorizer(db_, &SqliteConnection::NoteMainWrite, this);
#endif
  }

  Engine GetEngine() const override { return Engine::SQLite; }
  const ConnectionParams& Params() const override { return params_; }
  std::int64_t PageCacheUsed() override { return SqlitePageCacheUsed(db_); }
  void ReleasePageCache() override { ReleaseSqlitePageCache(db_); }

  void Execute(const std::string& sql, ParamValues params, ResultSet& out, int timeoutMs,
               bool /*guarded*/) override {
    const StatementClockScope clock;
    CountThreadStatement();
    if constexpr (kDebugChecks) held_reads::CheckWrite(*this, sql);
    if (lostReason_) ThrowLost();
    // A failing SQLite statement mostly undoes only itself and the
    // transaction stays; Fail notes when the engine rolled back all of it.
    const bool inTransaction = sqlite3_get_autocommit(db_) == 0;
    const Lent lent(*this, sql);
    Statement& statement = *lent.statement;
    NoteStatement(statement.MakesNoTempTable());
    sqlite3_stmt* stmt = statement.get();
#ifndef NDEBUG
    if (readScope_ && statement.WritesMain()) {
      throw DbError(ErrorKind::Other, "Schreibende Anweisung in einer Lesetransaktion: " + sql);
    }
#endif
    // Every position is bound: a kept statement's bindings of its last run
    // are not cleared.
    const int count = statement.ParamCount();
    const int given = std::min(count, static_cast<int>(params.size()));
    for (int i = 0; i < given; ++i) statement.Bind(i + 1, params[i]);
    for (int i = given; i < count; ++i) statement.Bind(i + 1, Value());

    if (timeoutMs > 0 || deadlineSet_) Deadline(timeoutMs);
    ClearResult(out);
    // The first step may prepare the statement anew (the schema changed), so
    // the columns are read after it.
    int rc = sqlite3_step(stmt);
    const int columns = sqlite3_column_count(stmt);
    // A statement without a result (a write) has nothing to describe.
    const std::vector<ValueKind>& kinds = columns > 0 ? statement.Describe() : statement.Kinds();
    if (columns > 0) {
      out.hasRows = true;
      out.names = statement.Names();
      out.namesTag = statement.NamesTag();
    }
    std::int64_t rows = 0;
    if (const RowSink* sink = columns > 0 ? bounded_read::Sink() : nullptr) {
      rc = StepIntoSink(stmt, rc, columns, kinds, out.names, *sink, timeoutMs, rows);
    } else {
      for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        // The first row takes the spare row's values and fills them in
        // place (their texts' storage too); the rows after it start empty.
        std::vector<Value>& row = out.rows.emplace_back(std::move(out.spareRow));
        out.spareRow.clear();  // moved from: empty, as a later row finds it
        row.resize(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) ReadColumn(stmt, c, kinds[c], row[c]);
      }
      rows = static_cast<std::int64_t>(out.rows.size());
    }
    statement.CheckBoundTexts();
    const bool timedOut = interruptedByDeadline_;
    if (deadlineSet_) Deadline(0);
    if (rc != SQLITE_DONE) Fail(rc, timedOut, inTransaction);
    out.rowsAffected = columns > 0 ? rows : sqlite3_changes64(db_);
  }

  void Begin() override { Simple("BEGIN IMMEDIATE"); }
  void Commit() override {
    readScope_ = false;
    if (lostReason_) ThrowLost();
    Simple("COMMIT");
  }
  void Rollback() override {
    readScope_ = false;
    if (lostReason_) {
      // The engine has nothing left to roll back: the caller's rollback
      // only ends the lost transaction.
      lostReason_.reset();
      return;
    }
    if (InTransaction()) Simple("ROLLBACK");
  }
  // A lost transaction counts as open until its rollback, so that the
  // caller's scope still rolls it back and no one begins another under it.
  bool InTransaction() const override { return lostReason_ || sqlite3_get_autocommit(db_) == 0; }

  // A deferred transaction: the first read takes the shared lock and the
  // snapshot, which the statements after it share.
  bool BeginRead() override {
    if (InTransaction()) return false;
    Simple("BEGIN");
    readScope_ = true;
    return true;
  }

  void EndRead() override {
    if (!readScope_) return;  // ended already by a commit or rollback
    readScope_ = false;
    if (lostReason_) {
      // The read transaction is the layer's own: the read that lost it has
      // failed already, and nothing is left to end.
      lostReason_.reset();
      return;
    }
    // COMMIT, not ROLLBACK: rows written to memory tables inside stay.
    if (InTransaction()) Simple("COMMIT");
  }

  std::int64_t LastInsertId() override { return sqlite3_last_insert_rowid(db_); }

  bool TableExists(const std::string& name) override {
    const StatementClockScope clock;
    ResultSet rs;
    Execute("SELECT 1 FROM sqlite_schema WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE "
            "UNION ALL SELECT 1 FROM sqlite_temp_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
            std::vector<Value>{Value(name)}, rs, 0, false);
    return !rs.rows.empty();
  }

  void DropTemporaryTables() override {
    const StatementClockScope clock;
    ResultSet rs;
    Execute("SELECT name FROM sqlite_temp_schema WHERE type = 'table'", {}, rs, 0, false);
    for (const auto& row : rs.rows) {
      Simple("DROP TABLE IF EXISTS temp.\"" + row[0].AsString() + "\"");
    }
    ForgetTempTables();
  }

  bool Alive() override { return db_ != nullptr; }
  SqliteStatements& Statements() { return cache_; }
  int ServerVersion() override { return sqlite3_libversion_number(); }

 private:
  // inTransaction: a transaction was open when the failed statement began.
  [[noreturn]] void Fail(int rc, bool timedOut = false, bool inTransaction = false) {
    const int ext = sqlite3_extended_errcode(db_);
    const std::string msg = sqlite3_errmsg(db_);
    NoteLostTransaction(inTransaction, msg);
    if ((rc & 0xFF) == SQLITE_INTERRUPT && timedOut) {
      throw DbError(ErrorKind::Other, "Zeitüberschreitung der Abfrage", ext, {}, msg);
    }
    throw DbError(KindOfSqlite(ext), msg, ext, {}, msg);
  }

  // Some failures (a full disk, an I/O error, no memory, an interrupted
  // write) make SQLite roll back the whole transaction, not only the
  // statement; which ones depends on the statement and the moment, so the
  // connection's autocommit state tells, not the error code. Without the
  // mark the caller's following statements would each commit on their
  // own, outside the transaction (and outside a lock it stood for), and
  // its commit would fail after them.
  void NoteLostTransaction(bool inTransaction, const std::string& reason) {
    if (inTransaction && !lostReason_ && sqlite3_get_autocommit(db_) != 0) lostReason_ = reason;
  }

  [[noreturn]] void ThrowLost() const {
    throw DbError(ErrorKind::Other,
                  "Die Transaktion wurde von der Datenbank zurückgesetzt (" + *lostReason_ +
                      "); bis zu ihrem Zurücksetzen ist keine Anweisung möglich");
  }

  void Simple(const std::string& sql) {
    const StatementClockScope clock;
    CountThreadStatement();
    if (lostReason_) ThrowLost();
    const bool inTransaction = sqlite3_get_autocommit(db_) == 0;
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      const std::string msg = err ? err : "";
      sqlite3_free(err);
      NoteLostTransaction(inTransaction, msg);
      const int ext = sqlite3_extended_errcode(db_);
      throw DbError(KindOfSqlite(ext), msg, ext, {}, msg);
    }
  }

  using Statement = SqliteStatement;

  Statement Prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    preparedWritesMain_ = false;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
    if (stmt == nullptr) {
      throw DbError(ErrorKind::Other, "Leere Anweisung");
    }
    return Statement(stmt, preparedWritesMain_, Connection::MakesNoTempTable(sql));
  }

  // The statement of one Execute: the cached one, or a private one while the
  // cached one is busy further up the stack. Resets it when done.
  struct Lent {
    Lent(SqliteConnection& c, const std::string& sql) : cache(c.cache_) {
      bool busy = false;
      if (Statement* cached = cache.FindFree(sql, busy)) {
        entry = cached;
      } else if (busy || cache.FullOfBusy()) {
        // A statement still stepping (a bounded read whose sink sends many
        // other statements) must not be finalized under its reader.
        own.emplace(c.Prepare(sql));
      } else {
        // Eviction takes the least recently used entry; the busy ones (at
        // most the depth of nested statements) were used last.
        entry = &cache.Keep(sql, c.Prepare(sql));
      }
      if (entry != nullptr) cache.Lend(*entry);
      statement = entry != nullptr ? entry : &*own;
    }
    ~Lent() {
      sqlite3_reset(statement->get());
      if (entry != nullptr) cache.GiveBack(*entry);
    }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;

    SqliteStatements& cache;
    Statement* entry = nullptr;
    // Made only when needed: most statements are the cached ones, and an
    // empty Statement is made and destroyed field by field.
    std::optional<Statement> own;
    Statement* statement = nullptr;  // entry or own
  };

#ifndef NDEBUG
  // Notes whether the statement being prepared writes to the main database
  // (its rows or its schema); the read scope refuses such statements.
  static int NoteMainWrite(void* self, int action, const char* arg1, const char*, const char* database,
                           const char*) {
    const bool main = database != nullptr && std::strcmp(database, "main") == 0;
    switch (action) {
      case SQLITE_INSERT:
      case SQLITE_UPDATE:
      case SQLITE_DELETE:
        if (main) static_cast<SqliteConnection*>(self)->preparedWritesMain_ = true;
        break;
      case SQLITE_ALTER_TABLE:
        if (arg1 != nullptr && std::strcmp(arg1, "main") == 0) {
          static_cast<SqliteConnection*>(self)->preparedWritesMain_ = true;
        }
        break;
      default: break;
    }
    return SQLITE_OK;
  }
#endif

  // Column c of the current row into `into`, whose text storage a text
  // reuses. The column is read through its sqlite3_value: each
  // sqlite3_column_* call looks the column up and checks the connection's
  // state again, which cost as much as the rest of the layer's decoding.
  // SQLite calls reading an unprotected value this way not thread-safe;
  // a connection here is only ever used by one thread at a time (it is
  // opened without SQLite's own mutex anyway). Inlined into the row loops:
  // as a call, saving and restoring its registers cost a third of its work.
  [[gnu::always_inline]] static void ReadColumn(sqlite3_stmt* stmt, int c, ValueKind declared, Value& into) {
    sqlite3_value* column = sqlite3_column_value(stmt, c);
    const int type = sqlite3_value_type(column);
    if (type == SQLITE_NULL) {
      into.SetNull();
      return;
    }
    switch (declared) {
      case ValueKind::Date:
      case ValueKind::Time:
      case ValueKind::DateTime:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
          into.SetNumber(sqlite3_value_double(column), declared);
          return;
        }
        break;
      case ValueKind::Boolean:
        if (type == SQLITE_INTEGER) {
          into.SetBool(sqlite3_value_int64(column) != 0);
          return;
        }
        break;
      default: break;
    }
    switch (type) {
      case SQLITE_INTEGER: into.SetInteger(static_cast<std::int64_t>(sqlite3_value_int64(column))); break;
      case SQLITE_FLOAT: into.SetNumber(sqlite3_value_double(column)); break;
      default: {
        // Text, and a blob read as its bytes; the bytes are asked after
        // the text, which may have converted the value.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(column));
        into.AssignText(std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(column))));
        break;
      }
    }
  }

  // Steps the rest of a bounded read's rows into the thread's sink, one
  // reused row at a time, so that a chunk is never held as rows of values
  // beside what the sink makes of them. A statement the sink sends runs on
  // this connection in between, outside the scope, with its own deadline;
  // this statement's deadline is set again after each row. The sink's own
  // work is not the layer's and stays off the statement clock. Answers the
  // last step's code.
  int StepIntoSink(sqlite3_stmt* stmt, int rc, int columns, const std::vector<ValueKind>& kinds,
                   const std::vector<std::string>& names, const RowSink& sink, int timeoutMs, std::int64_t& rows) {
    const auto deadline = deadline_;
    // One row filled in place again and again: its texts keep their
    // storage, unless the sink took the row or its values over.
    std::vector<Value> row;
    try {
      for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        row.resize(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) ReadColumn(stmt, c, kinds[c], row[c]);
        ++rows;
        {
          const bounded_read::Outside outside;
          const StatementClockPause paused;
          sink(names, row);
        }
        if (timeoutMs > 0 && !deadlineSet_) {
          deadline_ = deadline;
          deadlineSet_ = true;
          sqlite3_progress_handler(db_, 10000, &SqliteConnection::Progress, this);
        }
      }
    } catch (...) {
      Deadline(0);
      throw;
    }
    return rc;
  }

  // A statement time-out: the progress handler interrupts past the deadline.
  void Deadline(int timeoutMs) {
    interruptedByDeadline_ = false;
    if (timeoutMs <= 0) {
      if (deadlineSet_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
      deadlineSet_ = false;
      return;
    }
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    deadlineSet_ = true;
    sqlite3_progress_handler(db_, 10000, &SqliteConnection::Progress, this);
  }

  static int Progress(void* self) {
    auto* c = static_cast<SqliteConnection*>(self);
    if (std::chrono::steady_clock::now() < c->deadline_) return 0;
    c->interruptedByDeadline_ = true;
    return 1;
  }

  static constexpr std::size_t kCacheLimit = 256;
  ConnectionParams params_;
  sqlite3* db_ = nullptr;
  SqliteStatements cache_{kCacheLimit};
  bool preparedWritesMain_ = false;  // set by the authorizer while preparing
  bool readScope_ = false;           // a read transaction of BeginRead is open
  std::chrono::steady_clock::time_point deadline_{};
  bool deadlineSet_ = false;
  bool interruptedByDeadline_ = false;
  // Set while the engine has rolled back the transaction the caller still
  // holds open: the engine's message of the failure. Every statement and
  // the commit fail until the caller's Rollback clears it.
  std::optional<std::string> lostReason_;
};

}  // namespace

SqliteStatements* SqliteStatementsOf(Connection& connection) {
  auto* sqlite = dynamic_cast<SqliteConnection*>(&connection);
  return sqlite != nullptr ? &sqlite->Statements() : nullptr;
}

std::unique_ptr<Connection> OpenSqliteConnection(const ConnectionParams& params) {
  auto c = std::make_unique<SqliteConnection>(params);
  c->Open();
  return c;
}

}  // namespace kalvex::db
