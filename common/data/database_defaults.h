// The databases that table access uses when its caller passes none: the main
// (data) database of the calling thread for the business tables, the system
// database for users, rights, system flags and basic settings.
#pragma once

#include <memory>

namespace kalvex {

namespace db {
class Database;
class MemTable;
struct MemTableDef;
}  // namespace db

// The database given, else the default: the thread's main database (the data
// modules' mainDatabase unless the thread set its own), and the data modules'
// sysDatabase unless another one was set below.
db::Database& MainDatabaseOr(db::Database* db);
db::Database& SysDatabaseOr(db::Database* db);

// Replaces the default system database (nullptr: the data modules' again),
// for a process that keeps its system database elsewhere, and for tests.
void SetDefaultSysDatabase(db::Database* db);

// A memory table of the data modules as the calling thread sees it: the
// module's own table when the thread works on the database it is on, else
// one of the same definition on the thread's main database, kept per thread
// in own and made again when that database is another one.
db::MemTable& ThreadTableOn(db::MemTable& moduleTable, std::unique_ptr<db::MemTable>& own,
                            db::MemTableDef (*def)());

}  // namespace kalvex
