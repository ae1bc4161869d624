/*
 * Derives the values in force from the connection parameters, such as file path and time-outs, and
 * picks the engine that opens the connection.
 */
#include "platform/db/connection_params.h"

#include "platform/db/connection.h"

namespace kalvex::db {

const char* EngineName(Engine engine) { return engine == Engine::SQLite ? "SQLite" : "PostgreSQL"; }

std::string SqliteFilePath(const ConnectionParams& params) {
  std::string path = params.folder;
  // An empty folder gets no slash, which would turn a relative path into one at the root.
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path + params.database + ".sqlite3";
}

int SessionTimeoutMs(const ConnectionParams& params) {
  return params.timeoutMs > 0 ? params.timeoutMs : kDefaultSessionTimeoutMs;
}

// With timeoutMs 0 this gives 10 * 60000 = 600000 ms.
int WaitCeilingMs(const ConnectionParams& params) { return kWaitCeilingFactor * SessionTimeoutMs(params); }

std::unique_ptr<Connection> OpenConnection(const ConnectionParams& params) {
  return params.engine == Engine::SQLite ? OpenSqliteConnection(params) : OpenPgConnection(params);
}

}  // namespace kalvex::db
