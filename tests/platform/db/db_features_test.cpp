// Memory tables, errors from real failures, the pool, time-outs and the
// dialect rules, on both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/main_database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/debug_check.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

// Drives memory tables, the session pool, guarded statements and the dialect's SQL against live
// databases, with many failures provoked on purpose. Most memory tables here share this
// definition: integers RecNo and iSortOrder, each under a unique index, walked by iSortOrder
// unless another index is set. Append() takes its values in column order and answers false for a
// duplicate, while other failures arrive as DbError. A "##" table belongs to the session that made
// it, so tests about isolation open a second session on the same database.
MemTableDef MitSelDef() {
  return {"##mitsel",
          {{"RecNo", MemField::Type::Integer, 0}, {"iSortOrder", MemField::Type::Integer, 0}},
          {{"Sequential Access Index", {}, true, true},
           {"idx_RecNo", {"RecNo"}, true, false},
           {"idx_SortOrder", {"iSortOrder"}, true, false}},
          "idx_SortOrder"};
}

class DbFeatures : public kalvex::testing::DbTest {};

TEST_P(DbFeatures, MemTableRefusesDuplicatesAndIteratesInIndexOrder) {
  MemTable sel(Data(), MitSelDef());
  sel.Open();
  EXPECT_TRUE(sel.Append({Value(7), Value(2)}));
  EXPECT_TRUE(sel.Append({Value(5), Value(1)}));
  EXPECT_FALSE(sel.Append({Value(7), Value(3)})) << "RecNo 7 twice";
  EXPECT_FALSE(sel.Append({Value(9), Value(1)})) << "sort order 1 twice";
  // A refused row leaves nothing behind, whichever of the two unique indexes refused it.
  EXPECT_EQ(sel.RecordCount(), 2);
  std::vector<int> order;
  // The walk follows iSortOrder: RecNo 5 has 1 and RecNo 7 has 2, so 5 comes first although it was
  // appended second.
  for (sel.First(); !sel.Eof(); sel.Next()) order.push_back(VarAsInt(sel.FieldByName("recno")));
  EXPECT_EQ(order, (std::vector<int>{5, 7}));
  sel.SetIndex("");
  order.clear();
  for (sel.First(); !sel.Eof(); sel.Next()) order.push_back(VarAsInt(sel.FieldByName("RecNo")));
  EXPECT_EQ(order, (std::vector<int>{7, 5})) << "insertion order";

  // Statements reach it by its "##" name.
  Data().ExecSQL("CREATE TABLE tbl_mit (RecNo INTEGER PRIMARY KEY, Nachname VARCHAR(30))");
  Data().ExecSQL("INSERT INTO tbl_mit VALUES (5, 'Fünf'); INSERT INTO tbl_mit VALUES (6, 'Sechs')");
  Query q(Data());
  // The memory table holds 7 and 5, tbl_mit holds 5 and 6, so the join leaves only 5.
  q.SetSQL("SELECT m.Nachname FROM ##mitsel ms JOIN tbl_mit m ON (m.RecNo = ms.RecNo)");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1u);
  EXPECT_EQ(q.AsString("Nachname"), "Fünf");

  // Empty() removes the rows and keeps the table; Close() drops the table itself.
  sel.Empty();
  EXPECT_EQ(sel.RecordCount(), 0);
  sel.Close();
  EXPECT_FALSE(Data().TableExists("##mitsel"));
}

// An index marked as a walk order only orders First() as any index does,
// but is not made on the database (making it afterwards finds no other).
TEST_P(DbFeatures, MemTableOrderOnlyIndexOrdersTheWalkWithoutBeingBuilt) {
  MemTableDef def{"##walk",
                  {{"RecNo", MemField::Type::Integer, 0}, {"Key", MemField::Type::Integer, 0}},
                  {{"idx_Key", {"Key"}, false, false, true}},
                  "idx_Key"};
  MemTable walk(Data(), def);
  // Append() opens the table itself when Open() was not called. The keys are 10 - 3 = 7, 10 - 1 =
  // 9 and 10 - 2 = 8, so a walk by Key gives 3, 2, 1, which differs from the order of insertion.
  for (int i : {3, 1, 2}) ASSERT_TRUE(walk.Append({Value(i), Value(10 - i)}));
  std::vector<int> order;
  for (walk.First(); !walk.Eof(); walk.Next()) order.push_back(VarAsInt(walk.FieldByName("RecNo")));
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  // CREATE INDEX fails when the name is taken, so its success shows that the table did not build
  // idx_Key.
  EXPECT_NO_THROW(Data().ExecRaw("CREATE INDEX " + walk.SqlName() + "_idx_key ON " + walk.SqlName() + " (Key)"));
  walk.Close();
}

