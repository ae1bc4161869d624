// The system-flag gates: a flag changed in the database after start is seen
// by the next call, also from many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "apps/selfdesk/server/server_gates.h"
#include "common/data/server_tools.h"
#include "tests/apps/selfdesk/server_test_db.h"

namespace kalvex::selfdesk {
namespace {

class GatesTest : public testing::ServerDbTest {
 protected:
  void SetUp() override {
    ServerDbTest::SetUp();
    if (IsSkipped()) return;
    testing::Insert(Sys(), "tbl_sys_flags", {});
  }
};

TEST_P(GatesTest, FlagChangedAfterStartIsSeenByTheNextCall) {
  EXPECT_FALSE(GetBlockESSLogin());
  SetFlag("BlockESSLogin", true);
  EXPECT_TRUE(GetBlockESSLogin());
  EXPECT_FALSE(GetBlockWebLogin());

  // Set and cleared within a second: each call sees the state of its moment.
  SetFlag("BlockESSJournal", true);
  EXPECT_TRUE(GetBlockESSJournal());
  SetFlag("BlockESSJournal", false);
  EXPECT_FALSE(GetBlockESSJournal());
  SetFlag("BlockESSRoster", true);
  SetFlag("BlockESSRoster", false);
  EXPECT_FALSE(GetBlockESSRoster());
}

TEST_P(GatesTest, SixteenThreadsReadGatesAndServerTime) {
  SetFlag("BlockESSJournal", true);
  SetFlag("BlockWebLogin", true);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        if (!GetBlockESSJournal() || !GetBlockWebLogin() || GetBlockESSLogin() || GetBlockESSRoster()) ++wrong;
        if (GetServerDateTime() < 40000) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

KALVEX_INSTANTIATE_DB_TEST(GatesTest);

}  // namespace
}  // namespace kalvex::selfdesk
