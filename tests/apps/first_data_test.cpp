// The README's first data, as a newcomer pastes it: the worked example's SQL
// is taken from README.md itself (the block after "<!-- first-data: sqlite -->"
// or "<!-- first-data: postgresql -->", between "<<'SQL'" and "SQL") and run
// twice by the sqlite3 shell with the extension or by psql on a fresh
// installation. The employee must then stand on Wallboard's board (present),
// on Runwatch's employee page for the set-up user "default", and pass
// Selfdesk's "login" with the example's PIN; each program reads with its own
// profile, as it would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "apps/desktop/gui_styles.h"
#include "apps/desktop/message_boxes.h"
#include "apps/runwatch/engine_binding.h"
#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/login_check.h"
#include "apps/runwatch/main_window.h"
#include "apps/runwatch/production_evaluation.h"
#include "apps/runwatch/runwatch_state.h"
#include "apps/selfdesk/server/common_module.h"
#include "apps/wallboard/board_read.h"
#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "common/data/datamodules.h"
#include "connection/db_connect.h"
#include "connection/startup_prep.h"
#include "model/settings/benutzer.h"
#include "model/settings/system_flags.h"
#include "platform/db/query.h"
#include "platform/http/remote_values.h"
#include "tests/apps/qt_waits.h"
#include "tests/apps/runwatch/runwatch_globals.h"
#include "tests/connection/connection_fixture.h"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The SQL of the README's example for one engine.
std::string ExampleSql(const std::string& engine) {
  std::istringstream readme(ReadText(fs::path(KALVEX_SOURCE_DIR) / "README.md"));
  std::string line, sql;
  bool marked = false, inside = false;
  while (std::getline(readme, line)) {
    if (line == "<!-- first-data: " + engine + " -->") {
      marked = true;
    } else if (marked && !inside && line.find("<<'SQL'") != std::string::npos) {
      inside = true;
    } else if (inside && line == "SQL") {
      return sql;
    } else if (inside) {
      sql += line + "\n";
    }
  }
  return {};
}

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The exit code of a shell command line.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FirstDataTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    if (IsSkipped()) return;
    work_ = fs::temp_directory_path() / ("kalvex_first_" + Prefix());
    fs::create_directories(work_);
    StartValues.IniDir = work_.string();
    ShowErrorDialogs = false;
    ResetRunwatchGlobals();
    desktop::InstallConnectMessageBoxes();
    desktop::SetMessageBoxHook([this](const desktop::MessageRequest& r) {
      messages_ += r.text + "\n";
      return desktop::MessageAnswer::Ok;
    });
    runwatch::BindEvaluation(&evaluation_);
  }

  void TearDown() override {
    window_.reset();
    styles_.reset();
    if (DBConnected) DisconnectDatabases();
    runwatch::BindEvaluation(nullptr);
    desktop::SetMessageBoxHook(nullptr);
    std::error_code ec;
    if (!work_.empty()) fs::remove_all(work_, ec);
    ConnectionTest::TearDown();
  }

  // The example through the engine's own shell, as the README has it.
  void PasteExample() {
    const std::string sql = ExampleSql(IsPg() ? "postgresql" : "sqlite");
    ASSERT_FALSE(sql.empty()) << "README.md has no first-data example for this engine";
    const fs::path in = work_ / "example.sql", out = work_ / "shell.txt";
    std::ofstream(in, std::ios::binary) << sql;
    std::string command;
    if (IsPg()) {
      command = "PGPASSFILE=" + Quoted(Cluster()->passFile) + " psql -X -q -h " + Quoted(Cluster()->host) +
                " -p " + std::to_string(Cluster()->port) + " -U " + Quoted(Cluster()->user) + " -d " +
                Quoted(DbName("kalvex_data")) + " -v ON_ERROR_STOP=1";
    } else {
      // A sanitised extension needs the sanitiser's run-time loaded first.
      if (std::string(KALVEX_SHELL_PRELOAD).size() > 0)
        command = "ASAN_OPTIONS=detect_leaks=0 LD_PRELOAD=" + Quoted(KALVEX_SHELL_PRELOAD) + " ";
      const fs::path file = fs::path(StartValues.LocalDataDir) / Prefix() / (DbName("kalvex_data") + ".sqlite3");
      command += Quoted(KALVEX_SQLITE3_SHELL) + " -bail -cmd " +
                 Quoted(".load " + std::string(KALVEX_SQLITE_EXTENSION_DIR) + "/kalvex_sqlite") + " " +
                 Quoted(file.string());
    }
    command += " <" + Quoted(in.string()) + " >" + Quoted(out.string()) + " 2>&1";
    ASSERT_EQ(Shell(command), 0) << command << "\n" << ReadText(out);
  }

  void Connect(const ProgramProfile& profile) {
    if (DBConnected) DisconnectDatabases();
    Profile = profile;
    ASSERT_TRUE(ConnectAllDatabases(false, false, false)) << messages_;
    InitSystemData();
  }

  fs::path work_;
  std::string messages_;
  runwatch::EngineEvaluation evaluation_;
  std::unique_ptr<desktop::GuiEssentials> styles_;
  std::unique_ptr<runwatch::MainWindow> window_;
};

