// The session pool after a lost connection: sessions lent before the pool
// was switched off are closed when they come back, never lent again.
#include <gtest/gtest.h>

#include "platform/db/db_error.h"
#include "platform/db/session.h"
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

KALVEX_INSTANTIATE_DB_TEST(SessionPoolTest);

}  // namespace
}  // namespace kalvex::db
