// Sessions, queries, values and transactions on both engines.
#include <gtest/gtest.h>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

// Runs live databases through Query, Value and the transaction calls of Database, with the engine
// as the test parameter. Most tests follow one path: give a Query its text, bind its parameters,
// run it with Open() for rows or ExecSQL() for none, then read the fields of the current row and
// move on with Next(). Tests that use table t call MakeTable() first, which creates it with one
// column for each value type under test. Failures are expected as DbError, whose kind must not
// depend on the engine.
class DbBasics : public kalvex::testing::DbTest {
 protected:
  void MakeTable() {
    Data().ExecSQL(
        "CREATE TABLE t (RecNo INTEGER PRIMARY KEY, I INTEGER, D DOUBLE PRECISION, S VARCHAR(40), B BOOLEAN, "
        "Dt DATE, Tm TIME(3), Ts TIMESTAMP(3))");
  }
};

TEST_P(DbBasics, NamedParametersRepeatedAndInAnyCase) {
  // The two Add() calls build one statement, and :Wert and :WERT are one parameter: the single
  // value 20 gives 20 + 1 = 21 and 20 * 2 = 40. Column names are looked up in any case as well, so
  // "A" finds the column a.
  Query q(Data());
  q.Add("SELECT :Wert + 1 AS a,");
  q.Add("       :WERT * 2 AS b, :other AS c");
  q.ParamByName("wert") = 20;
  q.SetParam("OTHER", "x");
  q.Open();
  EXPECT_EQ(q.AsInt("A"), 21);
  EXPECT_EQ(q.AsInt("b"), 40);
  EXPECT_EQ(q.AsString("C"), "x");
  EXPECT_THROW(q.FieldByName("missing"), DbError);
}

// Sessions run without PostgreSQL's JIT compiler, whatever the server's
// default: compiling costs more than our statements run.
TEST_P(DbBasics, PostgresSessionsRunWithoutJit) {
  if (!IsPg()) GTEST_SKIP() << "SQLite has no JIT compiler";
  Query q(Data());
  q.SetSQL("SELECT current_setting('jit') AS jit");
  q.Open();
  EXPECT_EQ(q.AsString("jit"), "off");
}

// Sorts of a large plant's pages stay in memory: a session's work_mem is
// at least 64 MB, and a larger value set for the database is kept.
TEST_P(DbBasics, PostgresSessionsSortMemoryIsAFloor) {
  if (!IsPg()) GTEST_SKIP() << "SQLite has no sort memory setting";
  // pg_size_bytes turns a setting such as '64MB' into a number of bytes, so the result does not
  // depend on the unit the server answers in.
  auto workMem = [](Database& db) {
    Query q(db);
    q.SetSQL("SELECT pg_size_bytes(current_setting('work_mem')) AS w");
    q.Open();
    return q.AsInt64("w");
  };
  // An exact match, so it also needs a server default of no more than 64 MB; a larger one would be
  // kept and fail here.
  EXPECT_EQ(workMem(Data()), 64 * 1024 * 1024);
  AdminExec("ALTER DATABASE " + Alias("kalvex_data") + " SET work_mem = '256MB'");
  // ALTER DATABASE ... SET reaches only sessions that start afterwards, so the session already
  // open cannot show the new value and a second one is needed.
  auto other = NewSession();
  EXPECT_EQ(workMem(other->OpenDatabase(Alias("kalvex_data"))), 256 * 1024 * 1024);
}

TEST_P(DbBasics, MissingParameterValueIsAnError) {
  Query q(Data());
  q.SetSQL("SELECT :nothing AS a");
  // A parameter that was never given a value is refused, unlike one bound to Value(), which is
  // sent as NULL.
  EXPECT_THROW(q.Open(), DbError);
}

