// The databases that table access uses when its caller passes none: the main
// (data) database of the calling thread for the business tables, the system
// database for users, rights, system flags and basic settings.
#pragma once

namespace kalvex {

namespace db {
class Database;
}

db::Database& MainDatabaseOr(db::Database* db);
db::Database& SysDatabaseOr(db::Database* db);

}  // namespace kalvex