TEST_P(FirstDataTest, TheExampleEmployeeStandsOnTheBoardTheEmployeePageAndLogsInToSelfdesk) {
  // Pasted twice: the example adds its rows once.
  PasteExample();
  PasteExample();
  db::Query count(Own("kalvex_data"));
  count.SetSQL(
      "SELECT (SELECT COUNT(*) FROM tbl_mit) AS m, (SELECT COUNT(*) FROM tbl_mit_bzeiten) AS b,"
      " (SELECT COUNT(*) FROM tbl_zeit_pze) AS z");
  count.Open();
  EXPECT_EQ(count.AsInt64("m"), 1);
  EXPECT_EQ(count.AsInt64("b"), 1);
  EXPECT_EQ(count.AsInt64("z"), 1);
  CloseOwn();

  tObDate today;
  today.SetToday();

  // Wallboard: a card, present since this morning's come.
  Connect(WallboardProfile());
  const std::vector<wallboard::BoardCard> cards = wallboard::ReadBoardCards(Get_dm_Common().mainDatabase, today);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].PersNr, "1001");
  EXPECT_EQ(cards[0].Name, "Muster, Erika");
  EXPECT_EQ(cards[0].Status, 1);
  DisconnectDatabases();

  // Runwatch: the set-up user of the empty installation, the page shown.
  Profile = RunwatchProfile();
  ASSERT_TRUE(ConnectAllDatabases(false, false, false)) << messages_;
  ASSERT_TRUE(runwatch::PrepareLoginUsers());
  ASSERT_EQ(runwatch::CheckLogin(runwatch::kSetupUserName, ""), runwatch::LoginOutcome::LoggedIn);
  DisconnectDatabases();
  std::ofstream(work_ / "Runwatch_V4.INI") << "[Settings]\nRunShow=1\nStartPage=2\n";
  styles_ = std::make_unique<desktop::GuiEssentials>();
  window_ = std::make_unique<runwatch::MainWindow>("");
  window_->show();
  ASSERT_TRUE(WaitUntil([this] { return window_->Terminated() || window_->StartDone(); })) << messages_;
  ASSERT_FALSE(window_->Terminated()) << messages_;
  EXPECT_EQ(window_->Pages().currentIndex(), runwatch::kMitPage);
  const std::vector<runwatch::JMMitRow>& rows = window_->Data().Mit;
  ASSERT_EQ(rows.size(), 1u) << messages_;
  EXPECT_EQ(rows[0].PersNr, "1001");
  EXPECT_EQ(rows[0].Nachname, "Muster");
  EXPECT_EQ(rows[0].Status, 1);
  window_.reset();
  if (DBConnected) DisconnectDatabases();

  // Selfdesk: "login" of /common with the example's PIN.
  Connect(SelfdeskProfile());
  selfdesk::Tdm_ESS_S_Func_Common common;
  const http::RemoteFunction* login = common.Module().Find("login");
  ASSERT_NE(login, nullptr);
  http::Json checked;
  ASSERT_FALSE(http::CheckParams(http::Json{{"PNr", "1001"}, {"PIN", 4711}}, login->params, checked));
  const http::CallParams params(checked);
  http::CallResult result;
  const std::string session;
  http::CallContext call(params, result, session, common.Module());
  login->handler(call);
  EXPECT_EQ(result.Res(), 0) << result.Dump();
  EXPECT_EQ(result.Fields().value("NN", ""), "Muster");
  EXPECT_TRUE(result.Fields().value("fGen", false));
}

INSTANTIATE_TEST_SUITE_P(Engines, FirstDataTest, ::testing::Values(Mode::Embedded, Mode::Remote), ModeName);

}  // namespace
}  // namespace kalvex::testing