// Emptied and filled again, as a page does on every refresh: the table
// iterates in the new insertion order, takes keys it held before, and a
// statement kept across the emptying answers from the new rows.
TEST_P(DbFeatures, MemTableEmptiedAndRefilledKeepsInsertionOrder) {
  MemTable sel(Data(), MitSelDef());
  sel.Open();
  sel.SetIndex("");
  Query count(Data());
  count.SetSQL("SELECT COUNT(*) AS n, MIN(RecNo) AS lo FROM ##mitsel");
  for (int round = 0; round < 12; ++round) {
    sel.Empty();
    std::vector<int> appended;
    const int rows = 40 + round * 7;
    for (int i = 0; i < rows; ++i) {
      // 37 shares no factor with 1000, so the at most 117 rows of a round get different numbers.
      // Round 0 starts with 1, 38, 75 and wraps at i = 28: 1036 % 1000 + 1 = 37.
      const int recNo = (i * 37 + round * 11) % 1000 + 1;  // scattered, repeating keys of earlier rounds
      if (sel.Append({Value(recNo), Value(i)})) appended.push_back(recNo);
    }
    std::vector<int> read;
    for (sel.First(); !sel.Eof(); sel.Next()) read.push_back(VarAsInt(sel.FieldByName("RecNo")));
    EXPECT_EQ(read, appended) << "round " << round;
    // The text was set once before the loop, so each round runs the kept statement again.
    count.Open();
    EXPECT_EQ(count.AsInt("n"), static_cast<int>(appended.size())) << "round " << round;
    EXPECT_EQ(count.AsInt("lo"), *std::min_element(appended.begin(), appended.end())) << "round " << round;
  }
}

// Several tables closed together: every one still held is gone; one whose
// table the connection lost in a reset is not dropped again, so another
// table of its name made since stays with its rows; and a statement kept on
// a dropped table runs again on the table made anew with other columns. A
// table of another database is refused in Debug builds before anything is
// dropped.
TEST_P(DbFeatures, MemTablesClosedTogether) {
  const MemTableDef wide{"##wide", {{"A", MemField::Type::Integer, 0}, {"B", MemField::Type::Integer, 0}}, {}, ""};
  const MemTableDef lost{"##lost", {{"A", MemField::Type::Integer, 0}}, {}, ""};
  // w and never share the name ##wide, but never is not opened: it holds no table, and CloseAll()
  // has to pass over it.
  MemTable sel(Data(), MitSelDef()), w(Data(), wide), gone(Data(), lost), never(Data(), wide);
  gone.Open();
  // This comes before sel and w are opened, as it would take their tables too. The object gone is
  // not told that its table went.
  Data().DropTemporaryTables();  // as a session given back: gone's table goes
  MemTable successor(Data(), lost);
  // successor now owns a new ##lost with one row, while gone still carries the same name. Dropping
  // by name alone would destroy it.
  ASSERT_TRUE(successor.Append({Value(5)}));
  sel.Open();
  ASSERT_TRUE(w.Append({Value(1), Value(2)}));
  Query q(Data());
  q.SetSQL("SELECT * FROM ##wide");
  q.Open();
  EXPECT_EQ(q.FieldCount(), 2);

  // gone and never stand in the list beside tables that are really held, so both the lost and the
  // unopened case pass through the same call.
  MemTable* const all[] = {&sel, &w, &gone, &never};
  MemTable::CloseAll(all);
  EXPECT_FALSE(Data().TableExists("##mitsel"));
  EXPECT_FALSE(Data().TableExists("##wide"));
  EXPECT_FALSE(sel.Active());
  EXPECT_FALSE(w.Active());
  EXPECT_EQ(successor.RecordCount(), 1);

  MemTable narrow(Data(), MemTableDef{"##wide", {{"C", MemField::Type::Integer, 0}}, {}, ""});
  ASSERT_TRUE(narrow.Append({Value(3)}));
  // q was first run on two columns. Opened again with the same text, it must describe the new
  // table with its single column C.
  q.Close();
  q.Open();
  ASSERT_EQ(q.FieldCount(), 1);
  EXPECT_EQ(q.AsInt("C"), 3);

  // Only Debug builds check for a foreign table, so the rest of the test would prove nothing
  // elsewhere.
  if (!kDebugChecks) return;
  auto other = NewSession();
  MemTable foreign(other->OpenDatabase(Alias("kalvex_data")), MitSelDef());
  foreign.Open();
  // narrow stands before the foreign table. Were the tables dropped one by one while checking, it
  // would already be closed when the error comes, so its being active shows that the whole list is
  // checked first.
  MemTable* const mixed[] = {&narrow, &foreign};
  EXPECT_THROW(MemTable::CloseAll(mixed), DbError);
  EXPECT_TRUE(narrow.Active());
}

