// How a connection to one database is described.
//
// Embedded mode: SQLite, one file per database, "<folder>/<database>.sqlite3".
//   folder is the data folder (LocalData plus the alias suffix), database the
//   alias with its prefix ("kalvex_sys", "test_kalvex_data").
// Remote mode: PostgreSQL over TCP, host and port (the system database uses
//   SecurePort with sslmode "require").
// Local mode: PostgreSQL over its Unix-domain socket; socketDir is the socket
//   folder ("/var/run/postgresql" by default), host stays empty.
// Passwords never appear here: libpq reads them from its password file
//   (~/.pgpass, PGPASSFILE, or passFile below when set).
#pragma once

#include <string>

namespace kalvex::db {

enum class Engine { SQLite, PostgreSQL };

// SQLite: how much a connection's page cache may hold, in KiB, for its main
// tables and, apart, for its temporary tables (selections, report tables).
// Pages are taken as read, so a small database holds no more than it uses.
struct SqlitePageCache {
  int mainKiB = 65536;
  int tempKiB = 65536;
  bool operator==(const SqlitePageCache&) const = default;
};

// Reads that walk large trees and many employees at once (Runwatch's pages,
// the evaluation run, the board) keep them in memory: past SQLite's default
// of 2 MB every look-up by key read its page from the file again and every
// sort spilled to a file.
inline constexpr SqlitePageCache kLargeSqlitePageCache{65536, 65536};
// A pooled session serves one call at a time, which takes one employee
// through indexes; a server holds one such connection per module besides
// its main one, and a large cache on each grew it by hundreds of MB on a
// large plant. The temporary cache still holds a month's report tables
// for a hundred employees without spilling them to a file.
inline constexpr SqlitePageCache kPooledSqlitePageCache{8192, 16384};

const char* EngineName(Engine engine);  // "SQLite", "PostgreSQL"

inline constexpr const char* kDefaultSocketDir = "/var/run/postgresql";

// The session time-out when none above 0 is given.
inline constexpr int kDefaultSessionTimeoutMs = 60000;
// How long a server or network that stopped answering is waited for.
inline constexpr int kLostConnectionTimeoutMs = 30000;
// PostgreSQL: a wait for an answer, without a statement time-out, on a
// backend that the server shows at work ends after this many session
// time-outs (10 min with the default session time-out of 60 s; a
// statement of 95 s still completes). The server cannot tell a backend busy on a long
// statement from one that stopped, so a healthy statement still busy
// then is cut as a stuck one would be. Not bounded so: a wait for a lock
// (lock_timeout ends it) and a commit waiting for a synchronous standby
// (a cut would leave its outcome unknown).
inline constexpr int kWaitCeilingFactor = 10;

struct ConnectionParams {
  Engine engine = Engine::SQLite;
  std::string database;  // alias name with prefix; PostgreSQL database name

  // SQLite
  std::string folder;
  // Only the schema tool and tests create a database; a program that opens a
  // missing one gets ErrorKind::UnknownDatabase.
  bool createIfMissing = false;

  // PostgreSQL
  std::string host;       // TCP host name or address; empty for the socket
  int port = 5432;
  std::string socketDir;  // used when host is empty
  std::string user;
  std::string sslMode = "prefer";  // libpq sslmode: "disable", "prefer", "require", ...
  std::string passFile;            // empty: libpq's default password file

  // Session time-out in ms (0 or below: kDefaultSessionTimeoutMs). It
  // bounds waits; a statement's own work only by kWaitCeilingFactor of it
  // (else that is the statement's time-out, when its caller gives one). SQLite:
  // the busy time-out, how long a statement waits for another connection's
  // lock on the file. PostgreSQL: how long a connect waits (at least 1 s);
  // lock_timeout, how long a statement waits for a lock that another
  // session holds (then it fails with a time-out error, the connection
  // stays); and, without a statement time-out, how long a wait for an
  // answer lasts before the server is asked on a side channel what the
  // waiting backend does (again after each further session time-out while
  // it works, up to the ceiling of kWaitCeilingFactor).
  int timeoutMs = kDefaultSessionTimeoutMs;
  // PostgreSQL: a server or network that stops answering is taken as gone
  // (ErrorKind::ConnectionLost, the connection is closed) after this many
  // ms: TCP keep-alives and the TCP user time-out for a dead host or
  // network, and the side channel of a long wait, which must answer
  // within this.
  int lostConnectionMs = kLostConnectionTimeoutMs;
  // SQLite: exclusive locking mode. PostgreSQL: refused with
  // ExclusiveImpossible while another session is connected to the database.
  bool exclusive = false;
  // SQLite: the connection's page cache (ignored on PostgreSQL).
  SqlitePageCache sqliteCache = kLargeSqlitePageCache;

  // Every field, a field added later included.
  bool operator==(const ConnectionParams&) const = default;
};

// "<folder>/<database>.sqlite3"
std::string SqliteFilePath(const ConnectionParams& params);

// The session time-out in force: timeoutMs, or kDefaultSessionTimeoutMs.
int SessionTimeoutMs(const ConnectionParams& params);
// The ceiling of a wait on a backend at work (kWaitCeilingFactor).
int WaitCeilingMs(const ConnectionParams& params);

}  // namespace kalvex::db
