// Reads sent along one another into a bounded read's sink: the rows of each
// reach the sink whole and in the order the reads were sent, on both
// engines (PostgreSQL in one pipeline, SQLite read by read); a read the
// sink sends in between, a read that fails and a sink that fails each leave
// the rest of the rows and the connection as a plain read would.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/bounded_read.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

using Rows = std::vector<std::vector<Value>>;

class SinkPipeline : public kalvex::testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    Data().ExecSQL("CREATE TABLE stapel (RecNo INTEGER PRIMARY KEY, Name VARCHAR(20), Wert DOUBLE PRECISION)");
    Query fill(Data());
    fill.SetSQL("INSERT INTO stapel (RecNo, Name, Wert) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "SELECT i, 'Zeile ' || i, i * 0.5 FROM n");
    fill.ExecSQL();
  }

  Rows Plain(int from, int to) {
    Query q(Data());
    q.SetSQL(kRange);
    q.SetParam("a", from).SetParam("b", to);
    q.Open();
    return q.Result().rows;
  }

  static void Range(Query& q, int from, int to) {
    q.SetSQL(kRange);
    q.SetParam("a", from).SetParam("b", to);
  }

  static constexpr const char* kRange = "SELECT RecNo, Name, Wert FROM stapel WHERE RecNo BETWEEN :a AND :b ORDER BY RecNo";
  static constexpr const char* kBad =
      "SELECT CASE WHEN RecNo = 1500 THEN abs(-9223372036854775807 - RecNo / RecNo) ELSE RecNo END AS RecNo, "
      "Name, Wert FROM stapel WHERE RecNo BETWEEN 1001 AND 2000 ORDER BY RecNo";
};

TEST_P(SinkPipeline, RowsReachTheSinkInTheOrderSent) {
  Rows got;
  std::vector<std::string> names;
  const RowSink sink = [&](const std::vector<std::string>& n, std::vector<Value>& row) {
    names = n;
    got.push_back(std::move(row));
  };
  Query first(Data()), second(Data()), third(Data());
  Range(first, 1, 1000);
  Range(second, 1001, 1000);  // no rows
  Range(third, 2001, 3000);
  {
    BoundedReadScope bounded(sink);
    first.OpenSendingAhead(second, third);
    second.Open();
    third.Open();
  }
  Rows expected = Plain(1, 1000);
  const Rows last = Plain(2001, 3000);
  expected.insert(expected.end(), last.begin(), last.end());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(ColumnIndex(names, "Wert"), 2);
  // The queries keep their columns, not the rows the sink took.
  EXPECT_EQ(first.FieldCount(), 3);
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_EQ(third.FieldCount(), 3);
}

TEST_P(SinkPipeline, AReadTheSinkSendsRunsInBetween) {
  Rows got;
  std::vector<std::int64_t> counts;
  const RowSink sink = [&](const std::vector<std::string>&, std::vector<Value>& row) {
    if (got.size() % 700 == 0) {
      Query count(Data());
      count.SetSQL("SELECT COUNT(*) AS n FROM stapel WHERE RecNo <= :r");
      count.SetParam("r", row[0]);
      count.Open();
      counts.push_back(count.Result().rows.at(0).at(0).AsInt64());
    }
    got.push_back(std::move(row));
  };
  Query first(Data()), second(Data()), third(Data());
  Range(first, 1, 1000);
  Range(second, 1001, 2000);
  Range(third, 2001, 3000);
  {
    BoundedReadScope bounded(sink);
    first.OpenSendingAhead(second, third);
    second.Open();
    third.Open();
  }
  EXPECT_EQ(got, Plain(1, 3000));
  EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 701, 1401, 2101, 2801}));
}