TEST_P(DbFeatures, RefusedDuplicateKeepsTheTransaction) {
  Data().ExecSQL("CREATE TABLE t (RecNo INTEGER PRIMARY KEY)");
  MemTable sel(Data(), MitSelDef());
  sel.Open();
  Data().StartTransaction();
  EXPECT_TRUE(sel.Append({Value(1), Value(1)}));
  // On PostgreSQL a failed statement normally aborts the transaction around it; the refusal must
  // leave it usable for the inserts below.
  EXPECT_FALSE(sel.Append({Value(1), Value(1)}));
  Data().ExecSQL("INSERT INTO t VALUES (1)");
  Query dup(Data());
  dup.SetSQL("INSERT INTO t VALUES (1)");
  // Guarding keeps the failure of this one statement from spoiling the transaction. Without it
  // PostgreSQL would refuse the next INSERT, as the following test relies on.
  dup.SetGuarded(true);
  EXPECT_THROW(dup.ExecSQL(), DbError);
  Data().ExecSQL("INSERT INTO t VALUES (2)");
  Data().Commit();
  Query q(Data());
  q.SetSQL("SELECT COUNT(*) AS n FROM t");
  q.Open();
  // Rows 1 and 2 were both committed, the one from before the failure and the one from after it.
  EXPECT_EQ(q.AsInt("n"), 2);
  EXPECT_EQ(sel.RecordCount(), 1);
}

TEST_P(DbFeatures, CommitAfterAnUnguardedFailureReportsTheLoss) {
  Data().ExecSQL("CREATE TABLE t (RecNo INTEGER PRIMARY KEY)");
  Data().StartTransaction();
  Data().ExecSQL("INSERT INTO t VALUES (1)");
  // Not guarded, so on PostgreSQL the transaction is lost from here on. The server answers a later
  // COMMIT with a rollback and no error, which is why Commit() has to report it itself.
  EXPECT_THROW(Data().ExecSQL("INSERT INTO t VALUES (1)"), DbError);
  if (IsPg()) {
    // The server has dropped the whole transaction: committing must not look like success.
    EXPECT_THROW(Data().Commit(), DbError);
    // The transaction is over although Commit() threw, so a caller has nothing left to roll back.
    EXPECT_FALSE(Data().InTransaction());
  } else {
    Data().Commit();  // SQLite undoes only the failed statement
  }
}

TEST_P(DbFeatures, MemTableIsInvisibleToAnotherSession) {
  MemTable sel(Data(), MitSelDef());
  sel.Open();
  sel.Append({Value(1), Value(1)});
  auto other = NewSession();
  Database& otherData = other->OpenDatabase(Alias("kalvex_data"));
  EXPECT_FALSE(otherData.TableExists("##mitsel"));
  // The same name and the same keys are used on the same database: neither the table nor its
  // unique indexes may collide with those of the first session.
  MemTable otherSel(otherData, MitSelDef());
  otherSel.Open();
  EXPECT_EQ(otherSel.RecordCount(), 0);
  EXPECT_TRUE(otherSel.Append({Value(1), Value(1)}));
  EXPECT_EQ(sel.RecordCount(), 1);
}

TEST_P(DbFeatures, KilledConnectionIsConnectionLost) {
  if (!IsPg()) GTEST_SKIP() << "an embedded database has no server connection to lose";
  Query pid(Data());
  pid.SetSQL("SELECT pg_backend_pid() AS pid");
  pid.Open();
  // The process is ended from outside Data(), which notices only when it sends its next statement.
  AdminExec("SELECT pg_terminate_backend(" + pid.AsString("pid") + ")");
  Query q(Data());
  q.SetSQL("SELECT 1 AS one");
  try {
    q.Open();
    FAIL() << "the killed connection answered";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::ConnectionLost) << e.what() << " " << e.SqlState();
  }
}