TEST_P(DbBasics, NullEmptyAndZeroStayApartForEveryType) {
  MakeTable();
  Query ins(Data());
  ins.SetSQL("INSERT INTO t (RecNo, I, D, S, B, Dt, Tm, Ts) VALUES (:r, :i, :d, :s, :b, :dt, :tm, :ts)");
  ins.SetParam("r", 1).SetParam("i", Value()).SetParam("d", Value()).SetParam("s", Value()).SetParam("b", Value());
  ins.SetParam("dt", Value()).SetParam("tm", Value()).SetParam("ts", Value());
  ins.ExecSQL();
  // The same statement runs again with every parameter bound anew. Row 2 holds the zero of each
  // type where row 1 holds NULL.
  ins.SetParam("r", 2).SetParam("i", 0).SetParam("d", 0.0).SetParam("s", "").SetParam("b", false);
  ins.SetParam("dt", Value::Date(0)).SetParam("tm", Value::Time(0)).SetParam("ts", Value::DateTime(0));
  ins.ExecSQL();

  Query q(Data());
  q.SetSQL("SELECT * FROM t ORDER BY RecNo");
  q.Open();
  for (const char* f : {"I", "D", "S", "B", "Dt", "Tm", "Ts"}) EXPECT_TRUE(q.FieldByName(f).IsNull()) << f;
  // NULL reads as false through AsBool(), so only IsNull() tells the two apart.
  EXPECT_TRUE(q.AsBool("B") == false);
  q.Next();
  // Whole Values are compared here, as AsInt() or AsString() could hide a NULL behind a default.
  EXPECT_EQ(q.FieldByName("I"), Value(0));
  EXPECT_EQ(q.FieldByName("D"), Value(0.0));
  EXPECT_EQ(q.FieldByName("S"), Value(""));
  EXPECT_EQ(q.FieldByName("B"), Value(false));
  EXPECT_EQ(q.FieldByName("Dt"), Value::Date(0));
  EXPECT_EQ(q.FieldByName("Tm"), Value::Time(0));
  EXPECT_EQ(q.FieldByName("Ts"), Value::DateTime(0));
}

// PostgreSQL text cannot hold U+0000 (libpq would end the text there,
// SQLite keeps it), so a text parameter holding one is refused on both
// engines alike, before its statement runs: "1001\0' OR 1=1" reads and
// writes nothing anywhere.
TEST_P(DbBasics, TextParameterHoldingNulIsRefused) {
  MakeTable();
  // The explicit lengths carry the bytes behind the zero into the string; built from the literal
  // alone, it would end before them.
  const std::string texts[] = {std::string("abc\0def", 7), std::string("1001\0' OR 1=1", 14), std::string(1, '\0')};
  for (const std::string& text : texts) {
    Query ins(Data());
    ins.SetSQL("INSERT INTO t (RecNo, S) VALUES (1, :s)");
    ins.SetParam("s", text);
    try {
      ins.ExecSQL();
      // ADD_FAILURE notes the failure and lets the loop go on to the next text, where FAIL would
      // leave the test.
      ADD_FAILURE() << "stored";
    } catch (const DbError& e) {
      EXPECT_STREQ(e.what(), "Der Text von Parameter 1 enthält ein Nullzeichen");
    }
    // Reading is refused too, with the text as second parameter. No row could match RecNo 0, so
    // the error has to come from the parameter and not from the data.
    Query read(Data());
    read.SetSQL("SELECT RecNo FROM t WHERE RecNo = :r OR S = :s");
    read.SetParam("r", 0).SetParam("s", text);
    EXPECT_THROW(read.Open(), DbError);
  }
  Query count(Data());
  count.SetSQL("SELECT COUNT(*) AS n FROM t");
  count.Open();
  EXPECT_EQ(count.AsInt("n"), 0);
}

