// The session time-out and a server that stops answering: a call that
// waits for another session's lock fails after the session time-out and
// leaves its connection usable; a frozen PostgreSQL server ends a call as
// a lost connection, also in the middle of a result's rows; the statement
// time-out in force survives rollbacks.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/server_connections.h"
#include "platform/db/session.h"
#include "tests/support/db_fixture.h"
#include "tests/support/own_pg_cluster.h"

namespace kalvex::db {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class SessionTimeoutTest : public testing::DbTest {
 protected:
  // A session of its own on the test's databases with a short time-out.
  std::unique_ptr<Session> ShortSession(int timeoutMs) const {
    ConnectionParams params = SessionParams();
    params.timeoutMs = timeoutMs;
    return std::make_unique<Session>(params);
  }
};

// Another session holds the table (PostgreSQL: a table lock; SQLite: the
// file's write lock): the write waits no longer than the session time-out,
// fails with a time-out, and the same connection works on afterwards.
TEST_P(SessionTimeoutTest, ALockHeldByAnotherSessionFailsTheCallAfterTheSessionTimeout) {
  Data().ExecRaw("CREATE TABLE kx_locked (a INTEGER)");
  Data().StartTransaction();
  if (IsPg()) {
    Data().ExecRaw("LOCK TABLE kx_locked IN ACCESS EXCLUSIVE MODE");
  } else {
    Data().ExecRaw("INSERT INTO kx_locked (a) VALUES (1)");
  }

  std::unique_ptr<Session> waiting = ShortSession(1000);
  Database db(*waiting, Alias("kalvex_data"));
  db.Open();
  const Clock::time_point start = Clock::now();
  try {
    db.ExecRaw("INSERT INTO kx_locked (a) VALUES (2)");
    ADD_FAILURE() << "the write did not wait for the lock";
  } catch (const DbError& e) {
    EXPECT_NE(e.Kind(), ErrorKind::ConnectionLost) << e.what();
    if (IsPg()) {
      EXPECT_NE(std::string(e.what()).find("Zeitüberschreitung beim Warten auf eine Sperre"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_LT(SecondsSince(start), 20.0);
  Data().Rollback();

  db.ExecRaw("INSERT INTO kx_locked (a) VALUES (3)");
  Query q(db);
  q.Add("SELECT COUNT(*) AS n FROM kx_locked");
  q.Open();
  EXPECT_EQ(q.AsInt64("n"), 1);
}

// A time-out set inside a transaction is undone by its rollback: the next
// statement that asks for none must not run under the one of before the
// transaction, nor the other way round (a pooled session is rolled back
// and lent on with its time-out).
TEST_P(SessionTimeoutTest, TheStatementTimeoutInForceSurvivesARollback) {
  Query shortOne(Data());
  shortOne.SetTimeout(1000);
  shortOne.Add("SELECT 1 AS one");
  shortOne.Open();

  Data().StartTransaction();
  Query without(Data());
  without.Add("SELECT 2 AS two");
  without.Open();
  Data().Rollback();

  // Runs longer than the time-out of the first query; the server still
  // has that one after the rollback, this one asks for none.
  Query slow(Data());
  slow.Add(IsPg() ? "SELECT 3 AS three FROM pg_sleep(1.5)" : "SELECT 3 AS three");
  ASSERT_NO_THROW(slow.Open());
  EXPECT_EQ(slow.AsInt64("three"), 3);

  // A rollback to a savepoint the caller sends undoes the time-out set
  // after the savepoint: the next statement with that time-out sets it
  // again instead of running without one.
  Data().StartTransaction();
  Data().ExecRaw("SAVEPOINT kx_before");
  shortOne.Close();
  shortOne.Open();
  Data().ExecRaw("ROLLBACK TO SAVEPOINT kx_before");
  Query again(Data());
  again.SetTimeout(1000);
  if (IsPg()) {
    again.Add("SELECT 4 AS four FROM pg_sleep(1.5)");
    EXPECT_THROW(again.Open(), DbError);
  }
  Data().Rollback();

  // No change of time-out: the one remembered is taken as it is (Debug
  // builds compare it with the server's).
  Query same(Data());
  same.Add("SELECT 5 AS five");
  same.Open();
  same.Close();
  same.Open();
  EXPECT_EQ(same.AsInt64("five"), 5);
}

// The server's processes stop (SIGSTOP): the kernel still acknowledges,
// so only the wait's own deadline notices. The call ends as a lost
// connection after the session time-out plus the lost-connection
// time-out (both short here), and a new connection works once the server
// runs again. A cluster of its own: the frozen one would stall the other
// test programs.
TEST_P(SessionTimeoutTest, AFrozenServerEndsTheCallAsALostConnection) {
  if (!IsPg()) GTEST_SKIP() << "a server of its own is PostgreSQL's";
  const testing::OwnPgCluster own;
  ASSERT_TRUE(own.Cluster().has_value()) << own.StartOutput();
  ConnectionParams params = testing::PgClusterParams(*own.Cluster(), own.Cluster()->user);
  params.database = "postgres";
  params.timeoutMs = 1000;
  params.lostConnectionMs = 2000;
  {
    std::unique_ptr<Connection> conn = OpenConnection(params);
    ResultSet rs;
    conn->Execute("SELECT 1", {}, rs, 0, false);
    const testing::FrozenPgCluster frozen(own);
    ASSERT_TRUE(frozen.Frozen());
    const Clock::time_point start = Clock::now();
    try {
      conn->Execute("SELECT 2", {}, rs, 0, false);
      ADD_FAILURE() << "a frozen server answered";
    } catch (const DbError& e) {
      EXPECT_EQ(e.Kind(), ErrorKind::ConnectionLost) << e.what();
      EXPECT_NE(std::string(e.what()).find("antwortet nicht"), std::string::npos) << e.what();
    }
    EXPECT_LT(SecondsSince(start), 20.0);
    // The connection stays lost; it does not wait again.
    EXPECT_THROW(conn->Execute("SELECT 3", {}, rs, 0, false), DbError);
  }
  std::unique_ptr<Connection> again = OpenConnection(params);
  ResultSet rs;
  again->Execute("SELECT 4", {}, rs, 0, false);
  EXPECT_EQ(rs.rows.at(0).at(0).AsInt64(), 4);

  // The same in the middle of a result: rows of 9 000 bytes, each sent as
  // the server makes it (one every 50 ms), and the server stops after the
  // first have arrived. Rows libpq already holds are taken without a wait
  // being marked; the wait for the next is watched as any other.
  std::optional<testing::FrozenPgCluster> frozen;
  std::thread freezer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    frozen.emplace(own);
  });
  const Clock::time_point start = Clock::now();
  try {
    again->Execute("SELECT g, repeat('x', 9000) AS pad, pg_sleep(0.05) AS pause FROM generate_series(1, 200) g", {},
                   rs, 0, false);
    ADD_FAILURE() << "a server frozen in the middle of the rows answered them all";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::ConnectionLost) << e.what();
    EXPECT_NE(std::string(e.what()).find("antwortet nicht"), std::string::npos) << e.what();
  }
  freezer.join();
  EXPECT_TRUE(frozen->Frozen());
  EXPECT_GT(SecondsSince(start), 3.0);  // not before the wait's deadline (1 s + 2 s)
  EXPECT_LT(SecondsSince(start), 20.0);
  EXPECT_TRUE(rs.rows.empty());
}

// A server that works on a statement longer than the wait's limit is asked
// on the side channel, answers, and is waited for: the statement completes
// and the connection works on. (Before, the deadline cut a busy server as
// a dead one.)
TEST_P(SessionTimeoutTest, AStatementLongerThanTheLimitOnAWorkingServerCompletes) {
  if (!IsPg()) GTEST_SKIP() << "the side channel is PostgreSQL's";
  ConnectionParams params = Data().GetSession().ParamsFor(Data().AliasName());
  // The side channel's log-in (TLS, a password) takes its time in a
  // sanitised build on a busy machine: 3 s for it, and a statement longer
  // than the limit and that time together.
  params.timeoutMs = 500;
  params.lostConnectionMs = 3000;
  std::unique_ptr<Connection> conn = OpenConnection(params);
  ResultSet rs;
  const Clock::time_point start = Clock::now();
  conn->Execute("SELECT 7 FROM pg_sleep(4.5)", {}, rs, 0, false);
  EXPECT_GE(SecondsSince(start), 4.5);
  EXPECT_EQ(rs.rows.at(0).at(0).AsInt64(), 7);
  conn->Execute("SELECT 8", {}, rs, 0, false);
  EXPECT_EQ(rs.rows.at(0).at(0).AsInt64(), 8);
}

// After a loss met on one connection, the others to the same server are
// given up: a call that waits on the frozen server ends at once instead of
// at its own deadline, a later call on such a connection fails without a
// wait, and a connection opened afterwards works. Connections to another
// server are not touched. A connect under way to the frozen server ends at
// its deadline, and at once when the waits are cut (the program's stop).
TEST_P(SessionTimeoutTest, GivenUpConnectionsAndConnectsUnderWayEndAtOnce) {
  if (!IsPg()) GTEST_SKIP() << "a server of its own is PostgreSQL's";
  const testing::OwnPgCluster own;
  ASSERT_TRUE(own.Cluster().has_value()) << own.StartOutput();
  ConnectionParams params = testing::PgClusterParams(*own.Cluster(), own.Cluster()->user);
  params.database = "postgres";
  params.timeoutMs = 5000;
  params.lostConnectionMs = 5000;
  std::unique_ptr<Connection> waiting = OpenConnection(params);
  std::unique_ptr<Connection> idle = OpenConnection(params);
  ResultSet rs;
  {
    const testing::FrozenPgCluster frozen(own);
    ASSERT_TRUE(frozen.Frozen());
    std::optional<DbError> met;
    double waited = 0;
    std::thread caller([&] {
      const Clock::time_point start = Clock::now();
      try {
        ResultSet mine;
        waiting->Execute("SELECT 1", {}, mine, 0, false);
      } catch (const DbError& e) {
        met = e;
      }
      waited = SecondsSince(start);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GiveUpServerConnections(params);
    caller.join();
    ASSERT_TRUE(met.has_value());
    EXPECT_EQ(met->Kind(), ErrorKind::ConnectionLost) << met->what();
    EXPECT_EQ(met->SqlState(), kGivenUpSqlState) << met->what();
    EXPECT_LT(waited, 2.0);
    const Clock::time_point start = Clock::now();
    EXPECT_THROW(idle->Execute("SELECT 2", {}, rs, 0, false), DbError);
    EXPECT_LT(SecondsSince(start), 1.0);
    // The test's own databases lie on another server.
    Data().ExecRaw("SELECT 3");

    // A connect to the frozen server: its deadline, then the stop's cut.
    ConnectionParams quick = params;
    quick.timeoutMs = 1000;
    const Clock::time_point connectStart = Clock::now();
    EXPECT_THROW(OpenConnection(quick), DbError);
    EXPECT_LT(SecondsSince(connectStart), 3.0);
    double connecting = 0;
    std::thread connector([&] {
      const Clock::time_point begun = Clock::now();
      try {
        OpenConnection(params);
      } catch (const DbError&) {
      }
      connecting = SecondsSince(begun);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CutServerWaits();
    connector.join();
    EXPECT_LT(connecting, 2.0);
  }
  std::unique_ptr<Connection> fresh = OpenConnection(params);
  fresh->Execute("SELECT 4", {}, rs, 0, false);
  EXPECT_EQ(rs.rows.at(0).at(0).AsInt64(), 4);
}

KALVEX_INSTANTIATE_DB_TEST(SessionTimeoutTest);

}  // namespace
}  // namespace kalvex::db
