// The loadable SQLite extension kalvex_sqlite: the SQL functions of our own
// connections (kx_fold of the ignore-case indices among them), for tools that
// open our SQLite files themselves, such as the sqlite3 shell:
//
//   sqlite3 -cmd '.load <folder>/kalvex_sqlite' LocalData/kalvex_data.sqlite3
//
// The shell finds the entry point by the file name (sqlite3_ + the letters of
// "kalvex_sqlite" + _init). The connection it loads into is set up as our own
// connections are, so the tool can check, copy, restore and write the files.
#include "platform/db/sqlite_api.h"
SQLITE_EXTENSION_INIT1

#include <exception>

#include "platform/db/sqlite_functions.h"
#include "schema/sql/production_sql_objects.h"

extern "C" __attribute__((visibility("default"))) int sqlite3_kalvexsqlite_init(sqlite3* connection, char** error,
                                                                              const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  // No exception may leave for the C caller.
  try {
    kalvex::schema::production::RegisterProductionFunctions();
    return kalvex::db::SetUpSqliteConnection(connection, error);
  } catch (const std::exception& e) {
    if (error != nullptr) *error = sqlite3_mprintf("kalvex_sqlite: %s", e.what());
  }
  return SQLITE_ERROR;
}