// Bytes are no text: zero bytes go into a BLOB or bytea column whole.
TEST_P(DbBasics, BytesParameterKeepsItsZeroBytes) {
  Data().ExecSQL(std::string("CREATE TABLE tb (RecNo INTEGER PRIMARY KEY, Bl ") + (IsPg() ? "BYTEA" : "BLOB") + ")");
  // Four bytes, 00 01 00 ff: a zero at the start and one in the middle, either of which would cut
  // a text short.
  const std::string bytes("\0\x01\0\xff", 4);
  Query ins(Data());
  ins.SetSQL("INSERT INTO tb (RecNo, Bl) VALUES (1, :b)");
  ins.SetParam("b", Value::Bytes(bytes));
  ins.ExecSQL();
  Query q(Data());
  q.SetSQL("SELECT length(Bl) AS n, Bl FROM tb WHERE Bl = :b");
  q.SetParam("b", Value::Bytes(bytes));
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.AsInt("n"), 4);
  // PostgreSQL answers bytea in its hex form, SQLite the bytes themselves.
  EXPECT_EQ(q.AsString("Bl"), IsPg() ? std::string("\\x000100ff") : bytes);
}

TEST_P(DbBasics, DateAndTimeRoundTrips) {
  MakeTable();
  struct Case {
    TDateTime dt, tm, ts;
  };
  // The cases take a leap day with milliseconds, the zero day of TDateTime (30 December 1899) with
  // a time of 24:00, and a timestamp of 1850, which is a negative TDateTime.
  const Case cases[] = {
      {EncodeDate(2024, 2, 29), EncodeTime(13, 5, 9, 250), EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 250)},
      {EncodeDate(1899, 12, 30), EncodeTime(24, 0, 0, 0), EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999)},
      {EncodeDate(1900, 1, 1), EncodeTime(0, 0, 0, 1), EncodeDate(1850, 1, 1) + EncodeTime(6, 0, 0, 0)},
  };
  Query ins(Data());
  ins.SetSQL("INSERT INTO t (RecNo, Dt, Tm, Ts) VALUES (:r, :dt, :tm, :ts)");
  int r = 0;
  for (const Case& c : cases) {
    // Rows are numbered from 1 in the order of the cases, so ORDER BY RecNo lets the reading loop
    // below walk rows and cases side by side.
    ins.SetParam("r", ++r).SetParam("dt", Value::Date(c.dt)).SetParam("tm", Value::Time(c.tm));
    ins.SetParam("ts", Value::DateTime(c.ts)).ExecSQL();
  }
  Query q(Data());
  q.SetSQL("SELECT Dt, Tm, Ts, " + Data().GetDialect().CombineDateTime("Dt", "Tm") + " AS Both FROM t ORDER BY RecNo");
  q.Open();
  for (const Case& c : cases) {
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("Dt"), Value::Date(c.dt));
    // Times are fractions of a day in floating point and may come back with other last bits, so
    // they are compared in whole milliseconds, the precision of the columns.
    EXPECT_EQ(DateTimeToMSecs(q.AsDateTime("Tm")), DateTimeToMSecs(c.tm));
    EXPECT_EQ(q.FieldByName("Tm").Kind(), ValueKind::Time);
    EXPECT_EQ(DateTimeToMSecs(q.AsDateTime("Ts")), DateTimeToMSecs(c.ts));
    EXPECT_EQ(DateTimeToMSecs(q.AsDateTime("Both")), DateTimeToMSecs(ComposeDateTime(c.dt, c.tm)))
        << FormatIsoDateTime(q.AsDateTime("Both"));
    q.Next();
  }
}

TEST_P(DbBasics, DateColumnComparesWithDateTimeIncludingMidnight) {
  MakeTable();
  const TDateTime day = EncodeDate(2024, 5, 1);
  Query ins(Data());
  ins.SetSQL("INSERT INTO t (RecNo, Dt) VALUES (1, :d)");
  ins.SetParam("d", Value::Date(day)).ExecSQL();
  Query q(Data());
  q.SetSQL("SELECT COUNT(*) AS n FROM t WHERE Dt BETWEEN :from AND :to");
  // Both bounds count: a date stands for its midnight, so the lower bound equals the stored day
  // and the row is found.
  q.SetParam("from", Value::DateTime(day)).SetParam("to", Value::DateTime(day + EncodeTime(23, 59, 59, 0)));
  q.Open();
  EXPECT_EQ(q.AsInt("n"), 1) << "midnight equals the date";
  // Only :from changes and :to keeps its value. One millisecond after midnight the stored day lies
  // before the range, so the count falls to 0.
  q.SetParam("from", Value::DateTime(day + EncodeTime(0, 0, 0, 1)));
  q.Open();
  EXPECT_EQ(q.AsInt("n"), 0);
}

