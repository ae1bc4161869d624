#include "model/settings/rights_tables.h"

#include <memory>

#include "common/data/database_defaults.h"
#include "common/data/datamodules.h"
#include "platform/db/mem_table.h"

namespace kalvex {

namespace {

// The data modules' table when the thread works on the process's main
// database; otherwise (a worker on its own session, a test) a table of the
// same definition on the thread's database, made again when that changes.
db::MemTable& TableOn(db::MemTable& moduleTable, std::unique_ptr<db::MemTable>& own,
                      db::MemTableDef (*def)()) {
  db::Database& main = MainDatabaseOr(nullptr);
  if (&main == &moduleTable.GetDatabase()) return moduleTable;
  if (!own || &own->GetDatabase() != &main) own = std::make_unique<db::MemTable>(main, def());
  return *own;
}

}  // namespace

db::MemTable& MitRightTable() {
  thread_local std::unique_ptr<db::MemTable> own;
  return TableOn(Get_dm_Select().tblMitRight_temp, own, memdefs::MitRight);
}

db::MemTable& RessRightTable() {
  thread_local std::unique_ptr<db::MemTable> own;
  return TableOn(Get_dm_Select().tblRessRight_temp, own, memdefs::RessRight);
}

db::MemTable& UserMemTable() {
  thread_local std::unique_ptr<db::MemTable> own;
  return TableOn(Get_dm_Common().tblMemUser, own, memdefs::MemUser);
}

}  // namespace kalvex
