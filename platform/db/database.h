// A database opened by its alias on a session: one native connection,
// transactions, and the entry for statements.
//
// On SQLite the database file is "<folder>/<alias>.sqlite3" below the data
// folder; on PostgreSQL the database of the same name. See connection_params.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/connection_params.h"
#include "platform/db/dialect.h"

namespace kalvex::db {

class Session;

class Database {
 public:
  // A database of the session by alias name (prefix included); not yet open.
  Database(Session& session, std::string aliasName);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& AliasName() const { return alias_; }
  void SetAliasName(std::string alias);  // only while closed
  Session& GetSession() const { return *session_; }

  // Opens the connection with the session's parameters; DbError on failure.
  void Open();
  void Close();
  bool Connected() const { return connection_ != nullptr; }
  // Switch for the next Open: see ConnectionParams::exclusive.
  void SetExclusive(bool exclusive) { exclusive_ = exclusive; }
  bool Exclusive() const { return exclusive_; }

  Engine GetEngine() const;
  Dialect GetDialect() const { return Dialect(GetEngine()); }

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // Runs a script of one or more statements (parameters are not allowed; use
  // Query for those). Answers the rows affected by the last statement.
  std::int64_t ExecSQL(const std::string& script);
  // Runs one statement as it is: no splitting, no name mapping (for DDL that
  // the splitter should not see, such as generated function bodies).
  void ExecRaw(const std::string& statement);

  // The last auto-generated key handed out on this connection.
  std::int64_t LastInsertId();
  // PostgreSQL: server_version_num (150004 for 15.4); SQLite: the library version (3040001).
  int ServerVersion() { return Conn().ServerVersion(); }
  bool TableExists(const std::string& tableName);
  void DropTemporaryTables();

  // The native connection; throws DbError when the database is closed.
  Connection& Conn() const;

 private:
  friend class Session;  // detaches its databases when it goes first
  Session* session_;
  std::string alias_;
  bool exclusive_ = false;
  std::unique_ptr<Connection> connection_;
};

}  // namespace kalvex::db
