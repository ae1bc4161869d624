// The database a table access of the business data model runs on: the one
// its caller passed, else the calling thread's main database.
#pragma once

namespace kalvex {

namespace db {
class Database;
}

// Throws db::DbError when no main database is set.
db::Database& ModelDatabase(db::Database* db);

}  // namespace kalvex
