// Large results, which PostgreSQL hands over row by row: the same rows and
// types as one piece, an error in the middle of the rows reported whole and
// the connection usable afterwards; a read its caller bounds taken whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/bounded_read.h"
#include "platform/db/query.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

class LargeResult : public kalvex::testing::DbTest {
 protected:
  static constexpr int kRows = 60'000;

  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    Data().ExecSQL("CREATE TABLE viel (RecNo INTEGER PRIMARY KEY, Name VARCHAR(40), Wert DOUBLE PRECISION, "
                   "Tag DATE, Leer INTEGER)");
    Query fill(Data());
    fill.SetSQL("INSERT INTO viel (RecNo, Name, Wert, Tag) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :rows) "
                "SELECT i, 'Zeile ' || i, i * 0.5, :tag FROM n");
    fill.SetParam("rows", kRows).SetParam("tag", Value::Date(EncodeDate(2024, 5, 1)));
    fill.ExecSQL();
  }
};

TEST_P(LargeResult, AllRowsArriveWithTheirTypes) {
  Query q(Data());
  q.SetSQL("SELECT RecNo, Name, Wert, Tag, Leer FROM viel ORDER BY RecNo");
  q.Open();
  ASSERT_EQ(q.RecordCount(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(q.RowsAffected(), kRows);
  std::int64_t keys = 0;
  double values = 0;
  for (; !q.Eof(); q.Next()) {
    keys += q.AsInt64("RecNo");
    values += q.AsDouble("Wert");
  }
  EXPECT_EQ(keys, std::int64_t{kRows} * (kRows + 1) / 2);
  EXPECT_DOUBLE_EQ(values, 0.5 * kRows * (kRows + 1) / 2);
  q.Last();
  EXPECT_EQ(q.AsString("Name"), "Zeile " + std::to_string(kRows));
  EXPECT_EQ(q.FieldByName("Tag"), Value::Date(EncodeDate(2024, 5, 1)));
  EXPECT_TRUE(q.FieldByName("Leer").IsNull());

  // No rows: the columns are still known.
  q.SetSQL("SELECT RecNo, Name FROM viel WHERE RecNo < 0");
  q.Open();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.FieldCount(), 2);
}

TEST_P(LargeResult, ErrorAfterManyRowsFailsTheWholeStatement) {
  Query q(Data());
  // The division fails at the row 50 000, after the engine has sent rows.
  q.SetSQL("SELECT RecNo, 1 / (50000 - RecNo) AS x FROM viel ORDER BY RecNo");
  if (IsPg()) {
    EXPECT_THROW(q.Open(), DbError);
    EXPECT_TRUE(q.IsEmpty());
  } else {
    // SQLite answers NULL for a division by zero; there an error is forced otherwise.
    q.SetSQL("SELECT RecNo, CASE WHEN RecNo = 50000 THEN json('kaputt') END AS x FROM viel ORDER BY RecNo");
    EXPECT_THROW(q.Open(), DbError);
  }
  // The connection answers the next statement, inside a transaction too.
  Query count(Data());
  count.SetSQL("SELECT count(*) AS n FROM viel");
  count.Open();
  EXPECT_EQ(count.AsInt("n"), kRows);
  Data().StartTransaction();
  count.Open();
  EXPECT_EQ(count.AsInt("n"), kRows);
  Data().Commit();
}

// A read its caller bounds comes whole; every other read, however large,
// still comes row by row, before and after the scope.
TEST_P(LargeResult, OnlyABoundedReadIsTakenWhole) {
  ResetPgLargestResultRows();
  Query q(Data());
  q.SetSQL("SELECT RecNo, Name FROM viel ORDER BY RecNo");
  q.Open();
  EXPECT_EQ(q.RecordCount(), static_cast<std::size_t>(kRows));
  if (IsPg()) {
    EXPECT_EQ(PgLargestResultRows(), 1U);
  }
  {
    const BoundedReadScope bounded;
    q.SetSQL("SELECT RecNo, Name, Wert, Tag, Leer FROM viel WHERE RecNo <= 500 ORDER BY RecNo");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 500U);
    if (IsPg()) {
      EXPECT_EQ(PgLargestResultRows(), 500U);
    }
    q.Last();
    EXPECT_EQ(q.AsInt64("RecNo"), 500);
    EXPECT_EQ(q.AsString("Name"), "Zeile 500");
    EXPECT_DOUBLE_EQ(q.AsDouble("Wert"), 250.0);
    EXPECT_EQ(q.FieldByName("Tag"), Value::Date(EncodeDate(2024, 5, 1)));
    EXPECT_TRUE(q.FieldByName("Leer").IsNull());
    // A failing bounded read fails whole and leaves the connection usable.
    q.SetSQL(IsPg() ? "SELECT 1 / (250 - RecNo) AS x FROM viel WHERE RecNo <= 500"
                    : "SELECT CASE WHEN RecNo = 250 THEN json('kaputt') END AS x FROM viel WHERE RecNo <= 500");
    EXPECT_THROW(q.Open(), DbError);
    if (IsPg()) {
      EXPECT_TRUE(q.IsEmpty());
    }
    q.SetSQL("SELECT count(*) AS n FROM viel");
    q.Open();
    EXPECT_EQ(q.AsInt("n"), kRows);
  }
  ResetPgLargestResultRows();
  q.SetSQL("SELECT RecNo FROM viel ORDER BY RecNo");
  q.Open();
  EXPECT_EQ(q.RecordCount(), static_cast<std::size_t>(kRows));
  if (IsPg()) {
    EXPECT_EQ(PgLargestResultRows(), 1U);
  }
}