TEST_P(SinkPipeline, AFailedReadOrSinkLeavesTheRestAsPlainReadsWould) {
  Rows got;
  const RowSink sink = [&](const std::vector<std::string>&, std::vector<Value>& row) { got.push_back(std::move(row)); };
  Query first(Data()), bad(Data()), third(Data());
  Range(first, 1, 1000);
  bad.SetSQL(kBad);
  Range(third, 2001, 3000);
  {
    BoundedReadScope bounded(sink);
    first.OpenSendingAhead(bad, third);
    EXPECT_THROW(bad.Open(), DbError);  // met at its own Open, as a plain read meets it
    third.Open();
  }
  Rows expected = Plain(1, 1000);
  const Rows last = Plain(2001, 3000);
  expected.insert(expected.end(), last.begin(), last.end());
  EXPECT_EQ(got, expected);

  // The first one failing: thrown at once, the others run at their Open.
  got.clear();
  {
    BoundedReadScope bounded(sink);
    EXPECT_THROW(bad.OpenSendingAhead(first, third), DbError);
    first.Open();
    third.Open();
  }
  EXPECT_EQ(got, expected);

  // A sink that throws midway: the error reaches the caller, and the
  // connection serves the next read, inside a transaction too.
  int seen = 0;
  const RowSink failing = [&](const std::vector<std::string>&, std::vector<Value>&) {
    if (++seen == 10) throw std::runtime_error("Senke voll");
  };
  {
    BoundedReadScope bounded(failing);
    EXPECT_THROW(first.OpenSendingAhead(bad, third), std::runtime_error);
  }
  EXPECT_EQ(Plain(5, 9).size(), 5u);
  Data().StartTransaction();
  EXPECT_EQ(Plain(10, 19).size(), 10u);
  Data().Commit();
}

// Reads of different shapes sent together, each to a sink of its own: each
// read's rows reach its own sink (a read given none, the scope's), a read
// one sink sends runs in between, and a read that fails leaves itself and
// the ones behind it to their own Open, each inside its own sink's scope as
// its caller opens it (where the reads cannot go together, every one runs
// there).
TEST_P(SinkPipeline, EachReadSentAlongToItsOwnSink) {
  Rows a, b, c;
  const auto into = [](Rows& rows) {
    return RowSink([&rows](const std::vector<std::string>&, std::vector<Value>& row) { rows.push_back(std::move(row)); });
  };
  const RowSink toA = into(a), toC = into(c);
  std::vector<std::int64_t> counts;
  const RowSink toB = [&](const std::vector<std::string>&, std::vector<Value>& row) {
    if (b.size() == 500) {
      Query count(Data());
      count.SetSQL("SELECT COUNT(*) AS n FROM stapel WHERE RecNo <= :r");
      count.SetParam("r", row[0]);
      count.Open();
      counts.push_back(count.Result().rows.at(0).at(0).AsInt64());
    }
    b.push_back(std::move(row));
  };
  const auto joined = [](Rows x, const Rows& y) {
    x.insert(x.end(), y.begin(), y.end());
    return x;
  };
  Query first(Data()), second(Data()), third(Data()), fourth(Data());
  Range(first, 1, 1000);
  Range(second, 1001, 2000);
  Range(third, 2001, 2500);
  Range(fourth, 2501, 3000);
  {
    BoundedReadScope bounded(toA);
    first.OpenSendingAhead({&second, &third, &fourth}, {&toB, nullptr, &toC});
    third.Open();
  }
  {
    BoundedReadScope bounded(toB);
    second.Open();
  }
  {
    BoundedReadScope bounded(toC);
    fourth.Open();
  }
  EXPECT_EQ(a, joined(Plain(1, 1000), Plain(2001, 2500)));
  EXPECT_EQ(b, Plain(1001, 2000));
  EXPECT_EQ(c, Plain(2501, 3000));
  EXPECT_EQ(counts, std::vector<std::int64_t>{1501});
  EXPECT_EQ(second.FieldCount(), 3);

  a.clear();
  b.clear();
  c.clear();
  Query bad(Data());
  bad.SetSQL(kBad);
  {
    BoundedReadScope bounded(toA);
    first.OpenSendingAhead({&bad, &fourth}, {&toB, &toC});
  }
  EXPECT_EQ(a, Plain(1, 1000));
  {
    BoundedReadScope bounded(toB);
    EXPECT_THROW(bad.Open(), DbError);
  }
  {
    BoundedReadScope bounded(toC);
    fourth.Open();
  }
  EXPECT_EQ(c, Plain(2501, 3000));
}

KALVEX_INSTANTIATE_DB_TEST(SinkPipeline);

}  // namespace
}  // namespace kalvex::db
