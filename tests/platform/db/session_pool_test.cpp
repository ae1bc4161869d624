// The session pool after a lost connection: sessions lent before the pool
// was switched off are closed when they come back, never lent again.
#include <gtest/gtest.h>

#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/db/statement_clock.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

class SessionPoolTest : public testing::DbTest {};

TEST_P(SessionPoolTest, SessionsLentBeforeSwitchingOffAreClosedOnReturn) {
  SessionPool pool(SessionParams(), 4);
  PooledSession old = pool.Acquire();
  pool.SetActive(false);
  EXPECT_THROW(pool.Acquire(), DbError);
  pool.SetActive(true);
  old.Release();
  EXPECT_EQ(pool.IdleCount(), 0u);

  PooledSession fresh = pool.Acquire();
  fresh.Release();
  EXPECT_EQ(pool.IdleCount(), 1u);
  // Switching on again without switching off keeps the idle session.
  pool.SetActive(true);
  EXPECT_EQ(pool.IdleCount(), 1u);
}

// A session that only read goes back without a statement; one that made a
// temporary table or left a transaction open is reset, and the next borrower
// finds neither.
TEST_P(SessionPoolTest, OnlyASessionWithTempTablesOrATransactionIsReset) {
  Data().ExecRaw("CREATE TABLE kx_pool_rows (a INTEGER)");
  SessionPool pool(SessionParams(), 1);
  const auto statementsOfGivingBack = [](PooledSession& session) {
    ResetThreadStatementClock();
    session.Release();
    return ThreadStatementClock().statements;
  };

  PooledSession reader = pool.Acquire();
  Database& db = reader->OpenDatabase(Alias("kalvex_data"));
  Query q(db);
  q.Add("SELECT COUNT(*) FROM kx_pool_rows");
  q.Open();
  db.ExecRaw("INSERT INTO kx_pool_rows (a) VALUES (1)");
  EXPECT_FALSE(db.NeedsReset());
  EXPECT_EQ(statementsOfGivingBack(reader), 0);

  PooledSession maker = pool.Acquire();
  Database& made = maker->OpenDatabase(Alias("kalvex_data"));
  made.ExecRaw("CREATE TEMP TABLE kx_pooltest (a INTEGER)");
  EXPECT_TRUE(made.NeedsReset());
  EXPECT_GT(statementsOfGivingBack(maker), 0);

  PooledSession writer = pool.Acquire();
  Database& open = writer->OpenDatabase(Alias("kalvex_data"));
  EXPECT_FALSE(open.NeedsReset());
  EXPECT_FALSE(open.TableExists("kx_pooltest"));
  open.StartTransaction();
  EXPECT_TRUE(open.NeedsReset());
  EXPECT_GT(statementsOfGivingBack(writer), 0);

  PooledSession next = pool.Acquire();
  Database& after = next->OpenDatabase(Alias("kalvex_data"));
  EXPECT_FALSE(after.InTransaction());
  EXPECT_FALSE(after.NeedsReset());
}

// A selection table made before a transaction outlives its rollback: the
// session is still reset when given back, and the next borrower does not
// find the table.
TEST_P(SessionPoolTest, ASelectionTableOutlivesARollbackAndGoesWithTheSession) {
  SessionPool pool(SessionParams(), 1);
  PooledSession call = pool.Acquire();
  Database& db = call->OpenDatabase(Alias("kalvex_data"));
  db.ExecSQL("SELECT 1 AS a INTO ##auswahl");
  db.StartTransaction();
  db.ExecSQL("INSERT INTO ##auswahl (a) VALUES (2)");
  db.Rollback();
  EXPECT_TRUE(db.TableExists("##auswahl"));
  call.Release();

  PooledSession next = pool.Acquire();
  Database& after = next->OpenDatabase(Alias("kalvex_data"));
  EXPECT_FALSE(after.TableExists("##auswahl"));
}

KALVEX_INSTANTIATE_DB_TEST(SessionPoolTest);

}  // namespace
}  // namespace kalvex::db
