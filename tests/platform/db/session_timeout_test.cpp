// The session time-out and a server that stops answering: a call that
// waits for another session's lock fails after the session time-out and
// leaves its connection usable; a frozen PostgreSQL server ends a call as
// a lost connection, also in the middle of a result's rows; a stopped
// backend ends it within its bound; a server that refuses the side channel
// but runs on lets the call complete; the statement time-out in force
// survives rollbacks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/pg_connection.h"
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

// Waits until the state holds; false when it did not within the time.
bool AwaitState(const std::function<bool()>& holds, double seconds = 30.0) {
  const Clock::time_point start = Clock::now();
  while (!holds()) {
    if (SecondsSince(start) > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Whether the thread (a task of this process) sits in poll(): libpq's wait
// for an answer and the polled connect both wait there, and nothing before
// them does.
bool ThreadWaitsInPoll(pid_t thread) {
  std::ifstream syscallFile("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  if (!(syscallFile >> number)) return false;
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

// One server process stopped (SIGSTOP) while alive, continued at its end.
class StoppedBackend {
 public:
  explicit StoppedBackend(int pid) : pid_(pid), stopped_(::kill(pid, SIGSTOP) == 0) {}
  ~StoppedBackend() {
    if (stopped_) ::kill(pid_, SIGCONT);
  }
  StoppedBackend(const StoppedBackend&) = delete;
  StoppedBackend& operator=(const StoppedBackend&) = delete;
  bool Stopped() const { return stopped_; }

 private:
  int pid_;
  bool stopped_;
};

std::int64_t FirstInt(Connection& conn, const std::string& sql, int timeoutMs = 0) {
  ResultSet rs;
  conn.Execute(sql, {}, rs, timeoutMs, false);
  return rs.rows.empty() || rs.rows.at(0).at(0).IsNull() ? -1 : rs.rows.at(0).at(0).AsInt64();
}

// Whether the backend pid shows the wait event (asked on conn).
bool BackendWaitsOn(Connection& conn, std::int64_t pid, const std::string& waitEvent) {
  return FirstInt(conn, "SELECT 1 FROM pg_catalog.pg_stat_activity WHERE pid = " + std::to_string(pid) +
                            " AND wait_event = '" + waitEvent + "'") == 1;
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
  // the server makes it, and the server stops once the first are sent:
  // the fourth row sleeps. Rows libpq already
  // holds are taken without a wait being marked; the wait for the next is
  // watched as any other.
  ConnectionParams admin = testing::PgClusterParams(*own.Cluster(), own.Cluster()->adminUser);
  admin.database = "postgres";
  std::unique_ptr<Connection> looker = OpenConnection(admin);
  const std::int64_t againPid = FirstInt(*again, "SELECT pg_backend_pid()");
  std::optional<testing::FrozenPgCluster> frozen;
  std::thread freezer([&] {
    if (AwaitState([&] { return BackendWaitsOn(*looker, againPid, "PgSleep"); })) frozen.emplace(own);
  });
  const Clock::time_point start = Clock::now();
  try {
    again->Execute("SELECT g, repeat('x', 9000) AS pad, CASE WHEN g > 3 THEN pg_sleep(30) END AS pause "
                   "FROM generate_series(1, 200) g",
                   {}, rs, 0, false);
    ADD_FAILURE() << "a server frozen in the middle of the rows answered them all";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::ConnectionLost) << e.what();
    EXPECT_NE(std::string(e.what()).find("antwortet nicht"), std::string::npos) << e.what();
  }
  freezer.join();
  ASSERT_TRUE(frozen.has_value());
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
  // than the limit and that time together, well below the ceiling of ten
  // limits.
  params.timeoutMs = 1000;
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
    std::atomic<pid_t> callerThread{0};
    std::thread caller([&] {
      callerThread = static_cast<pid_t>(::syscall(SYS_gettid));
      const Clock::time_point start = Clock::now();
      try {
        ResultSet mine;
        waiting->Execute("SELECT 1", {}, mine, 0, false);
      } catch (const DbError& e) {
        met = e;
      }
      waited = SecondsSince(start);
    });
    EXPECT_TRUE(AwaitState([&] { return callerThread != 0 && ThreadWaitsInPoll(callerThread); }));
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
    std::atomic<pid_t> connectorThread{0};
    std::thread connector([&] {
      connectorThread = static_cast<pid_t>(::syscall(SYS_gettid));
      const Clock::time_point begun = Clock::now();
      try {
        OpenConnection(params);
      } catch (const DbError&) {
      }
      connecting = SecondsSince(begun);
    });
    // Cut only once the connect waits: one begun after the cut is not
    // the cut's to end.
    EXPECT_TRUE(AwaitState([&] { return connectorThread != 0 && ThreadWaitsInPoll(connectorThread); }));
    CutServerWaits();
    connector.join();
    EXPECT_LT(connecting, 2.0);
  }
  std::unique_ptr<Connection> fresh = OpenConnection(params);
  fresh->Execute("SELECT 4", {}, rs, 0, false);
  EXPECT_EQ(rs.rows.at(0).at(0).AsInt64(), 4);
}

// One backend stopped (SIGSTOP) while its server runs on, as a backend
// stuck in I/O: the side channel finds it, which alone must not hold the
// wait. Stopped idle, it is not working for the statement sent: cut after
// the limit. Stopped in the middle of a statement without a time-out, it
// looks as busy as a working one: cut at the ceiling of ten limits. A
// statement with its own time-out is cut after that time-out and the
// lost-connection time-out, whatever the side channel says.
TEST_P(SessionTimeoutTest, AWaitOnAStoppedBackendIsCutWithinItsBound) {
  if (!IsPg()) GTEST_SKIP() << "a backend of its own is PostgreSQL's";
  struct Case {
    const char* name;
    bool midStatement;
    int statementTimeoutMs;
    double atLeast, atMost;  // seconds from the call's start
  };
  // Limit 500 ms (the ceiling 5 s), lost-connection time-out 3 s; the upper
  // bounds leave room for a busy machine.
  const Case cases[] = {
      {"idle, no statement time-out: cut after the limit", false, 0, 0.4, 6.0},
      {"idle, statement time-out 1 s: cut after it and the lost-connection time-out", false, 1000, 3.9, 8.0},
      {"mid-statement, no statement time-out: cut at the ceiling", true, 0, 4.9, 11.0},
      {"mid-statement, statement time-out 3 s: cut after it and the lost-connection time-out", true, 3000, 5.9,
       10.0},
  };
  ConnectionParams params = Data().GetSession().ParamsFor(Data().AliasName());
  params.timeoutMs = 500;
  params.lostConnectionMs = 3000;
  std::unique_ptr<Connection> looker = OpenConnection(params);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Connection> conn = OpenConnection(params);
    // The statement time-out is set before the stop, so the statement
    // itself sends no SET first.
    const std::int64_t pid = FirstInt(*conn, "SELECT pg_backend_pid()", c.statementTimeoutMs);
    std::optional<StoppedBackend> stopped;
    if (!c.midStatement) stopped.emplace(static_cast<int>(pid));
    std::optional<DbError> met;
    double waited = 0;
    std::atomic<bool> ended{false};
    std::thread caller([&] {
      const Clock::time_point start = Clock::now();
      try {
        ResultSet rs;
        conn->Execute(c.midStatement ? "SELECT 1 FROM pg_sleep(60)" : "SELECT 1", {}, rs, c.statementTimeoutMs, false);
      } catch (const DbError& e) {
        met = e;
      }
      waited = SecondsSince(start);
      ended = true;
    });
    if (c.midStatement && AwaitState([&] { return BackendWaitsOn(*looker, pid, "PgSleep"); })) {
      stopped.emplace(static_cast<int>(pid));
    }
    const bool wasStopped = stopped.has_value() && stopped->Stopped();
    // A wait that outlasts its bound ends when the backend goes on.
    AwaitState([&] { return ended.load(); }, c.atMost + 5.0);
    stopped.reset();
    caller.join();
    ASSERT_TRUE(wasStopped);
    ASSERT_TRUE(met.has_value()) << "the statement completed on a stopped backend";
    EXPECT_EQ(met->Kind(), ErrorKind::ConnectionLost) << met->what();
    EXPECT_NE(std::string(met->what()).find("antwortet nicht"), std::string::npos) << met->what();
    EXPECT_GE(waited, c.atLeast);
    EXPECT_LE(waited, c.atMost);
    // The message names the time waited, not a limit.
    std::smatch said;
    const std::string text = met->what();
    ASSERT_TRUE(std::regex_search(text, said, std::regex("keine Antwort in ([0-9]+) s"))) << text;
    EXPECT_NEAR(std::stod(said[1].str()), waited, 1.0) << text;
  }
}

// A server that refuses the side channel but runs on with its processes
// (no free slot for our role, a changed password) works on the statement:
// the wait goes on past its limit and the statement completes, on the
// connection that keeps working. A commit waiting for a synchronous standby
// that is missing completes once the standby setting is cleared, past the
// ceiling, and with the slots full. A cluster of its own: its settings
// change.
TEST_P(SessionTimeoutTest, ARefusalOfAServerThatRunsOnLetsTheStatementComplete) {
  if (!IsPg()) GTEST_SKIP() << "a server of its own is PostgreSQL's";
  testing::OwnPgCluster own;
  ASSERT_TRUE(own.Cluster().has_value()) << own.StartOutput();
  ConnectionParams admin = testing::PgClusterParams(*own.Cluster(), own.Cluster()->adminUser);
  admin.database = "postgres";
  {
    // Five slots for roles that are no superuser (three stay reserved).
    std::unique_ptr<Connection> conn = OpenConnection(admin);
    ResultSet rs;
    conn->Execute("ALTER SYSTEM SET max_connections = 8", {}, rs, 0, false);
  }
  ASSERT_TRUE(own.RestartServer());
  std::unique_ptr<Connection> superuser = OpenConnection(admin);
  ResultSet rs;

  ConnectionParams params = testing::PgClusterParams(*own.Cluster(), own.Cluster()->user);
  params.database = "postgres";
  params.timeoutMs = 700;  // the ceiling 7 s
  params.lostConnectionMs = 3000;

  // Opens connections of our role until the server refuses one.
  auto fillSlots = [&params] {
    std::vector<std::unique_ptr<Connection>> filled;
    for (int i = 0; i < 20; ++i) {
      try {
        filled.push_back(OpenConnection(params));
      } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("reserved"), std::string::npos) << e.what();
        return filled;
      }
    }
    ADD_FAILURE() << "the server took every connection";
    return filled;
  };
  // A commit waiting for a missing synchronous standby: its outcome is
  // unknown once cut, so the side channel's SyncRep lets it wait past the
  // ceiling. With the slots full the side channel cannot see it, and the
  // wait goes on as for any busy backend; before, the refusal cut it after
  // the limit while the booking it stood for was stored all the same.
  superuser->Execute("CREATE TABLE kx_booked (a INTEGER)", {}, rs, 0, false);
  superuser->Execute("GRANT INSERT ON kx_booked TO kalvex_regular", {}, rs, 0, false);
  for (const bool slotsFull : {false, true}) {
    SCOPED_TRACE(slotsFull ? "slots full" : "slots free");
    std::unique_ptr<Connection> conn = OpenConnection(params);
    conn->Execute("SET synchronous_commit = on", {}, rs, 0, false);
    superuser->Execute("ALTER SYSTEM SET synchronous_standby_names = 'kx_missing_standby'", {}, rs, 0, false);
    superuser->Execute("SELECT pg_reload_conf()", {}, rs, 0, false);
    ASSERT_TRUE(AwaitState([&] {
      return FirstInt(*conn, "SELECT COUNT(*) FROM pg_catalog.pg_settings WHERE name = 'synchronous_standby_names' "
                             "AND setting = 'kx_missing_standby'") == 1;
    }));
    const std::int64_t pid = FirstInt(*conn, "SELECT pg_backend_pid()");
    conn->Begin();
    conn->Execute("INSERT INTO kx_booked (a) VALUES (1)", {}, rs, 0, false);
    std::optional<DbError> met;
    std::atomic<bool> ended{false};
    const Clock::time_point start = Clock::now();
    std::thread committer([&] {
      try {
        conn->Commit();
      } catch (const DbError& e) {
        met = e;
      }
      ended = true;
    });
    EXPECT_TRUE(AwaitState([&] { return BackendWaitsOn(*superuser, pid, "SyncRep"); }));
    std::vector<std::unique_ptr<Connection>> kept;
    if (slotsFull) kept = fillSlots();
    // Past the ceiling (7 s), or past the point where the refusal cut the
    // wait before (the limit and one side channel), with the wait still on.
    const double past = slotsFull ? 2.5 : 8.0;
    AwaitState([&] { return ended || SecondsSince(start) > past; }, past + 1.0);
    EXPECT_FALSE(ended);
    superuser->Execute("ALTER SYSTEM RESET synchronous_standby_names", {}, rs, 0, false);
    superuser->Execute("SELECT pg_reload_conf()", {}, rs, 0, false);
    committer.join();
    EXPECT_FALSE(met.has_value()) << met->what();
  }
  EXPECT_EQ(FirstInt(*superuser, "SELECT COUNT(*) FROM kx_booked"), 2);
  struct Case {
    const char* name;
    std::function<std::vector<std::unique_ptr<Connection>>()> refuse;  // the refusal's cause, kept while alive
  };
  // The changed password comes last: the connections after it are refused.
  const Case cases[] = {
      {"no free slot (53300)", fillSlots},
      {"the password changed (28P01)",
       [&] {
         superuser->Execute("ALTER ROLE kalvex_regular PASSWORD 'kx_changed_meanwhile'", {}, rs, 0, false);
         return std::vector<std::unique_ptr<Connection>>();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Connection> conn = OpenConnection(params);
    std::vector<std::unique_ptr<Connection>> kept = c.refuse();
    const Clock::time_point start = Clock::now();
    ResultSet mine;
    EXPECT_NO_THROW(conn->Execute("SELECT 7 FROM pg_sleep(3)", {}, mine, 0, false));
    EXPECT_GE(SecondsSince(start), 3.0);
    ASSERT_EQ(mine.rows.size(), 1u);
    EXPECT_EQ(FirstInt(*conn, "SELECT 8"), 8);
  }
}

// A refused connect's SQLSTATE, as libpq gives it with PQERRORS_SQLSTATE,
// in any language of the server's messages, and the verdict of each code.
TEST(SideChannelRefusal, TheCodeNotTheTextTellsARunningServerFromARestartedOne) {
  struct Case {
    const char* message;
    const char* sqlState;
    bool serverUp;
  };
  const Case cases[] = {
      {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  53300\n", "53300", true},
      {"Verbindung zum Server auf \"127.0.0.1\", Port 5432 fehlgeschlagen: SCHWERWIEGEND:  53300\n", "53300", true},
      {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28P01\n", "28P01", true},
      {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28000\n", "28000", true},
      {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  57P03\n", "57P03", false},
      // sslmode "prefer" tries twice: the last answer counts.
      {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  57P03\n"
       "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  53300\n",
       "53300", true},
      // libpq's own: no answer, no server.
      {"connection to server at \"127.0.0.1\", port 5432 failed: Connection refused\n"
       "\tIs the server running on that host and accepting TCP/IP connections?\n",
       "", false},
      {"connection to server at \"127.0.0.1\", port 5432 failed: timeout expired\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string state = pg::SqlStateOfRefusal(c.message);
    EXPECT_EQ(state, c.sqlState);
    EXPECT_EQ(pg::RefusalShowsServerUp(state), c.serverUp);
  }
}

KALVEX_INSTANTIATE_DB_TEST(SessionTimeoutTest);

}  // namespace
}  // namespace kalvex::db
