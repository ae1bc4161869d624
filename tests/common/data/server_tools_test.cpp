// The data modules and the server tools on both engines.
#include "common/data/server_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/base/base_ini.h"
#include "common/data/datamodules.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"
#include "platform/trace.h"
#include "tests/support/db_fixture.h"

namespace kalvex {
namespace {

// Runs each test body on a database engine chosen by the test parameter, with the global settings
// and the shared data modules pointed at the fixture's database. Both are process-wide state, so
// they are put back after each test.
class ServerTools : public kalvex::testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip or fatal failure in the base class only ends the base SetUp, so it has to be checked
    // before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    BaseIni = BaseIniSettings{};
    BaseIni.Embedded = !IsPg();
    Tdm_Common& dm = Get_dm_Common();
    dm.mainSession.SetParams(SessionParams());
    dm.mainDatabase.SetAliasName(Alias(kDataAlias));
    dm.mainDatabase.Open();
  }
  void TearDown() override {
    // The modules hold open connections, so they go before the base class does its own cleanup.
    // GoogleTest calls this even when SetUp returned early.
    DestroyDataModules();
    BaseIni = BaseIniSettings{};
    DbTest::TearDown();
  }
};

TEST_P(ServerTools, TriggersAliveAndNothingLeftBehind) {
  db::Database& main = Get_dm_Common().mainDatabase;
  EXPECT_TRUE(TestTriggersAlive());
  EXPECT_TRUE(TestTriggersAlive()) << "a second run finds no leftovers in its way";
  EXPECT_FALSE(main.TableExists("kx_trigtest"));
  db::Query q(main);
  // SQLite shows temporary objects only on the connection that made them, so the count must run on
  // the same database object as the trigger test. On PostgreSQL the helper function would be left
  // in pg_proc.
  q.SetSQL(IsPg() ? "SELECT COUNT(*) AS n FROM pg_proc WHERE proname = 'kx_checktriggersalive'"
                  : "SELECT COUNT(*) AS n FROM sqlite_temp_schema");
  q.Open();
  EXPECT_EQ(q.AsInt("n"), 0);
}

// With the connection closed, the version falls back to 0, while the time is still close to the
// local clock.
TEST_P(ServerTools, TriggerTestWithoutDatabaseIsFalse) {
  Get_dm_Common().mainDatabase.Close();
  EXPECT_FALSE(TestTriggersAlive());
  EXPECT_EQ(GetServerVersion(), 0u);
  EXPECT_NEAR(GetServerDateTime(), Now(), 5 * kOneSecond);
}

TEST_P(ServerTools, ServerVersionAndTime) {
  const std::uint32_t v = GetServerVersion();
  if (IsPg()) {
    EXPECT_GE(v, 150000u);
  } else {
    EXPECT_GE(v, 3000000u);
  }
  EXPECT_NEAR(GetServerDateTime(), Now(), 5 * kOneSecond);
}

TEST_P(ServerTools, SetTableActiveNeverRaises) {
  Tdm_PZE& pze = Get_dm_PZE();
  db::Table& zeiten = pze.tables["tblZeiten"];
  std::vector<std::string> lines;
  // Clears what earlier failures left in the throttle, so that the line expected below is not held
  // back.
  FailureByResultThrottle().Reset();
  const TraceSink previous = SetTraceSink([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_FALSE(SetTableActive(&zeiten, true)) << "missing table";
  // The sink writes to a local vector by reference, so it must be replaced before this test ends.
  SetTraceSink(previous);
  EXPECT_FALSE(zeiten.Active());
  // Not done, and the line says why.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("SetTableActive failed: ")) << lines[0];
  EXPECT_NE(lines[0].find("tbl_zeit_pze"), std::string::npos) << lines[0];
  Get_dm_Common().mainDatabase.ExecSQL("CREATE TABLE tbl_zeit_pze (RecNo INTEGER)");
  EXPECT_TRUE(SetTableActive(&zeiten, true));
  EXPECT_TRUE(zeiten.Active());
  EXPECT_TRUE(SetTableActive(&zeiten, false));
  EXPECT_FALSE(SetTableActive(static_cast<db::Table*>(nullptr), true));

  Tdm_Select& sel = Get_dm_Select();
  for (db::MemTable* t : sel.SelectionTables()) EXPECT_TRUE(SetTableActive(t, true)) << t->TableName();
  EXPECT_TRUE(sel.tblMitRight_temp.Append({Value(1), Value(10)}));
  EXPECT_TRUE(sel.tblMitRight_temp.Append({Value(1), Value(10)})) << "no unique index on the rights table";
}

// Needs no database. Embedded selects SQLite with a folder; Local selects a PostgreSQL socket
// directory, which ConnectStr replaces if set; otherwise ConnectStr is the host. The third
// argument switches from ServerPort to SecurePort and demands TLS.
TEST(DataModules, ParamsForEachMode) {
  BaseIniSettings ini;
  ini.Embedded = true;
  db::ConnectionParams p = ParamsForMode(ini, "/data/LocalData", false, "kalvex_regular");
  EXPECT_EQ(p.engine, db::Engine::SQLite);
  EXPECT_EQ(p.folder, "/data/LocalData");
  ini = {};
  ini.Local = true;
  p = ParamsForMode(ini, "", false, "kalvex_regular");
  EXPECT_EQ(p.engine, db::Engine::PostgreSQL);
  EXPECT_EQ(p.socketDir, "/var/run/postgresql");
  EXPECT_TRUE(p.host.empty());
  ini.ConnectStr = "/tmp/pgsock";
  EXPECT_EQ(ParamsForMode(ini, "", false, "u").socketDir, "/tmp/pgsock");
  ini = {};
  ini.ConnectStr = "db.example";
  ini.ServerPort = 5433;
  ini.SecurePort = 5434;
  p = ParamsForMode(ini, "", false, "kalvex_internal");
  EXPECT_EQ(p.host, "db.example");
  EXPECT_EQ(p.port, 5433);
  EXPECT_EQ(p.user, "kalvex_internal");
  p = ParamsForMode(ini, "", true, "kalvex_internal");
  EXPECT_EQ(p.port, 5434);
  EXPECT_EQ(p.sslMode, "require");
}

// Supplies the engine parameters, without which the TEST_P bodies above would not run.
KALVEX_INSTANTIATE_DB_TEST(ServerTools);

}  // namespace
}  // namespace kalvex
