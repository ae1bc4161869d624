// The system-flag gates: a flag changed in the database after start is seen
// by the next call, also from many threads at once; a read of the system
// database that hangs (its backend stopped, the flags table locked by
// another program) holds no gate and no booking's clock beyond the bound.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "apps/selfdesk/server/server_gates.h"
#include "common/data/bounded_read.h"
#include "common/data/datamodules.h"
#include "common/data/server_tools.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/apps/selfdesk/server_test_db.h"

namespace kalvex::selfdesk {
namespace {

class GatesTest : public testing::ServerDbTest {
 public:
  void SetFlagFromTest(const char* column, bool value) { SetFlag(column, value); }
  std::unique_ptr<db::Session> NewSessionFromTest() const { return NewSession(); }
  std::string SysAlias() const { return Alias("kalvex_sys"); }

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

// How a read of the system database can hang; stick() makes it so and
// answers the step that ends it, after which BlockESSLogin reads false in
// the database.
struct Hang {
  const char* name;
  std::function<std::function<void()>(GatesTest&)> stick;
};

std::int32_t SystemBackendPid() {
  db::Query q(Get_dm_Sys().sysDatabase);
  q.SetSQL("SELECT pg_backend_pid() AS pid");
  q.Open();
  return q.AsInt("pid");
}

const std::vector<Hang>& Hangs() {
  static const std::vector<Hang> hangs = {
      // A backend stuck in I/O: the postmaster answers, the backend does not.
      {"the system connection's backend stopped",
       [](GatesTest& test) -> std::function<void()> {
         const std::int32_t pid = SystemBackendPid();
         EXPECT_EQ(::kill(pid, SIGSTOP), 0);
         return [&test, pid] {
           test.SetFlagFromTest("BlockESSLogin", false);  // on another connection, while it hangs
           ::kill(pid, SIGCONT);
         };
       }},
      {"the flags table locked by another program",
       [](GatesTest& test) -> std::function<void()> {
         auto locker = test.NewSessionFromTest();
         db::Database& sys = locker->OpenDatabase(test.SysAlias());
         sys.ExecSQL("BEGIN");
         sys.ExecSQL("LOCK TABLE tbl_sys_flags IN ACCESS EXCLUSIVE MODE");
         return [locker = std::shared_ptr<db::Session>(std::move(locker)), &sys] {
           sys.ExecSQL("UPDATE tbl_sys_flags SET BlockESSLogin = false");
           sys.ExecSQL("COMMIT");
         };
       }},
  };
  return hangs;
}

TEST_P(GatesTest, AHangingSystemReadHoldsNoGateNorTheServerClock) {
  if (!IsPg()) GTEST_SKIP() << "a backend to stop and a lock that waits need a server";
  for (const Hang& hang : Hangs()) {
    SCOPED_TRACE(hang.name);
    SetFlag("BlockESSLogin", true);
    ASSERT_TRUE(GetBlockESSLogin());  // the flags read last
    const std::function<void()> end = hang.stick(*this);

    // Five clients' log-ins and bookings at once, three rounds each.
    std::atomic<int> wrong{0};
    std::atomic<long long> longestMs{0};
    const auto timed = [&](const std::function<bool()>& call) {
      const auto start = std::chrono::steady_clock::now();
      if (!call()) ++wrong;
      const long long ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      long long seen = longestMs.load();
      while (ms > seen && !longestMs.compare_exchange_weak(seen, ms)) {
      }
    };
    std::vector<std::thread> clients;
    for (int c = 0; c < 5; ++c) {
      clients.emplace_back([&] {
        for (int round = 0; round < 3; ++round) {
          timed([] { return GetBlockESSLogin(); });  // still blocked: the flags read last
          timed([] { return GetServerDateTime() > 40000; });
        }
      });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(wrong, 0);
    // Three bounds: room for a busy machine, far below the lock's or the
    // stopped backend's wait, which only the end below would end.
    EXPECT_LT(longestMs.load(), 3 * kSysReadBound.count()) << "a call waited for the hanging read";
    // The reader still holds the flags' lock: the reconnect's swap of the
    // connections, which takes it, waits for the read to end.
    EXPECT_TRUE(FlagsReadBusy());
    std::thread swap([] {
      if (SysFlagsLock().try_lock()) {
        SysFlagsLock().unlock();
        ADD_FAILURE() << "the flags' lock was free while a read hung";
      }
    });
    swap.join();

    end();
    while (FlagsReadBusy() || ServerDateTimeReadBusy()) std::this_thread::yield();
    EXPECT_FALSE(GetBlockESSLogin()) << "the change made while the read hung is seen once it ends";
  }
}

KALVEX_INSTANTIATE_DB_TEST(GatesTest);

}  // namespace
}  // namespace kalvex::selfdesk
