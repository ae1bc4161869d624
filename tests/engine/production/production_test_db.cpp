/*
 * Gives each test a data database built from the schema, set as the thread's main database between
 * SetUp and TearDown, plus helpers that fill it with orders and selections. SetUp names the table
 * builder before DbTest::SetUp runs and then sets the shared globals. TearDown closes the caches
 * and selection tables while the main database is still set. Orders hang below one root, which the
 * first Order call makes.
 */
#include "tests/engine/production/production_test_db.h"

#include "common/base/global_state.h"
#include "model/settings/settings_bde.h"
#include "engine/production/local_calc_cache.h"
#include "model/tree/selection.h"
#include "platform/db/database.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"
#include "schema/parts.h"
#include "tests/support/schema_tables.h"

namespace kalvex::testing {

namespace {

void CreateDataTables(TestDatabases& dbs) { CreatePartTables(dbs.data, schema::DatabaseId::Data); }

}  // namespace

void ProductionDbTest::SetUp() {
  StartWithTables(&CreateDataTables);
  DbTest::SetUp();
  if (IsSkipped()) return;
  db::SetThreadMainDatabase(&Data());
  DBConnected = true;
  GlobalSettings_BDE.Clear();
}

void ProductionDbTest::TearDown() {
  CloseLocalCalcCache();
  ReleaseSelectionTables();
  GlobalSettings_BDE.Clear();
  DBConnected = false;
  db::SetThreadMainDatabase(nullptr);
  DbTest::TearDown();
}

void ProductionDbTest::Exec(const std::string& sql) { Data().ExecSQL(sql); }

std::int32_t ProductionDbTest::Order(const std::string& nummer, Columns columns) {
  if (root_ == 0) {
    level_ = Insert("tbl_stamm_ebene", {{"Nummer", 1}, {"Bezeichnung", "Auftrag"}});
    // Set_LFT 1 and Set_RGT 2 describe a nested set without children; orders join it with OwnerID
    // alone.
    root_ = Insert("tbl_proj_level", {{"Nummer", "0"},
                                      {"Bezeichnung", "<Alle Projekte>"},
                                      {"EbeneID", 0},
                                      {"Set_LFT", 1},
                                      {"Set_RGT", 2}});
  }
  columns.emplace_back("Nummer", nummer);
  columns.emplace_back("Bezeichnung", "Auftrag " + nummer);
  columns.emplace_back("EbeneID", level_);
  columns.emplace_back("OwnerID", root_);
  return Insert("tbl_proj_level", columns);
}

void ProductionDbTest::Select(const std::string& table, std::initializer_list<std::int32_t> recNos) {
  // A name other than the first two selects the resource table.
  db::MemTable& sel = table == "##projsel" ? ProjSelTable() : table == "##mitsel" ? MitSelTable() : RessSelTable();
  sel.Open();
  // Numbering goes on after the rows present: with two rows there, the next RecNo gets 3.
  std::int32_t next = static_cast<std::int32_t>(sel.RecordCount()) + 1;
  for (const std::int32_t recNo : recNos) sel.Append({Value(recNo), Value(next++)});
}

}  // namespace kalvex::testing
