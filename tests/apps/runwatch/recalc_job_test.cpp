// The recalculation job's order of steps against the fake evaluation, on
// both engines: what it selects first, what it calls, and that caches and
// lists are closed and freed on every way out.
#include <gtest/gtest.h>

#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/recalc_job.h"
#include "connection/db_connect.h"
#include "connection/startup_prep.h"
#include "tests/apps/runwatch/runwatch_fixture.h"

namespace kalvex::testing {
namespace {

using runwatch::JMSettings;
using runwatch::RunRecalcJob;
using Calls = std::vector<std::string>;

// The calls of a run that gets as far as the evaluation, in the order the job must make them; a
// changed list size or a swapped step fails the tests.
const Calls kPrepare = {"LoadProjListe 10000/5000", "LoadMitListe 500/250", "LoadRessListe 500/250",
                        "OpenLocalCalcCache", "OpenCalcCaches", "CalcErgebnisBDE"};
// The caches close in the reverse order of their opening, and the lists are freed last.
const Calls kCleanup = {"FreeRun", "CloseCalcCaches", "CloseLocalCalcCache", "FreeLists"};

// An empty part adds nothing, so a run without writes is expected as the 6 calls of kPrepare
// followed directly by the 4 of kCleanup.
Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class RecalcJobTest : public RunwatchTest {
 protected:
  // A skip in the base SetUp only ends that function, hence the check before connecting.
  // JMSettings is shared between tests, so it is cleared before RunCalc is set.
  void SetUp() override {
    RunwatchTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(ConnectByProfile(true, false, false));
    InitSystemData();
    JMSettings.Clear();
    JMSettings.RunCalc = true;
    range_ = {plant::AddDays(today_, -2), today_};
  }
  // events_ is written only when the job returns; after an exception it keeps its earlier count.
  bool Run() {
    int events = 0;
    const bool stored = RunRecalcJob(range_, &evaluation_, [&] { ++events; });
    events_ = events;
    return stored;
  }
  tObDateRange range_;
  int events_ = 0;
};

TEST_P(RecalcJobTest, DeletesSavesAndRollsUpInThatOrderAndClosesEverything) {
  EXPECT_TRUE(Run());
  EXPECT_EQ(evaluation_.calls,
            Join({kPrepare, {"DeleteErgebnisseBDE all", "SaveErgebnisseBDE", "CalcAuftragIstwerte"}, kCleanup}));
  EXPECT_EQ(evaluation_.lastRange, range_);
  EXPECT_GE(events_, 1);
}

// In each case just one answer is false and the later ones stay true, so a missing call can only
// come from the step that failed. In the last case all three writes are made, yet the result is
// still false.
TEST_P(RecalcJobTest, EachFailingStepStopsTheOnesAfterIt) {
  struct Case {
    bool runsToEnd, deletes, saves, rollsUp;
    Calls writes;
    bool result;
  };
  const Case cases[] = {
      {false, true, true, true, {}, false},  // a stopped run writes nothing
      {true, false, true, true, {"DeleteErgebnisseBDE all"}, false},
      {true, true, false, true, {"DeleteErgebnisseBDE all", "SaveErgebnisseBDE"}, false},
      {true, true, true, false, {"DeleteErgebnisseBDE all", "SaveErgebnisseBDE", "CalcAuftragIstwerte"}, false},
  };
  for (const Case& c : cases) {
    // The fake keeps adding to its list, so each case starts with an empty one.
    evaluation_.calls.clear();
    evaluation_.runsToEnd = c.runsToEnd;
    evaluation_.deleteAnswer = c.deletes;
    evaluation_.saveAnswer = c.saves;
    evaluation_.rollUpAnswer = c.rollsUp;
    EXPECT_EQ(Run(), c.result);
    EXPECT_EQ(evaluation_.calls, Join({kPrepare, c.writes, kCleanup}));
  }
}

// The exception must reach the caller, and the failing call itself is still in the list.
TEST_P(RecalcJobTest, AnErrorOfTheRunStillClosesTheCachesAndFreesTheLists) {
  evaluation_.throwIn = "CalcErgebnisBDE";
  EXPECT_THROW(Run(), std::runtime_error);
  EXPECT_EQ(evaluation_.calls, Join({kPrepare, kCleanup}));

  // A cache that failed to open is not closed; the one opened before is.
  evaluation_.calls.clear();
  evaluation_.throwIn = "OpenCalcCaches";
  EXPECT_THROW(Run(), std::runtime_error);
  EXPECT_EQ(evaluation_.calls,
            (Calls{"LoadProjListe 10000/5000", "LoadMitListe 500/250", "LoadRessListe 500/250", "OpenLocalCalcCache",
                   "OpenCalcCaches", "FreeRun", "CloseLocalCalcCache", "FreeLists"}));
}

TEST_P(RecalcJobTest, NothingWithoutRunCalcOrWithoutOrders) {
  JMSettings.RunCalc = false;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(evaluation_.calls.empty());

  // Switched on again, so that the second refusal comes from the missing orders alone.
  JMSettings.RunCalc = true;
  Own("kalvex_data").ExecSQL("DELETE FROM tbl_proj_level WHERE OwnerID <> 0");
  // The result rows go too, since a provisional one such as ergNow can select an order.
  Own("kalvex_data").ExecSQL("DELETE FROM tbl_erg_bde");
  EXPECT_FALSE(Run());
  EXPECT_TRUE(evaluation_.calls.empty());
}

// Without bookings the order list is still loaded, but the job ends before the employee list. No
// cache was opened, so none is closed.
TEST_P(RecalcJobTest, OrdersWithoutEmployeesOrResourcesStopAfterTheOrderList) {
  Own("kalvex_data").ExecSQL("DELETE FROM tbl_zeit_bde");
  Own("kalvex_data").ExecSQL("DELETE FROM tbl_zeit_ress");
  Own("kalvex_data").ExecSQL("DELETE FROM tbl_stdnachweis");
  EXPECT_FALSE(Run());
  EXPECT_EQ(evaluation_.calls, (Calls{"LoadProjListe 10000/5000", "FreeRun", "FreeLists"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, RecalcJobTest, ::testing::Values(Mode::Embedded, Mode::Remote), ModeName);

}  // namespace
}  // namespace kalvex::testing
