// Runwatch's recalculation job through the real engine, on both engines:
// the plant's orders with a machine's bookings are evaluated, their rows
// replaced and rolled up into the order tree, and a second cycle leaves the
// same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/runwatch/engine_binding.h"
#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/recalc_job.h"
#include "connection/db_connect.h"
#include "connection/startup_prep.h"
#include "platform/db/query.h"
#include "tests/apps/runwatch/runwatch_fixture.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {
namespace {

class EngineCycleTest : public RunwatchTest {
 protected:
  void SetUp() override {
    RunwatchTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(ConnectByProfile(true, false, false));
    InitSystemData();
    runwatch::JMSettings.Clear();
    runwatch::JMSettings.RunCalc = true;
    yesterday_ = plant::AddDays(today_, -1);
    range_ = {yesterday_, today_};
    // The press worked on B1 from 8:00 to 11:00 yesterday.
    for (const auto& [hour, art] : {std::pair{8, 'M'}, std::pair{11, 'E'}}) {
      Insert(Own("kalvex_data"), "tbl_zeit_ress",
             {{"RessID", plant::Presse}, {"Datum", plant::DateOf(yesterday_)}, {"Zeit", TimeValue(hour, 0)},
              {"Art", art}, {"ProjID", plant_.b1}});
    }
  }

  // "ProjID/MitID/RessID" of the stored rows (an open machine run's Dauer
  // grows with the clock).
  std::vector<std::string> Rows() {
    db::Query q(Own("kalvex_data"));
    q.SetSQL("SELECT ProjID, MitID, RessID FROM tbl_erg_bde ORDER BY ProjID, MitID, RessID, Von");
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) {
      rows.push_back(std::to_string(q.AsInt("ProjID")) + "/" + std::to_string(q.AsInt("MitID")) + "/" +
                     std::to_string(q.AsInt("RessID")));
    }
    return rows;
  }
  double Column(std::int32_t recNo, const std::string& column) {
    db::Query q(Own("kalvex_data"));
    q.SetSQL("SELECT " + column + " AS v FROM tbl_proj_level WHERE RecNo = " + std::to_string(recNo));
    q.Open();
    return q.AsDouble("v");
  }
  bool Exists(std::int32_t ergRecNo) {
    db::Query q(Own("kalvex_data"));
    q.SetSQL("SELECT RecNo FROM tbl_erg_bde WHERE RecNo = " + std::to_string(ergRecNo));
    q.Open();
    return !q.IsEmpty();
  }

  runwatch::EngineEvaluation engine_;
  tObDate yesterday_;
  tObDateRange range_;
};

TEST_P(EngineCycleTest, ACycleStoresTheRowsAndRollsThemUp) {
  ASSERT_TRUE(runwatch::RunRecalcJob(range_, &engine_, [] {}));
  const std::vector<std::string> first = Rows();
  const std::string press = std::to_string(plant_.b1) + "/0/" + std::to_string(plant::Presse);
  EXPECT_EQ(std::count(first.begin(), first.end(), press), 1);
  // The old row of a selected order in the range was replaced.
  EXPECT_FALSE(Exists(plant_.ergRess));
  EXPECT_TRUE(Exists(plant_.ergOld));

  // 8:00 to the second before 11:00, as the run's slice says.
  const double pressHours = 3.0 - 1.0 / 3600;
  EXPECT_NEAR(Column(plant_.b1, "h_Ist_Ress"), pressHours, 1e-9);
  EXPECT_NEAR(Column(plant_.b, "h_Ist_Ress"), pressHours, 1e-9);
  EXPECT_EQ(Column(plant_.b1, "c_Ist_Kost_Mat"), 0);

  ASSERT_TRUE(runwatch::RunRecalcJob(range_, &engine_, [] {}));
  EXPECT_EQ(Rows(), first);
  EXPECT_NEAR(Column(plant_.b1, "h_Ist_Ress"), pressHours, 1e-9);
}

TEST_P(EngineCycleTest, FreeingWhatWasNeverMadeIsHarmless) {
  engine_.FreeRun();
  engine_.FreeLists();
  EXPECT_FALSE(engine_.DeleteErgebnisseBDE(true));
  EXPECT_FALSE(engine_.SaveErgebnisseBDE());
  std::vector<std::string> numbers;
  EXPECT_FALSE(engine_.GetMitProjByZeitpunkt(plant::AmAuftrag, 0, numbers));
}

INSTANTIATE_TEST_SUITE_P(Modes, EngineCycleTest, ::testing::Values(Mode::Embedded, Mode::Remote), ModeName);

}  // namespace
}  // namespace kalvex::testing
