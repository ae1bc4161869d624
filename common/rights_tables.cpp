/*
 * Describes three in-memory tables, two linking a UserID to a right's key and one holding users,
 * and hands out a table object for each. Every accessor builds its definition once for the process
 * and keeps its table object per thread. TableOn creates that object on first use and again when
 * the main database differs. Callers receive a reference, while ownership stays with the
 * accessor's thread_local pointer.
 */
#include "common/rights_tables.h"

#include <memory>
#include <string>

#include "common/database_defaults.h"
#include "platform/db/mem_table.h"

namespace kalvex {

namespace {

using db::MemField;
using db::MemIndex;
using db::MemTableDef;

MemTableDef RightDef(const char* name, const char* keyField, const char* keyIndex) {
  MemTableDef def;
  def.name = name;
  def.fields = {{"UserID", MemField::Type::Integer, 0}, {keyField, MemField::Type::Integer, 0}};
  def.indices = {{"idx_UserID", {"UserID"}, false, false}, {keyIndex, {keyField}, false, false}};
  def.currentIndex = keyIndex;
  return def;
}

MemTableDef UserDef() {
  MemTableDef def;
  def.name = "##tbl_user";
  def.fields = {{"RecNo", MemField::Type::Integer, 0},
                {"UserID", MemField::Type::Integer, 0},
                {"UserTag", MemField::Type::String, 3},
                {"UserName", MemField::Type::String, 20}};
  return def;
}

// One table object per definition, bound to the main database it was made
// for; a different main database (another connection) gets a new object.
db::MemTable& TableOn(std::unique_ptr<db::MemTable>& table, const MemTableDef& def) {
  db::Database& main = MainDatabaseOr(nullptr);
  // Databases are compared by address. On a change the new table is built before the old one is
  // destroyed, and references obtained earlier on this thread then dangle, so fetch the table
  // again after switching.
  if (!table || &table->GetDatabase() != &main) table = std::make_unique<db::MemTable>(main, def);
  return *table;
}

}  // namespace

db::MemTable& MitRightTable() {
  static const MemTableDef def = RightDef("##mitright", "MitID", "idx_MitID");
  thread_local std::unique_ptr<db::MemTable> table;
  return TableOn(table, def);
}

db::MemTable& RessRightTable() {
  static const MemTableDef def = RightDef("##ressright", "RessID", "idx_RessID");
  thread_local std::unique_ptr<db::MemTable> table;
  return TableOn(table, def);
}

db::MemTable& UserMemTable() {
  static const MemTableDef def = UserDef();
  thread_local std::unique_ptr<db::MemTable> table;
  return TableOn(table, def);
}

}  // namespace kalvex
