// The about box of each program: its rows, its caption and pages, and the
// database engine it names on each engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <filesystem>
#include <fstream>

#include "apps/desktop/about_box.h"
#include "apps/desktop/system_info_window.h"
#include "common/base/base_ini.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "common/data/datamodules.h"
#include "tests/support/db_fixture.h"

namespace kalvex::desktop {
namespace {

namespace fs = std::filesystem;

// Fixture that points the program folder at a temporary one with made-up device libraries, so the
// version rows don't depend on what is installed. The about box functions read global state:
// StartValues is saved and put back, BaseIni and Profile are set anew before each test.
class AboutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = StartValues;
    folder_ = fs::temp_directory_path() / ("kalvex_about_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    StartValues.ProgramDir = folder_.string() + "/";
    // The first library with a version, the second without one, the third missing.
    const std::vector<std::string> names = DeviceLibraryNames();
    // The entries are used by index below and in the tests; a failure here ends SetUp, and the
    // test body does not run.
    ASSERT_EQ(names.size(), 3u);
    // The version stands between the marker and the semicolon, in the middle of other content; the
    // rows must show just 2.1.0.7.
    std::ofstream(folder_ / names[0]) << "binary...KALVEX-FILE-VERSION:2.1.0.7;...";
    std::ofstream(folder_ / names[1]) << "binary without a version";
    BaseIni = BaseIniSettings{};
    BaseIni.Embedded = true;
    Profile = WallboardProfile();
  }
  void TearDown() override {
    StartValues = saved_;
    fs::remove_all(folder_);
  }

  fs::path folder_;
  ProcessFolders saved_;
};

TEST_F(AboutTest, RowsOfEachVariant) {
  const std::vector<std::string> names = DeviceLibraryNames();
  // A row is name;version; with a closing semicolon. The engine text comes from the tested
  // function itself, so this checks only its place in the row; the text is checked at the end of
  // the test.
  const std::string db = "Datenbank-Engine;" + DatabaseEngineText() + ";";
  const std::string ui = std::string("UI-Engine;") + qVersion() + ";";
  // A library without a version and a missing one look the same: the name with an empty version
  // field.
  const std::vector<std::string> devices = {names[0] + ";2.1.0.7;", names[1] + ";;", names[2] + ";;"};

  std::vector<std::string> desktop = {db, ui};
  desktop.insert(desktop.end(), devices.begin(), devices.end());
  EXPECT_EQ(AboutVersionRows(AboutVariant::Runwatch), desktop);
  EXPECT_EQ(AboutVersionRows(AboutVariant::Wallboard), desktop);

  const std::vector<std::string> selfdesk = AboutVersionRows(AboutVariant::Selfdesk);
  // Seven rows are the engine, the HTTP server, the report engine, the UI and three libraries. The
  // size must hold before the entries are read by index.
  ASSERT_EQ(selfdesk.size(), 7u);
  EXPECT_EQ(selfdesk[0], db);
  EXPECT_TRUE(QRegularExpression(R"(^HTTP-Server;\d+\.\d+\.\d+;$)").match(QString::fromStdString(selfdesk[1])).hasMatch())
      << selfdesk[1];
  EXPECT_EQ(selfdesk[2], "Report-Engine;" + ExeVersion + ";");
  EXPECT_EQ(selfdesk[3], ui);
  EXPECT_EQ(std::vector<std::string>(selfdesk.begin() + 4, selfdesk.end()), devices);

  // Not connected: the client library of the INI file's mode.
  EXPECT_EQ(DatabaseEngineText().rfind("SQLite 3.", 0), 0u);
  // The mode is looked up at each call, so changing the flag is enough to switch the text.
  BaseIni.Embedded = false;
  EXPECT_EQ(DatabaseEngineText().rfind("PostgreSQL ", 0), 0u);
  // SQLite packs its version as major * 1000000 + minor * 1000 + patch: 3040001 gives 3, 40 and 1.
  EXPECT_EQ(SqliteVersionText(3040001), "3.40.1");
  // PostgreSQL counts major * 10000 + minor: 150004 gives 15 and 4.
  EXPECT_EQ(PostgresVersionText(150004), "15.4");
}

TEST_F(AboutTest, TheWindowOfEachVariant) {
  struct Case {
    AboutVariant variant;
    const char* caption;
    bool selfdesk;
  } const cases[] = {
      {AboutVariant::Runwatch, "Info über Kalvex Vizuzedora", false},
      {AboutVariant::Wallboard, "Info über Kalvex Dororaz", false},
      {AboutVariant::Selfdesk, "Info über Kalvex ESS Server", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    AboutBox box(c.variant);
    box.show();
    EXPECT_EQ(box.windowTitle().toStdString(), c.caption);
    EXPECT_EQ(box.ListedRows(), AboutVersionRows(c.variant));
    EXPECT_EQ(box.findChild<QLabel*>("lblMainVersion")->text().toStdString(), AboutMainVersion());
    // Profile stays the Wallboard's for all three variants: this line follows the running
    // program's profile, while the caption follows the variant passed in.
    EXPECT_EQ(AboutMainVersion().rfind(Profile.ApplicationTitle + "   Version ", 0), 0u);
    auto* pages = box.findChild<QTabWidget*>("VersionDetails");
    // Ends the test before the null pointer would be used for the page checks.
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabText(0).toStdString(), "Versionen");
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_FALSE(pages->isTabVisible(2));
    EXPECT_EQ(box.findChild<QPushButton*>("btnSystemInfo") != nullptr, c.selfdesk);
    bool essLabel = false;
    // The label is searched by its text among all labels of the box; one match is enough.
    for (QLabel* label : box.findChildren<QLabel*>()) essLabel |= label->text() == "Employee Self Service";
    EXPECT_EQ(essLabel, c.selfdesk);
  }
  EXPECT_NE(SystemInfoText().find("Kernel: Linux"), std::string::npos) << SystemInfoText();
}

// The engine and version of the connected main database.
class AboutEngineTest : public testing::DbTest {};

TEST_P(AboutEngineTest, NamesTheConnectedEngineAndItsVersion) {
  Tdm_Common& dm = Get_dm_Common();
  // Session parameters and alias must be set before Open; after that the engine text comes from
  // the connected database and no longer from the INI mode.
  dm.mainSession.SetParams(SessionParams());
  dm.mainDatabase.SetAliasName(Alias("kalvex_data"));
  dm.mainDatabase.Open();
  const QString text = QString::fromStdString(DatabaseEngineText());
  const char* pattern = IsPg() ? R"(^PostgreSQL 15\.\d+$)" : R"(^SQLite 3\.\d+\.\d+$)";
  EXPECT_TRUE(QRegularExpression(pattern).match(text).hasMatch()) << text.toStdString();
  // The data modules outlive the test body, so they are destroyed here and the next engine does
  // not meet this connection. The check above is an EXPECT, so a mismatch still gets here.
  DestroyDataModules();
}

KALVEX_INSTANTIATE_DB_TEST(AboutEngineTest);

}  // namespace
}  // namespace kalvex::desktop
