// A fixture's start tables: made once per test program and engine, and
// every test starts on a copy of its own, so nothing one test writes is
// seen by the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "tests/support/db_fixture.h"

namespace kalvex::testing {
namespace {

int startTablesMade[2] = {0, 0};  // by engine: SQLite, PostgreSQL

void MakeStartRows(TestDatabases& dbs) {
  ++startTablesMade[dbs.data.GetEngine() == db::Engine::PostgreSQL ? 1 : 0];
  dbs.data.ExecSQL("CREATE TABLE start_rows (RecNo INTEGER PRIMARY KEY, Name VARCHAR(20))");
  dbs.data.ExecSQL("INSERT INTO start_rows (RecNo, Name) VALUES (1, 'made once')");
  dbs.sys.ExecSQL("CREATE TABLE start_flags (Flag INTEGER)");
  dbs.addon.ExecSQL("CREATE TABLE start_notes (Note VARCHAR(20))");
}

class StartTablesTest : public DbTest {
 protected:
  void SetUp() override {
    StartWithTables(&MakeStartRows);
    DbTest::SetUp();
  }

  std::vector<std::string> Names() {
    db::Query q(Data());
    q.SetSQL("SELECT Name FROM start_rows ORDER BY RecNo");
    q.Open();
    std::vector<std::string> names;
    for (; !q.Eof(); q.Next()) names.push_back(q.AsString("Name"));
    return names;
  }

  int MadeOnThisEngine() const { return startTablesMade[IsPg() ? 1 : 0]; }
};

// Either test may run first (or alone): each finds the rows as made and
// writes into its own copy.
TEST_P(StartTablesTest, AWriteStaysInItsOwnTest) {
  EXPECT_EQ(Names(), std::vector<std::string>{"made once"});
  Data().ExecSQL("INSERT INTO start_rows (RecNo, Name) VALUES (2, 'first test')");
  Sys().ExecSQL("INSERT INTO start_flags (Flag) VALUES (1)");
  EXPECT_EQ(Names(), (std::vector<std::string>{"made once", "first test"}));
  EXPECT_EQ(MadeOnThisEngine(), 1);
}

TEST_P(StartTablesTest, TheNextTestStartsFromTheTablesAsMade) {
  EXPECT_EQ(Names(), std::vector<std::string>{"made once"});
  db::Query flags(Sys());
  flags.SetSQL("SELECT COUNT(*) AS n FROM start_flags");
  flags.Open();
  EXPECT_EQ(flags.AsInt("n"), 0);
  Addon().ExecSQL("INSERT INTO start_notes (Note) VALUES ('x')");
  EXPECT_EQ(MadeOnThisEngine(), 1);
}

KALVEX_INSTANTIATE_DB_TEST(StartTablesTest);

}  // namespace
}  // namespace kalvex::testing
