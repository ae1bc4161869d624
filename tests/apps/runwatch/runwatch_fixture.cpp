/*
 * Puts a Runwatch window test on its feet: a filled plant, two users, an INI folder of its own,
 * recorded message boxes and a bound fake evaluation. SetUp lends members of the fixture to
 * process-wide hooks and pointers, and TearDown takes them back before those members are
 * destroyed. A test writes its INI lines and logs in before it calls Show, which builds the window
 * and waits until the start is done or the window has terminated.
 */
#include "tests/apps/runwatch/runwatch_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "apps/runwatch/jm_settings.h"
#include "apps/runwatch/login_check.h"
#include "connection/db_connect.h"
#include "apps/runwatch/production_evaluation.h"
#include "apps/runwatch/runwatch_state.h"
#include "common/base/global_state.h"
#include "common/base/program_profile.h"
#include "common/base/startvalues.h"
#include "model/settings/benutzer.h"
#include "model/settings/rights.h"
#include "model/settings/system_flags.h"
#include "tests/apps/runwatch/runwatch_globals.h"
#include "tests/support/test_rows.h"

namespace kalvex::testing {

namespace fs = std::filesystem;

namespace {

class EventWork : public QObject {
 public:
  explicit EventWork(std::function<void()> work) : work_(std::move(work)) {}

 protected:
  void customEvent(QEvent*) override {
    // Freed first: the work may throw.
    std::function<void()> work = std::move(work_);
    deleteLater();
    work();
  }

 private:
  std::function<void()> work_;
};

}  // namespace

void RunInEventHandler(std::function<void()> work) {
  auto* target = new EventWork(std::move(work));
  QCoreApplication::postEvent(target, new QEvent(QEvent::User));
  // The condition never holds, so the wait runs its full length and the posted event is delivered
  // before this returns.
  WaitUntil([] { return false; }, 50);
}

void RunwatchTest::SetUp() {
  ConnectionTest::SetUp();
  // A skip in the base SetUp only leaves that function; without this return the lines below would
  // still run.
  if (IsSkipped()) return;
  Profile = RunwatchProfile();
  ShowErrorDialogs = true;
  ResetRunwatchGlobals();
  desktop::InstallConnectMessageBoxes();
  desktop::SetMessageBoxHook([this](const desktop::MessageRequest& r) {
    messages_.push_back(r.text);
    timeouts_.push_back(r.timeoutSeconds);
    return r.kind == desktop::MessageKind::Confirmation ? answer_ : desktop::MessageAnswer::Ok;
  });
  iniDir_ = (fs::temp_directory_path() / ("kalvex_rw_" + Prefix())).string();
  fs::create_directories(iniDir_);
  StartValues.IniDir = iniDir_;
  styles_ = std::make_unique<desktop::GuiEssentials>();
  today_.SetToday();
  plant_ = plant::FillPlant(Own("kalvex_data"), today_);
  Insert(Own("kalvex_sys"), "tbl_sys_user", {{"UserID", 1}, {"UserName", "chef"}, {"Passwort", "chef"}, {"IsAdmin", true}});
  plant::AddViewerUser(Own("kalvex_sys"), "leser", 1 | 32);
  runwatch::BindEvaluation(&evaluation_);
}

void RunwatchTest::TearDown() {
  // The window goes first, while the styles, the evaluation and the message hook it may use are
  // still in place.
  window_.reset();
  styles_.reset();
  runwatch::BindEvaluation(nullptr);
  desktop::SetMessageBoxHook(nullptr);
  CalcAbortRequested = false;
  std::error_code ec;
  // Still empty when SetUp returned early, since TearDown runs after a skip too.
  if (!iniDir_.empty()) fs::remove_all(iniDir_, ec);
  ConnectionTest::TearDown();
}

void RunwatchTest::WriteJMIni(const std::string& settingsLines) {
  std::ofstream(fs::path(iniDir_) / "Runwatch_V4.INI") << "[Settings]\n" << settingsLines;
}

void RunwatchTest::LogIn(const std::string& userName) {
  // As the program does: a connection of its own for the log-in's checks.
  ASSERT_TRUE(ConnectAllDatabases(false, false, false));
  const std::string password = userName == "chef" ? "chef" : "geheim";
  EXPECT_EQ(runwatch::CheckLogin(userName, password), runwatch::LoginOutcome::LoggedIn) << userName;
  DisconnectDatabases();
}

runwatch::MainWindow& RunwatchTest::Show(const std::string& firstParameter) {
  window_ = std::make_unique<runwatch::MainWindow>(firstParameter);
  window_->show();
  EXPECT_TRUE(Started());
  return *window_;
}

bool RunwatchTest::Started() {
  // Terminated counts as well, so a start that ends the program does not wait for the timeout.
  return WaitUntil([this] { return window_->Terminated() || window_->StartDone(); });
}

bool RunwatchTest::HasMessage(const std::string& text) const {
  return std::find(messages_.begin(), messages_.end(), text) != messages_.end();
}

}  // namespace kalvex::testing