// With a sink, the rows of a bounded read are handed over one by one in
// place of being kept, and a statement the sink sends meanwhile runs as
// without the scope (on SQLite while the read is still stepping, also when
// it is the same text, and with the read's deadline kept).
TEST_P(LargeResult, ABoundedReadHandsItsRowsToTheSink) {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::int64_t keys = 0;
  std::int64_t counted = 0;
  std::size_t nestedRows = 0;
  Query nested(Data());
  Query same(Data());
  const RowSink sink = [&](const std::vector<std::string>& names, std::vector<Value>& row) {
    columns = names.size();
    keys += row.at(0).AsInt64();
    if (++rows == 250) {
      nested.SetSQL("SELECT count(*) AS n FROM viel");
      nested.Open();
      counted = nested.AsInt("n");
      same.SetSQL("SELECT RecNo, Name FROM viel WHERE RecNo <= 500 ORDER BY RecNo");
      same.SetTimeout(30'000);
      same.Open();
      nestedRows = same.RecordCount();
    }
  };
  Query q(Data());
  {
    const BoundedReadScope bounded(sink);
    q.SetSQL("SELECT RecNo, Name FROM viel WHERE RecNo <= 500 ORDER BY RecNo");
    q.SetTimeout(30'000);
    q.Open();
  }
  EXPECT_EQ(rows, 500U);
  EXPECT_EQ(columns, 2U);
  EXPECT_EQ(keys, 500 * 501 / 2);
  EXPECT_EQ(counted, kRows);
  EXPECT_EQ(nestedRows, 500U);
  EXPECT_EQ(q.FieldCount(), 2);
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.RowsAffected(), 500);

  // A read without rows hands nothing over and still knows its columns.
  rows = 0;
  {
    const BoundedReadScope bounded(sink);
    q.SetSQL("SELECT RecNo, Name FROM viel WHERE RecNo < 0");
    q.Open();
  }
  EXPECT_EQ(rows, 0U);
  EXPECT_EQ(q.FieldCount(), 2);
  EXPECT_TRUE(q.IsEmpty());
}

// A sink may send more distinct statements than the connection keeps
// prepared: the read it is fed by, still stepping on SQLite, is then the
// least recently used and must not be pushed out and finalized under it.
TEST_P(LargeResult, ASinkThatSendsManyOtherStatementsDoesNotEndItsRead) {
  std::vector<std::int64_t> keys;
  int answered = 0;
  const RowSink sink = [&](const std::vector<std::string>&, std::vector<Value>& row) {
    keys.push_back(row.at(0).AsInt64());
    if (keys.size() != 1) return;
    for (int i = 0; i < 300; ++i) {
      Query other(Data());
      other.SetSQL("SELECT RecNo + " + std::to_string(i) + " AS k FROM viel WHERE RecNo = 1");
      other.Open();
      if (other.AsInt("k") == 1 + i) ++answered;
    }
  };
  Query q(Data());
  {
    const BoundedReadScope bounded(sink);
    q.SetSQL("SELECT RecNo FROM viel WHERE RecNo <= 3 ORDER BY RecNo");
    q.Open();
  }
  EXPECT_EQ(keys, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(answered, 300);
}

KALVEX_INSTANTIATE_DB_TEST(LargeResult);

}  // namespace
}  // namespace kalvex::db
