// A database opened by its alias on a session: one native connection,
// transactions, and the entry for statements.
//
// On SQLite the database file is "<folder>/<alias>.sqlite3" below the data
// folder; on PostgreSQL the database of the same name. See connection_params.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/connection_params.h"
#include "platform/db/dialect.h"
#include "platform/db/lru_cache.h"
#include "platform/db/sql_text.h"

namespace kalvex::db {

class Session;

class Database {
 public:
  // A database of the session by alias name (prefix included); not yet open.
  Database(Session& session, std::string aliasName);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // See NewObjectSerial: a cache kept beyond this database's life keys
  // what it holds for it by this number (DatabaseRef), never by its address.
  std::uint64_t Serial() const { return *serial_; }

  const std::string& AliasName() const { return alias_; }
  void SetAliasName(std::string alias);  // only while closed
  Session& GetSession() const { return *session_; }

  // Opens the connection with the session's parameters; DbError on failure.
  void Open();
  // Takes a connection that was opened ahead with this database's
  // parameters (ParamsFor, exclusive), in place of Open: a connect that
  // must not wait for a server or a password prompt at the moment it
  // switches over.
  void Adopt(std::unique_ptr<Connection> connection);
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

  // The statements of a script translated for this database's engine. Kept
  // by the script's text while the connection is open (bounded, the least
  // recently used first out), so a query built afresh for every call does
  // not split and translate the same text again. The entry stays valid for
  // its holder after the cache has let it go.
  using TranslatedScript = std::vector<PreparedText>;
  std::shared_ptr<const TranslatedScript> Translate(const std::string& script);

  // The last auto-generated key handed out on this connection.
  std::int64_t LastInsertId();
  // PostgreSQL: server_version_num (150004 for 15.4); SQLite: the library version (3040001).
  int ServerVersion() { return Conn().ServerVersion(); }
  bool TableExists(const std::string& tableName);
  void DropTemporaryTables();
  // See Connection::NeedsReset.
  bool NeedsReset() const;

  // The native connection; throws DbError when the database is closed.
  Connection& Conn() const;

 private:
  friend class Session;  // detaches its databases when it goes first
  friend class DatabaseRef;  // watches serial_ to know when the database is gone
  Session* session_;
  std::string alias_;
  bool exclusive_ = false;
  std::unique_ptr<Connection> connection_;
  static constexpr std::size_t kTranslationCacheSize = 256;
  static constexpr std::size_t kCachedScriptLimit = 16 * 1024;  // characters
  LruCache<std::shared_ptr<const TranslatedScript>> translations_{kTranslationCacheSize};
  // Shared only so that a DatabaseRef can tell that the database is gone.
  const std::shared_ptr<const std::uint64_t> serial_ = std::make_shared<const std::uint64_t>(NewObjectSerial());
};

}  // namespace kalvex::db