TEST_P(DbFeatures, LoginFailuresHaveTheirKinds) {
  if (!IsPg()) GTEST_SKIP() << "SQLite has no log-in";
  ConnectionParams p = SessionParams();
  p.database = Alias("kalvex_data");
  p.user = "kalvex_nobody";
  try {
    // Creating the Session and opening the database both stand inside the try, so the test holds
    // whichever of them connects.
    Session s(p);
    s.OpenDatabase(Alias("kalvex_data"));
    FAIL() << "unknown user got in";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::NoRight) << e.what();
  }
  const std::string wrong = ::testing::TempDir() + "kalvex_wrong_pgpass";
  {
    // The inner block closes the stream, so the line is on disk before a log-in reads the file.
    // The fields are host, port, database, user and password, and a star matches anything.
    std::ofstream out(wrong);
    out << "*:*:*:kalvex_regular:not-the-password\n";
  }
  // libpq ignores a password file that group or others can access. Without this step the log-in
  // would go without a password and repeat the case below instead of testing a wrong one.
  std::filesystem::permissions(wrong, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Parameters are fetched afresh for each attempt, so the change made for one failure does not
  // reach the next.
  p = SessionParams();
  p.passFile = wrong;
  try {
    Session s(p);
    s.OpenDatabase(Alias("kalvex_data"));
    FAIL() << "wrong password got in";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::NoRight) << e.what();
  }
  p = SessionParams();
  p.passFile = "/nonexistent/pgpass";  // no password at all
  try {
    Session s(p);
    s.OpenDatabase(Alias("kalvex_data"));
    FAIL() << "got in without a password";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::NoRight) << e.what();
  }
  p = SessionParams();
  // No log-in takes place here, so the kind must tell an unreachable server from refused
  // credentials.
  p.port = 1;  // nobody listens there
  try {
    Session s(p);
    s.OpenDatabase(Alias("kalvex_data"));
    FAIL() << "connected to nothing";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::ServerNotFound) << e.what();
  }
}

TEST_P(DbFeatures, ExclusiveOpenIsRefusedWhileAnotherSessionIsConnected) {
  auto other = NewSession();
  Database db(*other, Alias("kalvex_addon"));
  // Must be set before Open(), which is where exclusive access is asked for.
  db.SetExclusive(true);
  try {
    // The engines part here: PostgreSQL has to throw, while SQLite opens, takes its lock and
    // leaves the test by the return below. FAIL is therefore reached on PostgreSQL only.
    db.Open();
    if (!IsPg()) {
      // SQLite: the exclusive lock is held; the main session cannot write now.
      Query q(Addon());
      q.SetSQL("CREATE TABLE x (a INTEGER)");
      EXPECT_THROW(q.ExecSQL(), DbError);
      return;
    }
    FAIL() << "exclusive open succeeded beside the main session";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::ExclusiveImpossible) << e.what();
  }
}

