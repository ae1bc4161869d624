// The transaction of a scope, on both engines: committed work stays, the
// rest is undone at the scope's end (an error leaving it included); inside
// the caller's transaction only the scope's own work is undone.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

class TransactionScope : public kalvex::testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    Data().ExecSQL("CREATE TABLE t (v INTEGER)");
  }
  void Add(int v) { Data().ExecSQL("INSERT INTO t (v) VALUES (" + std::to_string(v) + ")"); }
  std::int64_t Sum() {
    Query q(Data());
    q.SetSQL("SELECT COALESCE(SUM(v), 0) AS s FROM t");
    q.Open();
    return q.AsInt64("s");
  }
};

TEST_P(TransactionScope, KeepsWhatIsCommittedAndUndoesTheRest) {
  {
    Transaction tx(Data());
    EXPECT_FALSE(tx.Nested());
    Add(1);
    tx.Commit();
  }
  EXPECT_FALSE(Data().InTransaction());
  {
    Transaction tx(Data());
    Add(10);
  }
  EXPECT_FALSE(Data().InTransaction());
  try {
    Transaction tx(Data());
    Add(100);
    throw std::runtime_error("step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(Data().InTransaction());
  EXPECT_EQ(Sum(), 1);
}

TEST_P(TransactionScope, InsideTheCallersTransactionUndoesOnlyItsOwnWork) {
  Data().StartTransaction();
  Add(1);
  {
    Transaction inner(Data());
    EXPECT_TRUE(inner.Nested());
    Add(10);
    // A failing statement: on PostgreSQL the savepoint keeps the caller's
    // transaction usable.
    EXPECT_THROW(Data().ExecSQL("INSERT INTO missing_table (v) VALUES (1)"), DbError);
  }
  {
    Transaction inner(Data());
    Add(100);
    inner.Commit();
  }
  EXPECT_TRUE(Data().InTransaction());
  Data().Commit();
  EXPECT_EQ(Sum(), 101);
}

// An inner scope's statement fails inside the caller's transaction.
// SQLite rolls back the whole transaction when the database is full (a
// page limit far below the inner row here): the caller's later statements
// and its commit then fail instead of each committing on its own, nothing
// is stored, and the rollback ends the transaction without an error
// though the engine has none open. PostgreSQL's savepoint undoes only the
// inner scope (a unique violation): the caller's rows stay and commit.
// Both ways a caller ends its transaction: by hand, and by its own scope.
TEST_P(TransactionScope, AnInnerFailureKeepsOrLosesTheCallersTransactionAsTheEngineDid) {
  Data().ExecRaw(IsPg() ? "CREATE TABLE big (k INTEGER PRIMARY KEY, b BYTEA)"
                        : "CREATE TABLE big (k INTEGER PRIMARY KEY, b BLOB)");
  if (!IsPg()) Data().ExecRaw("PRAGMA max_page_count = 40");
  auto failInner = [this] {
    Transaction inner(Data());
    if (IsPg()) {
      Data().ExecRaw("INSERT INTO big (k) VALUES (1)");
      EXPECT_THROW(Data().ExecRaw("INSERT INTO big (k) VALUES (1)"), DbError);
    } else {
      EXPECT_THROW(Data().ExecRaw("INSERT INTO big (k, b) VALUES (1, zeroblob(1000000))"), DbError);
    }
  };

  for (const bool byScope : {false, true}) {
    SCOPED_TRACE(byScope ? "the caller's own scope" : "the caller's rollback by hand");
    Data().ExecRaw("DELETE FROM t");
    {
      std::optional<Transaction> outer;
      if (byScope) {
        outer.emplace(Data());
      } else {
        Data().StartTransaction();
      }
      Add(1);
      failInner();
      EXPECT_TRUE(Data().InTransaction());
      if (IsPg()) {
        Add(2);
        if (byScope) {
          outer->Commit();
        } else {
          Data().Commit();
        }
        EXPECT_EQ(Sum(), 3);
        continue;
      }
      EXPECT_THROW(Add(2), DbError);
      EXPECT_THROW(byScope ? outer->Commit() : Data().Commit(), DbError);
      EXPECT_TRUE(Data().InTransaction());
      if (!byScope) EXPECT_NO_THROW(Data().Rollback());
    }
    EXPECT_FALSE(Data().InTransaction());
    EXPECT_EQ(Sum(), 0);
    // The connection works on, in autocommit as before.
    Add(4);
    EXPECT_EQ(Sum(), 4);
  }
}

KALVEX_INSTANTIATE_DB_TEST(TransactionScope);

}  // namespace
}  // namespace kalvex::db
