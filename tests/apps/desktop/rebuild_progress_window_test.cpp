// The progress window over a real schema pass of the connect, on both
// engines: the parts' titles in order, the bar over a part with the part's
// table count as its maximum, the window freed after the pass and after an
// error.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "apps/desktop/rebuild_progress_window.h"
#include "common/base/program_profile.h"
#include "connection/schema_pass.h"
#include "platform/db/database.h"
#include "schema/parts.h"
#include "tests/support/db_fixture.h"

namespace kalvex::desktop {
namespace {

struct PartSeen {
  std::string caption;
  int maximum = 0;
  int value = 0;
};

class RebuildProgressTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    Profile = ProgramProfile{};
    Profile.ShowRebuildProgress = true;
    InstallRebuildProgressWindow([this](RebuildProgressWindow& window) {
      ++created_;
      QObject::connect(&window, &QObject::destroyed, [this] { ++freed_; });
      window.SetPartObserver([this](RebuildProgressWindow& w) {
        seen_.push_back({w.PartCaption().toStdString(), w.TotalMaximum(), w.TotalValue()});
        visible_ = visible_ && w.isVisible();
        window_ = &w;
      });
    });
  }
  void TearDown() override {
    UninstallRebuildProgressWindow();
    Profile = ProgramProfile{};
    DbTest::TearDown();
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const PartSeen& p : seen_) out.push_back(p.caption);
    return out;
  }

  std::vector<PartSeen> seen_;
  int created_ = 0;
  int freed_ = 0;
  bool visible_ = true;
  RebuildProgressWindow* window_ = nullptr;
};

TEST_P(RebuildProgressTest, ShowsEachPartAndIsFreedAfterThePass) {
  RunSystemSchemaPass(Sys(), false);
  EXPECT_EQ(created_, 1);
  EXPECT_EQ(freed_, 1);  // freed after the system part
  EXPECT_EQ(RebuildProgressWindow::Current(), nullptr);

  RunMainSchemaPass(Data(), Addon(), false);
  EXPECT_EQ(created_, 2);
  EXPECT_EQ(freed_, 2);  // one window for the six parts, freed after "Addon"
  EXPECT_EQ(RebuildProgressWindow::Current(), nullptr);
  EXPECT_TRUE(visible_);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"System", "Base", "PZE", "BDE", "Zutritt", "Ergebnisse", "Addon"}));
  std::vector<const schema::SchemaPart*> parts = SystemSchemaParts();
  parts.insert(parts.end(), MainSchemaParts().begin(), MainSchemaParts().end());
  ASSERT_EQ(parts.size(), seen_.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(seen_[i].caption);
    EXPECT_EQ(seen_[i].maximum, schema::GetTableCount(*parts[i]));
    EXPECT_EQ(seen_[i].value, 0);  // each part starts an empty bar
  }
}

TEST_P(RebuildProgressTest, TheBarAdvancesPerFinishedTableAndTheSpeedStaysHidden) {
  // A real part: the window's bar ends at the number of tables the drivers
  // reported finished.
  RebuildProgressWindow window;
  window.StartPart("Base", schema::GetTableCount(schema::BasePart()));
  int finished = 0;
  SchemaPassObserver observer;
  observer.progress = [&](const std::string& table, const schema::TaskStatus& status, bool& abort) {
    if (status.finished) ++finished;
    window.ShowTaskProgress(table, status, abort);
    EXPECT_FALSE(window.SpeedShown());  // the drivers report 0 or 100 %
  };
  RunSchemaPassOnPart(schema::BasePart(), Data(), false, observer);
  EXPECT_GT(finished, 0);
  EXPECT_EQ(window.TotalValue(), finished);
  EXPECT_LE(window.TotalValue(), window.TotalMaximum());

  // Between 1 and 99 % the speed would show; a new part resets the bars.
  bool abort = false;
  window.ShowTaskProgress("tbl_c", {500, 50, false, 0}, abort);
  EXPECT_FALSE(abort);
  EXPECT_EQ(window.TableName().toStdString(), "tbl_c");
  EXPECT_EQ(window.PercentValue(), 50);
  EXPECT_TRUE(window.SpeedShown());
  window.StartPart("PZE", 5);
  EXPECT_EQ(window.PartCaption().toStdString(), "PZE");
  EXPECT_EQ(window.TotalValue(), 0);
  EXPECT_EQ(window.TotalMaximum(), 5);
  EXPECT_EQ(window.PercentValue(), 0);
  EXPECT_FALSE(window.SpeedShown());
  EXPECT_EQ(window.windowTitle().toStdString(), "Aktualisierung der Datenbank - Bitte warten");
  EXPECT_EQ(window.size(), QSize(403, 206));
}

TEST_P(RebuildProgressTest, AnErrorEndsThePassAndFreesTheWindow) {
  // The add-on database is not open: the last part fails.
  db::Database closedAddon(Main(), Alias("kalvex_addon_missing"));
  EXPECT_ANY_THROW(RunMainSchemaPass(Data(), closedAddon, false));
  EXPECT_EQ(created_, 1);
  EXPECT_EQ(freed_, 1);
  EXPECT_EQ(RebuildProgressWindow::Current(), nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Base", "PZE", "BDE", "Zutritt", "Ergebnisse", "Addon"}));
}

KALVEX_INSTANTIATE_DB_TEST(RebuildProgressTest);

}  // namespace
}  // namespace kalvex::desktop
