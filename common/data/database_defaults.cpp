/*
 * Settles which database is used: the caller's pointer wins, then a replacement set for the thread
 * or process, then the data module's own, whose getter may first have to build the module.
 */
#include "common/data/database_defaults.h"

#include "common/data/datamodules.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"

namespace kalvex {

namespace {
// Not owned: the database must outlive its use here or be replaced first.
db::Database* defaultSysDatabase = nullptr;
}

void SetDefaultSysDatabase(db::Database* db) { defaultSysDatabase = db; }

db::Database& MainDatabaseOr(db::Database* db) {
  if (db != nullptr) return *db;
  if (db::Database* main = db::MainDatabase()) return *main;
  return Get_dm_Common().mainDatabase;
}

db::Database& SysDatabaseOr(db::Database* db) {
  if (db != nullptr) return *db;
  if (defaultSysDatabase != nullptr) return *defaultSysDatabase;
  return Get_dm_Sys().sysDatabase;
}

db::MemTable& ThreadTableOn(db::MemTable& moduleTable, std::unique_ptr<db::MemTable>& own,
                            db::MemTableDef (*def)()) {
  db::Database& main = MainDatabaseOr(nullptr);
  if (moduleTable.IsOn(main)) return moduleTable;
  return db::MemTableFor(own, main, def);
}

}  // namespace kalvex
