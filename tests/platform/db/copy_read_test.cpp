// A large read without parameters read again, which PostgreSQL takes by
// COPY: the same names, kinds and values as the plain read, texts with
// COPY's escapes (tab, line breaks, backslashes, "\N") and NULL apart from
// the empty text; a table made anew with other columns by another program
// read by its new columns; an error after many rows fails the read whole
// and one at the first row reports the plain read's error; a read inside a
// transaction, with parameters or bounded goes the plain way, and a read
// that became small drops the mark. On SQLite the same reads answer the
// same (it has no COPY).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/bounded_read.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

class CopyRead : public kalvex::testing::DbTest {
 protected:
  static constexpr int kRows = 3000;

  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    Data().ExecSQL("CREATE TABLE gross (RecNo INTEGER PRIMARY KEY, Klein SMALLINT, Gross BIGINT, Name VARCHAR(40), "
                   "Wert DOUBLE PRECISION, Ja BOOLEAN, Tag DATE, Uhr TIME, Zeitpunkt TIMESTAMP)");
    Query fill(Data());
    fill.SetSQL("INSERT INTO gross (RecNo, Klein, Gross, Name, Wert, Ja, Tag, Uhr, Zeitpunkt) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :rows) "
                "SELECT i, i % 300, CAST(i AS BIGINT) * 1000000007, 'Zeile ' || i, i * 0.25, i % 2 = 0, :tag, :uhr, :zeit FROM n");
    fill.SetParam("rows", kRows)
        .SetParam("tag", Value::Date(EncodeDate(2024, 5, 1)))
        .SetParam("uhr", Value::Time(0.3125))
        .SetParam("zeit", Value::DateTime(EncodeDate(2024, 5, 1) + 0.5));
    fill.ExecSQL();
    // Texts COPY escapes, NULLs and the empty text, at both ends.
    Query odd(Data());
    odd.SetSQL("UPDATE gross SET Name = :name, Wert = NULL, Tag = NULL WHERE RecNo = :r");
    const std::vector<std::string> names = {"Tab\tmitten", "Zeile\nneu\r\n", "\\N", "Back\\slash\\", "", "\b\f\v"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      odd.SetParam("name", names[i]).SetParam("r", static_cast<int>(i == 0 ? 1 : kRows - i));
      odd.ExecSQL();
    }
    Data().ExecSQL("UPDATE gross SET Name = NULL, Klein = NULL WHERE RecNo = 2");
  }

  static std::vector<std::vector<Value>> Rows(Query& q) {
    std::vector<std::vector<Value>> rows;
    for (q.First(); !q.Eof(); q.Next()) {
      std::vector<Value>& row = rows.emplace_back();
      for (int f = 0; f < q.FieldCount(); ++f) row.push_back(q.Field(f));
    }
    return rows;
  }

  static constexpr const char* kAll = "SELECT * FROM gross ORDER BY RecNo";
};

