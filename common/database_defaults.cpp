/*
 * Turns an optional database pointer into a usable reference: the caller's own wins, then the
 * default, and with neither a DbError is thrown, so callers test nothing for null. The system
 * default is borrowed, never freed here.
 */
#include "common/database_defaults.h"

#include "platform/db/db_error.h"
#include "platform/db/main_database.h"

namespace kalvex {

namespace {
db::Database* defaultSysDatabase = nullptr;
}

void SetDefaultSysDatabase(db::Database* db) { defaultSysDatabase = db; }

db::Database& MainDatabaseOr(db::Database* db) {
  if (db != nullptr) return *db;
  if (db::Database* main = db::MainDatabase()) return *main;
  throw db::DbError(db::ErrorKind::Other, "Keine Datenbank verbunden");
}

db::Database& SysDatabaseOr(db::Database* db) {
  if (db != nullptr) return *db;
  if (defaultSysDatabase != nullptr) return *defaultSysDatabase;
  throw db::DbError(db::ErrorKind::Other, "Keine Systemdatenbank verbunden");
}

}  // namespace kalvex
