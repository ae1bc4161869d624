// The read scope on both engines: one snapshot for several statements on
// SQLite, nothing on PostgreSQL; writes to the main database refused inside
// it in Debug builds, memory tables writable.
#include <gtest/gtest.h>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/read_scope.h"
#include "platform/db/session.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

class ReadScopeTest : public kalvex::testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    Data().ExecSQL("CREATE TABLE zahl (RecNo INTEGER PRIMARY KEY, Wert INTEGER)");
    Data().ExecSQL("INSERT INTO zahl VALUES (1, 10)");
  }

  std::int64_t Count(Database& db) {
    Query q(db);
    q.SetSQL("SELECT count(*) AS n FROM zahl");
    q.Open();
    return q.AsInt64("n");
  }
};

TEST_P(ReadScopeTest, HoldsOneSnapshotOnSqliteAndNothingOnPostgres) {
  auto other = NewSession();
  Database& writer = other->OpenDatabase(Alias("kalvex_data"));
  {
    ReadScope reading(Data());
    EXPECT_EQ(Count(Data()), 1);
    writer.ExecSQL("INSERT INTO zahl VALUES (2, 20)");  // another connection writes meanwhile
    // SQLite: the scope's reads share the snapshot of its first read.
    // PostgreSQL: no transaction; each statement sees what is committed.
    EXPECT_EQ(Count(Data()), IsPg() ? 2 : 1);
    EXPECT_EQ(Data().InTransaction(), !IsPg());
  }
  EXPECT_FALSE(Data().InTransaction());
  EXPECT_EQ(Count(Data()), 2);
}

TEST_P(ReadScopeTest, WriteToTheMainDatabaseIsRefusedMemoryTablesAreNot) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is made in Debug builds only";
#endif
  MemTable sel(Data(), {"##sel", {{"RecNo", MemField::Type::Integer, 0}}, {}, ""});
  sel.Open();
  {
    ReadScope reading(Data());
    EXPECT_EQ(Count(Data()), 1);
    if (IsPg()) {
      Data().ExecSQL("INSERT INTO zahl VALUES (3, 30)");  // no read transaction there, nothing to upgrade
    } else {
      for (const char* write : {"INSERT INTO zahl VALUES (3, 30)", "UPDATE zahl SET Wert = 0",
                                "DELETE FROM zahl", "CREATE TABLE neu (a INTEGER)"}) {
        EXPECT_THROW(Data().ExecSQL(write), DbError) << write;
      }
    }
    // Memory and statement-local tables are written freely.
    EXPECT_TRUE(sel.Append({Value(1)}));
    Data().ExecSQL("INSERT INTO ##sel SELECT RecNo + 1 FROM zahl");
    Data().ExecSQL("SELECT Wert INTO ##kopie FROM zahl");
    Query local(Data());
    local.SetSQL("SELECT Wert INTO #t FROM zahl; SELECT Wert FROM #t");
    local.Open();
    EXPECT_EQ(local.AsInt("Wert"), 10);
  }
  // One row appended, one per row of zahl (two on PostgreSQL, which took the insert).
  EXPECT_EQ(sel.RecordCount(), IsPg() ? 3 : 2) << "the scope's end keeps the memory tables' rows";
  EXPECT_EQ(Count(Data()), IsPg() ? 2 : 1);
}

TEST_P(ReadScopeTest, NestsInsideTransactionsAndScopesAndSurvivesTheirEnd) {
  // Inside a transaction: nothing of its own, and its end leaves the transaction alone.
  Data().StartTransaction();
  { ReadScope reading(Data()); }
  EXPECT_TRUE(Data().InTransaction());
  Data().ExecSQL("INSERT INTO zahl VALUES (2, 20)");
  Data().Commit();

  {
    ReadScope outer(Data());
    { ReadScope inner(Data()); }
    EXPECT_EQ(Data().InTransaction(), !IsPg()) << "the inner scope leaves the outer one's transaction";
    if (!IsPg()) {
      EXPECT_THROW(Data().StartTransaction(), DbError);
    }
  }

  // Ended early by a rollback (a session given back) or by closing the database.
  {
    ReadScope reading(Data());
    EXPECT_EQ(Count(Data()), 2);
    Main().Reset();
    EXPECT_FALSE(Data().InTransaction());
    Data().ExecSQL("INSERT INTO zahl VALUES (3, 30)");  // no longer inside the scope
  }
  {
    ReadScope reading(Data());
    Data().Close();
    Data().Open();
  }
  EXPECT_FALSE(Data().InTransaction());
  EXPECT_EQ(Count(Data()), 3);
}

KALVEX_INSTANTIATE_DB_TEST(ReadScopeTest);

}  // namespace
}  // namespace kalvex::db