TEST_P(CopyRead, ReadAgainAnswersTheSameRows) {
  ResetPgCopyReads();
  Query q(Data());
  q.SetSQL(kAll);
  q.Open();
  const std::vector<std::vector<Value>> plain = Rows(q);
  ASSERT_EQ(plain.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(PgCopyReads(), 0U);
  std::vector<std::string> names;
  for (int f = 0; f < q.FieldCount(); ++f) names.push_back(q.FieldName(f));

  Query again(Data());
  again.SetSQL(kAll);
  again.Open();
  if (IsPg()) {
    EXPECT_EQ(PgCopyReads(), 1U);
  }
  EXPECT_EQ(again.RowsAffected(), kRows);
  ASSERT_EQ(again.FieldCount(), q.FieldCount());
  for (int f = 0; f < again.FieldCount(); ++f) EXPECT_EQ(again.FieldName(f), names[static_cast<std::size_t>(f)]);
  const std::vector<std::vector<Value>> copied = Rows(again);
  ASSERT_EQ(copied.size(), plain.size());
  for (std::size_t r = 0; r < plain.size(); ++r) {
    for (std::size_t f = 0; f < plain[r].size(); ++f) {
      ASSERT_EQ(copied[r][f].Kind(), plain[r][f].Kind()) << "row " << r << " field " << names[f];
      ASSERT_EQ(copied[r][f], plain[r][f]) << "row " << r << " field " << names[f];
    }
  }
  EXPECT_EQ(copied[0][3], Value("Tab\tmitten"));
  EXPECT_TRUE(copied[1][3].IsNull());
  EXPECT_EQ(copied[kRows - 3][3], Value("\\N"));
  EXPECT_EQ(copied[kRows - 5][3], Value(""));
  EXPECT_FALSE(copied[kRows - 5][3].IsNull());

  // Inside a transaction, with a parameter and in a bounded read: the
  // plain way, the same rows.
  ResetPgCopyReads();
  Data().StartTransaction();
  again.Open();
  EXPECT_EQ(Rows(again), plain);
  Data().Commit();
  {
    const BoundedReadScope bounded;
    again.Open();
    EXPECT_EQ(Rows(again), plain);
  }
  Query withParam(Data());
  withParam.SetSQL("SELECT * FROM gross WHERE RecNo > :from ORDER BY RecNo");
  withParam.SetParam("from", 0);
  withParam.Open();
  withParam.Open();
  EXPECT_EQ(Rows(withParam), plain);
  EXPECT_EQ(PgCopyReads(), 0U);

  // A read that became small drops the mark: the one after it is plain.
  Data().ExecSQL("DELETE FROM gross WHERE RecNo > 10");
  again.Open();
  EXPECT_EQ(again.RecordCount(), 10U);
  if (IsPg()) {
    EXPECT_EQ(PgCopyReads(), 1U);
  }
  again.Open();
  EXPECT_EQ(again.RecordCount(), 10U);
  if (IsPg()) {
    EXPECT_EQ(PgCopyReads(), 1U);
  }
}

// Another program makes the table anew with other column types under the
// same name: the read answers the new columns' values, not texts decoded
// by the old types.
TEST_P(CopyRead, TableMadeAnewElsewhereIsReadByItsNewColumns) {
  const std::string sql = "SELECT RecNo, Klein, Name FROM gross ORDER BY RecNo";
  Query q(Data());
  q.SetSQL(sql);
  q.Open();
  q.Open();
  EXPECT_EQ(q.FieldByName("Klein"), Value(1));
  auto other = NewSession();
  Database& elsewhere = other->OpenDatabase(Alias("kalvex_data"));
  elsewhere.ExecSQL("DROP TABLE gross");
  elsewhere.ExecSQL("CREATE TABLE gross (RecNo INTEGER PRIMARY KEY, Klein VARCHAR(20), Name DOUBLE PRECISION)");
  Query fill(elsewhere);
  fill.SetSQL("INSERT INTO gross (RecNo, Klein, Name) "
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :rows) "
              "SELECT i, 'k' || i, i * 0.5 FROM n");
  fill.SetParam("rows", kRows);
  fill.ExecSQL();
  q.Open();
  ASSERT_EQ(q.RecordCount(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(q.FieldByName("Klein"), Value("k1"));
  EXPECT_EQ(q.FieldByName("Name"), Value(0.5));
  q.Last();
  EXPECT_EQ(q.FieldByName("Klein"), Value("k" + std::to_string(kRows)));
}

// An error after rows have come fails the read whole; one at the first row
// is the plain read's error; the connection answers afterwards.
TEST_P(CopyRead, ErrorsAsOnThePlainWay) {
  const std::string sql = IsPg() ? "SELECT RecNo, 100 / Klein AS x FROM gross WHERE RecNo <> 2 ORDER BY RecNo"
                                 : "SELECT RecNo, CASE WHEN Klein = 0 THEN json('kaputt') END AS x FROM gross "
                                   "WHERE RecNo <> 2 ORDER BY RecNo";
  Data().ExecSQL("UPDATE gross SET Klein = 1 WHERE Klein = 0");
  Query q(Data());
  q.SetSQL(sql);
  q.Open();
  q.Open();
  ASSERT_EQ(q.RecordCount(), static_cast<std::size_t>(kRows - 1));
  for (const int failing : {2500, 1}) {
    SCOPED_TRACE(failing);
    Data().ExecSQL("UPDATE gross SET Klein = 0 WHERE RecNo = " + std::to_string(failing));
    try {
      q.Open();
      ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
      if (IsPg()) {
        EXPECT_EQ(e.SqlState(), "22012");
      }
    }
    if (IsPg()) {
      EXPECT_TRUE(q.IsEmpty());
    }
    Query count(Data());
    count.SetSQL("SELECT count(*) AS n FROM gross");
    count.Open();
    EXPECT_EQ(count.AsInt("n"), kRows);
  }
}

KALVEX_INSTANTIATE_DB_TEST(CopyRead);

}  // namespace
}  // namespace kalvex::db
