// The transaction of a scope, on both engines: committed work stays, the
// rest is undone at the scope's end (an error leaving it included); inside
// the caller's transaction only the scope's own work is undone.
#include <gtest/gtest.h>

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

KALVEX_INSTANTIATE_DB_TEST(TransactionScope);

}  // namespace
}  // namespace kalvex::db