TEST_P(DbFeatures, PoolServesEightThreadsWithoutSharingASession) {
  Data().ExecSQL("CREATE TABLE hits (Worker INTEGER, Nr INTEGER)");
  // Eight workers compete for a pool of 4, so sessions must pass from one thread to another for
  // the test to mean anything.
  SessionPool pool(SessionParams(), 4);
  std::mutex mutex;
  std::set<Session*> inUse;
  std::atomic<bool> shared{false};
  std::atomic<int> errors{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 8; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < 10; ++i) {
        try {
          PooledSession s = pool.Acquire();
          {
            std::lock_guard lock(mutex);
            // insert() reports false in second when the session is already in the set, which means
            // that two threads hold it at once.
            if (!inUse.insert(s.get()).second) shared = true;
          }
          Database& db = s->OpenDatabase(Alias("kalvex_data"));
          // The main database is set for this thread alone, so MainDatabase() below gives the
          // borrowed session's database and not that of another worker.
          ThreadMainDatabaseScope scope(db);
          MemTable tmp(*MainDatabase(), MitSelDef());
          tmp.Open();
          if (tmp.RecordCount() != 0) ++errors;  // a leftover of the previous borrower
          tmp.Append({Value(w), Value(i)});
          Query q(db);
          q.SetSQL("INSERT INTO hits VALUES (:w, :i)");
          q.SetParam("w", w).SetParam("i", i).ExecSQL();
          // The session leaves the set while it is still borrowed; s is declared first and so
          // given back last. Were it erased after its return, the next borrower could find it in
          // the set and be reported as sharing. For the same reason tmp is gone before the session
          // returns to the pool.
          std::lock_guard lock(mutex);
          inUse.erase(s.get());
        } catch (const std::exception& e) {
          ++errors;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(shared);
  EXPECT_EQ(errors, 0);
  EXPECT_LE(pool.IdleCount(), 4u);
  Query q(Data());
  q.SetSQL("SELECT COUNT(*) AS n FROM hits");
  q.Open();
  // 8 workers with 10 rounds each make 80 rows, so no insert was lost.
  EXPECT_EQ(q.AsInt("n"), 80);
}

TEST_P(DbFeatures, StatementTimeOutStopsALongStatement) {
  Query q(Data());
  // PostgreSQL sleeps for five seconds; the SQLite query counts without end, so there only the
  // time-out can finish it.
  q.SetSQL(IsPg() ? "SELECT pg_sleep(5)"
                  : "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT MAX(x) FROM c");
  q.SetTimeout(200);
  EXPECT_THROW(q.Open(), DbError);
  // The same Query and connection must work again after the stopped statement.
  q.SetTimeout(0);
  q.SetSQL("SELECT 1 AS one");
  q.Open();
  EXPECT_EQ(q.AsInt("one"), 1);
}

TEST_P(DbFeatures, DialectRules) {
  const Dialect d = Data().GetDialect();
  Data().ExecSQL("CREATE TABLE n (RecNo INTEGER, V INTEGER, Name VARCHAR(20))");
  Data().ExecSQL("INSERT INTO n VALUES (1, 2, 'ÄRGER'); INSERT INTO n VALUES (2, NULL, 'ärger'); "
                 "INSERT INTO n VALUES (3, 1, 'Straße')");
  if (IsPg()) {
    // On PostgreSQL the schema provides kx_fold; here a stand-in of the same folding.
    Data().ExecRaw("CREATE FUNCTION kx_fold(text) RETURNS text AS $$ SELECT translate(lower($1), 'ÄÖÜ', 'äöü') $$ "
                   "LANGUAGE sql IMMUTABLE");
  }
  Query q(Data());
  // By default PostgreSQL sorts NULL as the largest value and SQLite as the smallest, so SortKey()
  // has to state its place.
  q.SetSQL("SELECT RecNo FROM n ORDER BY " + d.SortKey("V"));
  q.Open();
  EXPECT_EQ(q.AsInt("RecNo"), 2) << "NULL first in ascending order";
  // Descending, V runs 2, 1, NULL, which is RecNo 1, 3, 2.
  q.SetSQL("SELECT RecNo FROM n ORDER BY " + d.SortKey("V", true));
  q.Open();
  EXPECT_EQ(q.AsInt("RecNo"), 1);
  q.Last();
  EXPECT_EQ(q.AsInt("RecNo"), 2) << "NULL last in descending order";
  // Both sides are folded: 'ÄRGER' and 'ärger' meet the parameter as "ärger" and 'Straße' does
  // not, which makes 2.
  q.SetSQL("SELECT COUNT(*) AS c FROM n WHERE " + d.Fold("Name") + " = " + d.Fold(":n"));
  q.SetParam("n", "Ärger");
  q.Open();
  EXPECT_EQ(q.AsInt("c"), 2);
  EXPECT_EQ(FoldGerman("ÄÖÜ Straße ABC é"), "äöü straße abc é");
  q.SetSQL("SELECT " + d.Now() + " AS n, " + d.Today() + " AS t" + d.FirstRowOnly());
  q.Open();
  // The time comes from the engine and is compared with this process's clock, so a few seconds of
  // difference are allowed.
  EXPECT_NEAR(q.AsDateTime("n"), Now(), 5 * kOneSecond);
  EXPECT_EQ(DateOf(q.AsDateTime("t")), Today());
}

TEST_P(DbFeatures, AutoKeysAndIdentityAfterExplicitKeys) {
  Data().ExecSQL(IsPg() ? "CREATE TABLE k (RecNo INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, S TEXT)"
                        : "CREATE TABLE k (RecNo INTEGER PRIMARY KEY AUTOINCREMENT, S TEXT)");
  Data().ExecSQL("INSERT INTO k (RecNo, S) VALUES (10, 'explicit')");
  // An explicit key does not advance a PostgreSQL identity, which would go on to hand out 1.
  // SQLite's AUTOINCREMENT continues after the largest key by itself, so a dialect may answer with
  // no statement. Either way the next key is 11.
  const std::string reset = Data().GetDialect().ResetIdentity("k", "RecNo");
  if (!reset.empty()) Data().ExecSQL(reset);
  Data().ExecSQL("INSERT INTO k (S) VALUES ('auto')");
  EXPECT_EQ(Data().LastInsertId(), 11);
}

TEST_P(DbFeatures, InsertSelectSkipsRefusedRowsAndKeepsTheTransaction) {
  Data().ExecSQL("CREATE TABLE u (K INTEGER, Pos INTEGER)");
  Data().ExecSQL("CREATE UNIQUE INDEX u_k ON u (K)");
  Data().ExecSQL("CREATE TABLE src (K INTEGER, Pos INTEGER)");
  Data().ExecSQL("INSERT INTO u VALUES (5, 1)");
  Data().ExecSQL("INSERT INTO src VALUES (7, 2); INSERT INTO src VALUES (5, 3); INSERT INTO src VALUES (7, 4); "
                 "INSERT INTO src VALUES (9, 5)");
  Data().StartTransaction();
  Query q(Data());
  // ORDER BY Pos decides which duplicate wins: 7 at position 2 goes in, 5 is there already, 7 at
  // position 4 comes too late, and 9 goes in. ExecSQL() counts only the rows really inserted.
  q.SetSQL(Data().GetDialect().InsertIgnoringDuplicates("u", "K, Pos", "SELECT K, Pos FROM src ORDER BY Pos"));
  EXPECT_EQ(q.ExecSQL(), 2) << "the existing 5 and the second 7 are skipped";
  // Would throw on PostgreSQL if a skipped row had failed inside the transaction.
  Data().Commit();
  q.SetSQL("SELECT K, Pos FROM u ORDER BY Pos");
  q.Open();
  std::vector<std::pair<int, int>> rows;
  for (; !q.Eof(); q.Next()) rows.emplace_back(q.AsInt("K"), q.AsInt("Pos"));
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{5, 1}, {7, 2}, {9, 5}}));
}

