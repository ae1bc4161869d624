// The databases that table access uses when its caller passes none: the main
// (data) database of the calling thread for the business tables, the system
// database for users, rights, system flags and basic settings.
#pragma once

namespace kalvex {

namespace db {
class Database;
}

// The database given, else the default; throws db::DbError when neither is set.
db::Database& MainDatabaseOr(db::Database* db);
db::Database& SysDatabaseOr(db::Database* db);

// The process-wide system database; the connection sets it.
void SetDefaultSysDatabase(db::Database* db);

}  // namespace kalvex
