/*
 * Hands out the rights and user-list memory tables, each call pairing a data-module table with its
 * memdefs entry and a slot of the calling thread.
 */
#include "model/settings/rights_tables.h"

#include <memory>

#include "common/data/database_defaults.h"
#include "common/data/datamodules.h"
#include "platform/db/mem_table.h"

namespace kalvex {

db::MemTable& MitRightTable() {
  // Each thread has its own slot, kept until the thread ends.
  thread_local std::unique_ptr<db::MemTable> own;
  return ThreadTableOn(Get_dm_Select().tblMitRight_temp, own, memdefs::MitRight);
}

db::MemTable& RessRightTable() {
  thread_local std::unique_ptr<db::MemTable> own;
  return ThreadTableOn(Get_dm_Select().tblRessRight_temp, own, memdefs::RessRight);
}

db::MemTable& UserMemTable() {
  thread_local std::unique_ptr<db::MemTable> own;
  return ThreadTableOn(Get_dm_Common().tblMemUser, own, memdefs::MemUser);
}

}  // namespace kalvex
