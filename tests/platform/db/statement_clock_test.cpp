// The per-thread statement clock on both engines: it counts the time spent
// in statements, not the time between them nor in a bounded read's sink,
// once for nested entries, and each thread only its own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/bounded_read.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/db/statement_clock.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class StatementClockTest : public kalvex::testing::DbTest {
 protected:
  // A statement that keeps the engine busy for a few milliseconds.
  static void Busy(Database& db) {
    Query q(db);
    q.Add("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < :n)");
    q.Add("SELECT COUNT(*) AS k FROM c");
    q.SetParam("n", 100000);
    q.Open();
    EXPECT_EQ(q.AsInt("k"), 100000);
  }
};

TEST_P(StatementClockTest, CountsStatementsAndTheirTimeButNotTheGapsBetween) {
  Data().ExecSQL("CREATE TABLE t (RecNo INTEGER PRIMARY KEY, I INTEGER)");
  ResetThreadStatementClock();
  EXPECT_EQ(ThreadStatementClock().time.count(), 0);
  EXPECT_EQ(ThreadStatementClock().statements, 0);

  const auto start = steady_clock::now();
  Busy(Data());
  std::this_thread::sleep_for(milliseconds(50));
  // Guarded statements in a transaction: on PostgreSQL each runs inside a
  // savepoint, statements of the layer within a statement of the caller.
  Data().StartTransaction();
  Query ins(Data());
  ins.SetGuarded(true);
  ins.SetSQL("INSERT INTO t (RecNo, I) VALUES (:r, 1)");
  for (int r = 1; r <= 20; ++r) ins.SetParam("r", r).ExecSQL();
  Data().Commit();
  const auto wall = steady_clock::now() - start;

  const StatementClockReading spent = ThreadStatementClock();
  EXPECT_GT(spent.time.count(), 0);
  EXPECT_LE(spent.time, wall - milliseconds(50)) << "the sleep between statements counts not";
  EXPECT_GE(spent.statements, 1 + 20 + 2);  // the query, the inserts, begin and commit

  ResetThreadStatementClock();
  EXPECT_EQ(ThreadStatementClock().time.count(), 0);
  EXPECT_EQ(ThreadStatementClock().statements, 0);
}

// A bounded read's sink is the caller's work: the clock stops while it
// runs, and a statement it sends counts as its own.
TEST_P(StatementClockTest, ABoundedReadsSinkStaysOffTheClock) {
  Data().ExecSQL("CREATE TABLE t (RecNo INTEGER PRIMARY KEY, I INTEGER)");
  Data().ExecSQL("INSERT INTO t (RecNo, I) VALUES (1, 1), (2, 2), (3, 3)");
  int rows = 0;
  const RowSink sink = [&](const std::vector<std::string>&, std::vector<Value>&) {
    if (++rows == 2) {
      std::this_thread::sleep_for(milliseconds(50));
      Busy(Data());
    }
  };
  ResetThreadStatementClock();
  const auto start = steady_clock::now();
  {
    const BoundedReadScope bounded(sink);
    Query q(Data());
    q.SetSQL("SELECT RecNo, I FROM t ORDER BY RecNo");
    q.Open();
  }
  const auto wall = steady_clock::now() - start;
  const StatementClockReading spent = ThreadStatementClock();
  EXPECT_EQ(rows, 3);
  EXPECT_GT(spent.time.count(), 0);
  EXPECT_LE(spent.time, wall - milliseconds(50)) << "the sink's sleep counts not";
  EXPECT_GE(spent.statements, 2);  // the read and the sink's statement
}

TEST_P(StatementClockTest, EachThreadReadsOnlyItsOwnTime) {
  ResetThreadStatementClock();
  StatementClockReading other;
  std::thread worker([&] {
    // Another connection, as a worker thread of the server has.
    auto session = NewSession();
    Database db(*session, Alias("kalvex_data"));
    db.Open();
    ResetThreadStatementClock();
    Busy(db);
    other = ThreadStatementClock();
  });
  worker.join();
  EXPECT_GT(other.time.count(), 0);
  EXPECT_GE(other.statements, 1);
  EXPECT_EQ(ThreadStatementClock().time.count(), 0);
  EXPECT_EQ(ThreadStatementClock().statements, 0);

  Busy(Data());
  EXPECT_GT(ThreadStatementClock().time.count(), 0);
}

KALVEX_INSTANTIATE_DB_TEST(StatementClockTest);

}  // namespace
}  // namespace kalvex::db