TEST_P(DbFeatures, TableHandleAndMainDatabase) {
  Table t(Data(), "tbl_x");
  // A handle may name a table that does not exist; only activating it fails, and the same handle
  // works once the table is there.
  EXPECT_THROW(t.SetActive(true), DbError);
  Data().ExecSQL("CREATE TABLE tbl_x (a INTEGER)");
  t.SetActive(true);
  EXPECT_TRUE(t.Active());

  SetProcessMainDatabase(&Data());
  EXPECT_EQ(MainDatabase(), &Data());
  // The scope changes the main database for its own thread, so this thread sees Data() again in
  // the check after join().
  std::thread([&] {
    ThreadMainDatabaseScope scope(Sys());
    EXPECT_EQ(MainDatabase(), &Sys());
  }).join();
  EXPECT_EQ(MainDatabase(), &Data());
  // The pointer is process-wide and would outlast this test's database, so it is cleared before
  // the fixture ends.
  SetProcessMainDatabase(nullptr);
}

TEST_P(DbFeatures, CachedStatementSurvivesATableMadeAnewWithOtherColumns) {
  Query q(Data());
  // The text may be set before ##werte exists, as the table is looked for only when the query is
  // opened.
  q.SetSQL("SELECT * FROM ##werte");
  Data().ExecSQL("SELECT 1 AS a INTO ##werte");
  q.Open();
  EXPECT_EQ(q.FieldCount(), 1);
  Data().ExecSQL("DROP TABLE ##werte; SELECT 1 AS a, 2 AS b INTO ##werte");
  // The text has not changed, but a plan prepared for one column no longer fits. Open() has to
  // prepare it anew rather than pass on the server's error or the old column list.
  q.Open();
  EXPECT_EQ(q.FieldCount(), 2);
  EXPECT_EQ(q.AsInt("b"), 2);
}

KALVEX_INSTANTIATE_DB_TEST(DbFeatures);

}  // namespace
}  // namespace kalvex::db
