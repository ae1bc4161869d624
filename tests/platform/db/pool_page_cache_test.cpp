// The page cache of a pool's sessions: bounded on their SQLite connections,
// main and temporary tables apart, whatever parameters the pool is given;
// and given back once a session has been idle for a while.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

// A bound far below the fixture's table, small enough for a small fixture.
constexpr SqlitePageCache kSmallPoolCache{256, 256};
// What SQLite counts beyond the bound: each page's header beside the page
// (the bound counts the page with SQLite's own part of it only) and the
// pager's own structures.
std::int64_t CacheAllowed(int kib) { return kib * 1024 * 11 / 10 + 32 * 1024; }

constexpr int kCacheRows = 3000;  // of about 1 KB each: some 3 MB, twelve times the bound

class PoolPageCacheTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Data().ExecRaw("CREATE TABLE kx_cache_rows (id INTEGER PRIMARY KEY, body VARCHAR(1200))");
    Data().ExecRaw("INSERT INTO kx_cache_rows (id, body) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                   "WHERE i < " + std::to_string(kCacheRows) + ") SELECT i, '" + std::string(1000, 'x') + "' FROM n");
  }

  static std::int64_t ReadAll(Database& db, const std::string& table) {
    Query q(db);
    q.SetSQL("SELECT id, body FROM " + table);
    q.Open();
    std::int64_t rows = 0;
    for (; !q.Eof(); q.Next()) ++rows;
    return rows;
  }

  static std::string Pragma(Database& db, const std::string& pragma) {
    Query q(db);
    q.SetSQL("PRAGMA " + pragma);
    q.Open();
    return q.Field(0).AsString();
  }
};

// Today's large cache would hold the whole table (and its copy) after one
// read; the pool's bound keeps each cache within its share.
TEST_P(PoolPageCacheTest, AReadLargerThanTheBoundStaysWithinItMainAndTemporaryApart) {
  if (IsPg()) GTEST_SKIP() << "PostgreSQL keeps its pages in the server";
  SessionPool pool(SessionParams(), 2);
  pool.SetPageCache(kSmallPoolCache);
  PooledSession call = pool.Acquire();
  Database& db = call->OpenDatabase(Alias("kalvex_data"));

  EXPECT_EQ(ReadAll(db, "kx_cache_rows"), kCacheRows);
  EXPECT_LE(db.Conn().PageCacheUsed(), CacheAllowed(kSmallPoolCache.mainKiB));

  db.ExecRaw("CREATE TEMP TABLE kx_cache_copy AS SELECT id, body FROM kx_cache_rows");
  EXPECT_EQ(ReadAll(db, "kx_cache_copy"), kCacheRows);
  EXPECT_LE(db.Conn().PageCacheUsed(), CacheAllowed(kSmallPoolCache.mainKiB + kSmallPoolCache.tempKiB));
  // Only the main tables' pages again: the temporary ones went with the release.
  db.Conn().ReleasePageCache();
  EXPECT_EQ(ReadAll(db, "kx_cache_copy"), kCacheRows);
  EXPECT_LE(db.Conn().PageCacheUsed(), CacheAllowed(kSmallPoolCache.tempKiB));

  // A session of our own (as Runwatch's) keeps the large cache and so the table.
  EXPECT_EQ(ReadAll(Data(), "kx_cache_rows"), kCacheRows);
  EXPECT_GT(Data().Conn().PageCacheUsed(), 2 * CacheAllowed(kSmallPoolCache.mainKiB));
}

// The pool's cache is its own: a connect copies the main session's
// parameters into the pool, and a reconnect does it again.
TEST_P(PoolPageCacheTest, ThePoolsCacheSurvivesTheCopyOfTheMainSessionsParametersAndAReconnect) {
  SessionPool pool(SessionParams(), 2);
  ASSERT_EQ(Main().Params().sqliteCache, kLargeSqlitePageCache);
  pool.SetParams(Main().Params());
  EXPECT_EQ(pool.Params().sqliteCache, kPooledSqlitePageCache);
  pool.SetActive(false);
  pool.SetParams(Main().Params());
  pool.SetActive(true);
  EXPECT_EQ(pool.Params().sqliteCache, kPooledSqlitePageCache);
  if (IsPg()) return;
  PooledSession call = pool.Acquire();
  Database& db = call->OpenDatabase(Alias("kalvex_data"));
  EXPECT_EQ(Pragma(db, "cache_size"), "-" + std::to_string(kPooledSqlitePageCache.mainKiB));
  EXPECT_EQ(Pragma(db, "temp.cache_size"), "-" + std::to_string(kPooledSqlitePageCache.tempKiB));
  EXPECT_EQ(Pragma(Data(), "cache_size"), "-" + std::to_string(kLargeSqlitePageCache.mainKiB));
}

// The idle time is passed in: no waiting. A session idle long enough gives
// its pages back once per idle spell and stays open for the next call.
TEST_P(PoolPageCacheTest, APoolLeftIdleGivesItsCachesBack) {
  SessionPool pool(SessionParams(), 2);
  pool.SetPageCache(kSmallPoolCache);
  {
    PooledSession call = pool.Acquire();
    EXPECT_EQ(ReadAll(call->OpenDatabase(Alias("kalvex_data")), "kx_cache_rows"), kCacheRows);
  }
  const auto now = std::chrono::steady_clock::now();
  constexpr std::chrono::seconds kIdleFor{5};
  ASSERT_EQ(pool.IdlePageCacheUsed().size(), 1u);
  if (!IsPg()) {
    EXPECT_GT(pool.IdlePageCacheUsed()[0], CacheAllowed(kSmallPoolCache.mainKiB) / 2);
  }

  EXPECT_EQ(pool.ReleaseIdle(now + std::chrono::seconds(1), kIdleFor), 0u);
  EXPECT_EQ(pool.ReleaseIdle(now + std::chrono::seconds(6), kIdleFor), 1u);
  EXPECT_LE(pool.IdlePageCacheUsed()[0], 32 * 1024);
  EXPECT_EQ(pool.ReleaseIdle(now + std::chrono::seconds(60), kIdleFor), 0u);
  EXPECT_EQ(pool.IdleCount(), 1u);

  // The next call takes the same session; its next idle spell is released again.
  {
    PooledSession call = pool.Acquire();
    EXPECT_EQ(pool.IdleCount(), 0u);
    EXPECT_EQ(ReadAll(call->OpenDatabase(Alias("kalvex_data")), "kx_cache_rows"), kCacheRows);
  }
  EXPECT_EQ(pool.ReleaseIdle(std::chrono::steady_clock::now() + std::chrono::seconds(6), kIdleFor), 1u);
}

KALVEX_INSTANTIATE_DB_TEST(PoolPageCacheTest);

}  // namespace
}  // namespace kalvex::db
