// The transaction a report's data is filled and read back in: a read scope
// on SQLite, a transaction of its own on PostgreSQL that commits, rolls back
// when an exception leaves it, and adds nothing inside an open transaction.
#include <gtest/gtest.h>

#include <stdexcept>

#include "apps/selfdesk/reports/report_data_scope.h"
#include "platform/db/database.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "tests/support/db_fixture.h"

namespace kalvex::selfdesk {
namespace {

class ReportDataScopeTest : public kalvex::testing::DbTest {
 protected:
  const db::MemTableDef def{"##scopetest", {{"Nr", db::MemField::Type::Integer}}, {}, ""};

  // The rows of "##scopetest"; -1 when the table does not exist.
  std::int64_t Rows() {
    try {
      db::Query q(Data());
      q.SetSQL("SELECT COUNT(*) AS n FROM ##scopetest");
      q.Open();
      return q.AsInt64("n");
    } catch (const std::exception&) {
      if (Data().InTransaction()) Data().Rollback();  // PostgreSQL's failed statement spoils the transaction
      return -1;
    }
  }
};

TEST_P(ReportDataScopeTest, CommitsWhatWasFilledAndEndsItsTransaction) {
  db::MemTable table(Data(), def);
  {
    const ReportDataScope scope(Data());
    EXPECT_TRUE(Data().InTransaction());  // SQLite: the read scope's; PostgreSQL: its own
    table.Open();
    table.Append({1});
  }
  EXPECT_FALSE(Data().InTransaction());
  EXPECT_EQ(Rows(), 1);
  table.Close();
}

TEST_P(ReportDataScopeTest, AnExceptionRollsBackOnPostgres) {
  db::MemTable table(Data(), def);
  try {
    const ReportDataScope scope(Data());
    table.Open();
    table.Append({1});
    throw std::runtime_error("fill failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(Data().InTransaction());
  // PostgreSQL: the table made inside went with the rollback. SQLite's read
  // scope has nothing to roll back.
  EXPECT_EQ(Rows(), IsPg() ? -1 : 1);
  if (!IsPg()) table.Close();
}

TEST_P(ReportDataScopeTest, InsideAnOpenTransactionAddsNothing) {
  Data().StartTransaction();
  db::MemTable table(Data(), def);
  {
    const ReportDataScope scope(Data());
    table.Open();
  }
  EXPECT_TRUE(Data().InTransaction());
  Data().Rollback();
  EXPECT_EQ(Rows(), -1);  // the caller's rollback took the table made inside
}

KALVEX_INSTANTIATE_DB_TEST(ReportDataScopeTest);

}  // namespace
}  // namespace kalvex::selfdesk
