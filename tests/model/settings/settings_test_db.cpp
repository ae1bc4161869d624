/*
 * Gives the settings tests two SQL shortcuts and manages the global state they share: the default
 * databases, the connection flag, the loaded marks of the rights and the system flags. SetUp
 * establishes that state on top of the base fixture, and TearDown withdraws the databases and the
 * marks before the base fixture is torn down.
 */
#include "tests/model/settings/settings_test_db.h"

#include "model/settings/benutzer.h"
#include "common/data/database_defaults.h"
#include "common/base/global_state.h"
#include "model/settings/rights.h"
#include "model/settings/system_flags.h"
#include "platform/db/main_database.h"
#include "platform/db/query.h"

namespace kalvex::testing {

void Exec(db::Database& db, const std::string& sql, std::initializer_list<Value> values) {
  db::Query q(db);
  q.Add(sql);
  int i = 1;
  // Numbering starts at 1, so two values fill p1 and p2.
  for (const Value& v : values) q.ParamByName("p" + std::to_string(i++)) = v;
  q.ExecSQL();
}

std::int64_t QueryInt(db::Database& db, const std::string& sql) {
  db::Query q(db);
  q.Add(sql);
  q.Open();
  // An empty result gives 0 and cannot be told from a stored 0.
  return q.Eof() ? 0 : VarAsInt64(q.Field(0));
}

void SettingsDbTest::SetUp() {
  DbTest::SetUp();
  // A skip in the base fixture does not leave this function by itself; without the return the
  // databases would still be touched.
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
