// A query opened with another sent along: both give the rows of two plain
// reads, on both engines; the second opens on rows already read (PostgreSQL,
// no statement sent at its Open) unless its text or parameters changed; an
// error in either statement reaches the caller where a plain read meets it
// and leaves the connection usable, inside a transaction too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/statement_clock.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

using Rows = std::vector<std::vector<Value>>;

class PairedRead : public kalvex::testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    Data().ExecSQL("CREATE TABLE paar (RecNo INTEGER PRIMARY KEY, Name VARCHAR(20), Wert DOUBLE PRECISION)");
    Query fill(Data());
    fill.SetSQL("INSERT INTO paar (RecNo, Name, Wert) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                "SELECT i, 'Zeile ' || i, i * 0.25 FROM n");
    fill.ExecSQL();
  }

  // The rows of a plain read of the text with the parameter n.
  Rows Plain(const std::string& sql, int n) {
    Query q(Data());
    q.SetSQL(sql);
    q.SetParam("n", n);
    q.Open();
    return q.Result().rows;
  }

  static constexpr const char* kFirst = "SELECT RecNo, Name FROM paar WHERE RecNo <= :n ORDER BY RecNo";
  static constexpr const char* kSecond = "SELECT Wert, RecNo FROM paar WHERE RecNo > :n ORDER BY Wert DESC";
};

TEST_P(PairedRead, RowsAsTwoPlainReads) {
  Query first(Data()), second(Data());
  first.SetSQL(kFirst);
  first.SetParam("n", 300);
  second.SetSQL(kSecond);
  second.SetParam("n", 100);
  first.OpenSendingAhead(second);
  EXPECT_EQ(first.Result().rows, Plain(kFirst, 300));
  EXPECT_EQ(first.RecordCount(), 300u);
  ResetThreadStatementClock();
  second.Open();
  EXPECT_EQ(ThreadStatementClock().statements, IsPg() ? 0 : 1);
  EXPECT_EQ(second.Result().rows, Plain(kSecond, 100));
  EXPECT_EQ(second.AsInt("RecNo"), 500);

  // Opened again, or with a parameter changed since, it runs anew.
  first.OpenSendingAhead(second);
  second.SetParam("n", 450);
  second.Open();
  EXPECT_EQ(second.Result().rows, Plain(kSecond, 450));
  second.Open();
  EXPECT_EQ(second.RecordCount(), 50u);

  // No rows, and a second query on another text each time.
  first.SetParam("n", 0);
  first.OpenSendingAhead(second);
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_EQ(first.FieldCount(), 2);
  second.Open();
  EXPECT_EQ(second.Result().rows, Plain(kSecond, 450));
}

TEST_P(PairedRead, AnErrorInEitherReachesItsCaller) {
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
    if (inTransaction) Data().StartTransaction();
    Query good(Data()), bad(Data());
    good.SetSQL(kSecond);
    good.SetParam("n", 490);
    // Fails while it runs, at row 250 (an integer overflow on both engines).
    bad.SetSQL("SELECT CASE WHEN RecNo = :n THEN abs(-9223372036854775807 - RecNo / RecNo) ELSE RecNo END AS q"
               " FROM paar ORDER BY RecNo");
    bad.SetParam("n", 250);

    EXPECT_THROW(bad.OpenSendingAhead(good), DbError);
    if (inTransaction) {
      // The failed statement aborted the transaction (PostgreSQL): start anew.
      Data().Rollback();
      Data().StartTransaction();
    }
    good.Open();
    EXPECT_EQ(good.Result().rows, Plain(kSecond, 490));

    good.OpenSendingAhead(bad);
    EXPECT_EQ(good.Result().rows, Plain(kSecond, 490));
    EXPECT_THROW(bad.Open(), DbError);
    if (inTransaction) Data().Rollback();
    EXPECT_EQ(Plain(kFirst, 3).size(), 3u);

    // A text the engine refuses: the same.
    Query missing(Data());
    missing.SetSQL("SELECT x FROM gibt_es_nicht");
    EXPECT_THROW(missing.OpenSendingAhead(good), DbError);
    good.OpenSendingAhead(missing);
    EXPECT_EQ(good.RecordCount(), 10u);
    EXPECT_THROW(missing.Open(), DbError);
    EXPECT_EQ(Plain(kFirst, 5).size(), 5u);
  }
}

TEST_P(PairedRead, TwoSentAlongAsThreePlainReads) {
  static constexpr const char* kThird = "SELECT COUNT(*) AS n, SUM(Wert) AS s FROM paar WHERE RecNo > :n";
  Query first(Data()), second(Data()), third(Data());
  first.SetSQL(kFirst);
  first.SetParam("n", 200);
  second.SetSQL(kSecond);
  second.SetParam("n", 400);
  third.SetSQL(kThird);
  third.SetParam("n", 50);
  first.OpenSendingAhead(second, third);
  EXPECT_EQ(first.Result().rows, Plain(kFirst, 200));
  ResetThreadStatementClock();
  third.Open();
  second.Open();
  EXPECT_EQ(ThreadStatementClock().statements, IsPg() ? 0 : 2);
  EXPECT_EQ(second.Result().rows, Plain(kSecond, 400));
  EXPECT_EQ(third.Result().rows, Plain(kThird, 50));

  // One that fails in the middle: met at its own Open; the ones around it
  // keep their rows, and the connection serves the next read.
  Query bad(Data());
  bad.SetSQL("SELECT CASE WHEN RecNo = :n THEN abs(-9223372036854775807 - RecNo / RecNo) ELSE RecNo END AS q"
             " FROM paar ORDER BY RecNo");
  bad.SetParam("n", 250);
  first.OpenSendingAhead(bad, third);
  EXPECT_EQ(first.Result().rows, Plain(kFirst, 200));
  EXPECT_THROW(bad.Open(), DbError);
  third.Open();
  EXPECT_EQ(third.Result().rows, Plain(kThird, 50));
  EXPECT_EQ(Plain(kFirst, 4).size(), 4u);

  // A text the engine refuses in the middle: it and the one behind it run
  // at their own Open.
  Query missing(Data());
  missing.SetSQL("SELECT x FROM gibt_es_nicht");
  first.OpenSendingAhead(missing, second);
  EXPECT_EQ(first.RecordCount(), 200u);
  EXPECT_THROW(missing.Open(), DbError);
  second.Open();
  EXPECT_EQ(second.Result().rows, Plain(kSecond, 400));

  // The first failing: thrown at once; the others run anew at their Open.
  EXPECT_THROW(bad.OpenSendingAhead(second, third), DbError);
  second.Open();
  third.Open();
  EXPECT_EQ(second.Result().rows, Plain(kSecond, 400));
  EXPECT_EQ(third.Result().rows, Plain(kThird, 50));
}

KALVEX_INSTANTIATE_DB_TEST(PairedRead);

}  // namespace
}  // namespace kalvex::db
