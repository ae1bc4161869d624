/*
 * Builds the tables a settings test names and points the program's global database state at the
 * test databases. SetUp runs the base class first, then publishes Data and Sys and resets the
 * connection and rights flags; TearDown takes them back before the base class cleans up.
 * CreateTestTables, Exec and QueryInt take their database as an argument.
 */
#include "tests/common/settings/settings_test_db.h"

#include <stdexcept>

#include "common/benutzer.h"
#include "common/database_defaults.h"
#include "common/global_state.h"
#include "common/rights.h"
#include "common/system_flags.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"
#include "schema/ddl.h"
#include "schema/parts.h"

namespace kalvex::testing {

void CreateTestTables(db::Database& db, std::initializer_list<const char*> tables) {
  const bool pg = db.GetEngine() == db::Engine::PostgreSQL;
  const schema::SqlDialect d = pg ? schema::SqlDialect::PostgreSQL : schema::SqlDialect::SQLite;
  for (const std::string& s : schema::SupportObjectStatements(d)) db.ExecRaw(s);
  for (const char* name : tables) {
    schema::TableDef def;
    if (!schema::FindTableDef(name, def)) {
      throw std::runtime_error(std::string("no table description for ") + name);
    }
    db.ExecRaw(schema::CreateTableStatement(def, d));
    for (const std::string& s : schema::CreateIndexStatements(def, d)) db.ExecRaw(s);
    for (const std::string& s : schema::CreateRowTriggerStatements(def, d)) db.ExecRaw(s);
  }
}

void Exec(db::Database& db, const std::string& sql, std::initializer_list<Value> values) {
  db::Query q(db);
  q.Add(sql);
  int i = 1;
  // Placeholders count from 1: the first value binds to p1, the second to p2.
  for (const Value& v : values) q.ParamByName("p" + std::to_string(i++)) = v;
  q.ExecSQL();
}

std::int64_t QueryInt(db::Database& db, const std::string& sql) {
  db::Query q(db);
  q.Add(sql);
  q.Open();
  // A result without rows reads as 0, the same as a stored 0.
  return q.Eof() ? 0 : VarAsInt64(q.Field(0));
}

void SettingsDbTest::SetUp() {
  DbTest::SetUp();
  // A skip in the base SetUp only returns from that function, so it is checked before Data and Sys
  // are used.
  if (IsSkipped()) return;
  db::SetThreadMainDatabase(&Data());
  SetDefaultSysDatabase(&Sys());
  DBConnected = true;
  MitRightsLoaded = false;
  RessRightsLoaded = false;
  SystemFlags.Clear();
}

void SettingsDbTest::TearDown() {
  DBConnected = false;
  MitRightsLoaded = false;
  RessRightsLoaded = false;
  db::SetThreadMainDatabase(nullptr);
  SetDefaultSysDatabase(nullptr);
  DbTest::TearDown();
}

}  // namespace kalvex::testing
