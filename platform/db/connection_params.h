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

const char* EngineName(Engine engine);  // "SQLite", "PostgreSQL"

inline constexpr const char* kDefaultSocketDir = "/var/run/postgresql";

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

  // Session time-out in ms: SQLite's busy time-out, PostgreSQL's connect and
  // lock wait.
  int timeoutMs = 60000;
  // SQLite: exclusive locking mode. PostgreSQL: refused with
  // ExclusiveImpossible while another session is connected to the database.
  bool exclusive = false;
};

// "<folder>/<database>.sqlite3"
std::string SqliteFilePath(const ConnectionParams& params);

}  // namespace kalvex::db