TEST_P(DbBasics, TransactionsCommitAndRollBack) {
  MakeTable();
  Data().StartTransaction();
  Data().ExecSQL("INSERT INTO t (RecNo) VALUES (1)");
  Data().Commit();
  Data().StartTransaction();
  Data().ExecSQL("INSERT INTO t (RecNo) VALUES (2)");
  EXPECT_TRUE(Data().InTransaction());
  Data().Rollback();
  EXPECT_FALSE(Data().InTransaction());
  Query q(Data());
  q.SetSQL("SELECT RecNo FROM t");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1u);
  EXPECT_EQ(q.AsInt("recno"), 1);
}

TEST_P(DbBasics, ScriptWithParametersGivesTheLastResult) {
  MakeTable();
  Query q(Data());
  // One Query holds three statements. The semicolons inside 'x;y' and behind the comment sign must
  // not split it, and :a in the first statement shares its value 5 with :A in the last. Open()
  // gives the rows of the final SELECT.
  q.Add("INSERT INTO t (RecNo, S) VALUES (:a, 'x;y');");
  q.Add("INSERT INTO t (RecNo, S) VALUES (:b, :s); -- comment;");
  q.Add("SELECT RecNo, S FROM t WHERE RecNo >= :A ORDER BY RecNo");
  q.SetParam("a", 5).SetParam("b", 6).SetParam("s", "zwei");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2u);
  EXPECT_EQ(q.AsString("S"), "x;y");
  q.Next();
  EXPECT_EQ(q.AsString("s"), "zwei");
}

TEST_P(DbBasics, DuplicateKeyIsAKeyViolation) {
  MakeTable();
  Data().ExecSQL("INSERT INTO t (RecNo) VALUES (1)");
  try {
    Data().ExecSQL("INSERT INTO t (RecNo) VALUES (1)");
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::KeyViolation) << e.what();
    // The code must be the same on both engines, whatever number each reports itself.
    EXPECT_EQ(e.Code(), 9729);
  }
}

TEST_P(DbBasics, MissingDatabaseIsUnknown) {
  // Creating the Database object does not connect yet; the error belongs to Open(). SQLite by
  // default makes a missing file, so it too has to be kept from opening an empty database here.
  Database missing(Main(), Alias("kalvex_nowhere"));
  try {
    missing.Open();
    FAIL() << "opened";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Kind(), ErrorKind::UnknownDatabase) << e.what();
  }
}

TEST_P(DbBasics, SelectIntoLocalTemporaryTablesLiveOnlyForTheirQuery) {
  MakeTable();
  Data().ExecSQL("INSERT INTO t (RecNo, I) VALUES (1, 10); INSERT INTO t (RecNo, I) VALUES (2, 20)");
  Query q(Data());
  q.Add("SELECT RecNo, I INTO #tempx1 FROM t WHERE I >= :min;");
  q.Add("SELECT COUNT(*) AS n FROM #tempx1");
  // With 15 as the minimum only the row with I = 20 is copied. A leftover #tempx1 would make the
  // second run fail or count more than 1.
  q.SetParam("min", 15);
  for (int run = 0; run < 2; ++run) {  // a second run finds no leftover
    q.Open();
    EXPECT_EQ(q.AsInt("n"), 1);
  }
  EXPECT_FALSE(Data().TableExists("#tempx1"));
}

// TEST_P only defines the tests; this line gives them their engines, and without it none would
// run.
KALVEX_INSTANTIATE_DB_TEST(DbBasics);

}  // namespace
}  // namespace kalvex::db
