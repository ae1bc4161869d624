// Makes Runwatch's pictures of docs/screenshots: the log-in window and the
// three pages over a small plant (three order levels, employees in every
// state, four machines, result rows around now). scripts/screenshots.sh runs
// it under a virtual X server; the folder to write to is the first argument.
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/desktop/desktop_application.h"
#include "apps/desktop/message_boxes.h"
#include "apps/runwatch/login_window.h"
#include "apps/runwatch/runwatch_start.h"
#include "common/base/program_profile.h"
#include "connection/db_connect.h"
#include "connection/schema_pass.h"
#include "common/data/datamodules.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "apps/runwatch/production_evaluation.h"
#include "tests/apps/qt_waits.h"
#include "tests/apps/runwatch/fake_evaluation.h"
#include "tests/apps/runwatch/plant_fixture.h"
#include "tests/apps/screenshot_files.h"

namespace {

using namespace kalvex;
namespace fs = std::filesystem;

using testing::ProcessEventsFor;
using testing::Save;

// Creates the databases and runs the system and main schema passes on them. createIfMissing is set
// only here; the later session in main relies on the files being there. The session is local and
// closes its connection on return.
void CreateDatabases(const std::string& localData) {
  fs::create_directories(localData);
  db::ConnectionParams p;
  p.folder = localData;
  p.createIfMissing = true;
  db::Session session(p);
  Profile = ProgramProfile{};
  RunSystemSchemaPass(session.OpenDatabase(kSysAlias), false);
  RunMainSchemaPass(session.OpenDatabase(kDataAlias), session.OpenDatabase(kAddonAlias), false);
}

// Returns once the start is done and the page is no longer busy, or after 10 seconds without
// reporting it. The 300 ms at the end give the widgets time to paint what was just loaded.
void WaitForPage(runwatch::MainWindow& w) {
  QElapsedTimer clock;
  clock.start();
  while ((w.Busy() || !w.StartDone()) && clock.elapsed() < 10000) ProcessEventsFor(20);
  ProcessEventsFor(300);
}

// Shows the first master row's result rows below it.
void ChooseFirstRow(runwatch::MainWindow& w, int page, const QModelIndex& index) {
  // The index has to come from the model of the same page; the events run so that the rows below
  // are there before the picture.
  w.MasterView(page).setCurrentIndex(index);
  ProcessEventsFor(200);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Aufruf: %s <Ordner der Bilder>\n", argv[0]);
    return 2;
  }
  testing::ScreenshotFolder() = fs::absolute(argv[1]).string();
  fs::create_directories(testing::ScreenshotFolder());
  const fs::path home = fs::temp_directory_path() / ("kalvex_rwscreens_" + std::to_string(::getpid()));
  fs::create_directories(home);
  // The folder also serves as XDG_RUNTIME_DIR, which has to be accessible to its owner alone.
  fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);
  std::ofstream(home / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\n";
  std::ofstream(home / "Runwatch_V4.INI") << "[Settings]\nRunCalc=0\nRunShow=1\nStartPage=1\nExpand=1\nCycle=5\n";
  ::setenv("KALVEX_HOME", home.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);

  desktop::DesktopApplication app(argc, argv);
  int exitCode = 0;
  {
    CreateDatabases((home / "LocalData").string());
    tObDate today;
    today.SetToday();
    {
      // This session closes with its block, before the program opens the same databases.
      db::ConnectionParams p;
      p.folder = (home / "LocalData").string();
      db::Session session(p);
      testing::plant::FillPlant(session.OpenDatabase(kDataAlias), today, 12);
    }
    // Who works on which order now: read from the result rows, as the
    // evaluation's reader does.
    testing::FakeEvaluation evaluation;
    runwatch::BindEvaluation(&evaluation);
    // No message is expected on the way: each goes to stderr and makes the exit code 1, while Ok
    // lets the run continue to the remaining pictures.
    desktop::SetMessageBoxHook([&exitCode](const desktop::MessageRequest& r) {
      std::fprintf(stderr, "%s\n", r.text.c_str());
      exitCode = 1;
      return desktop::MessageAnswer::Ok;
    });
    // The log-in window of a fresh installation: the set-up user "default".
    runwatch::RunwatchStart start = runwatch::StartRunwatch(
        "",
        [](runwatch::LoginWindow& login) {
          // Plays the user: the picture has to be taken before the click on OK, which ends the
          // log-in.
          login.show();
          ProcessEventsFor(300);
          login.UserNameEdit().setCurrentText(QStringLiteral("default"));
          ProcessEventsFor(100);
          Save(login, "runwatch_login.png");
          login.OkButton().click();
        },
        false);
    if (!start.run) return 1;
    runwatch::MainWindow& w = *start.window;
    w.resize(1180, 680);
    WaitForPage(w);
    w.MasterView(runwatch::kProjPage).expandAll();
    // Read from the inside: the first top order, its first child and that one's first child, so
    // the row chosen lies on the third level.
    ChooseFirstRow(w, runwatch::kProjPage, w.ProjModel().index(0, 0, w.ProjModel().index(0, 0, w.ProjModel().index(0, 0))));
    w.UpdateStatusBar();
    Save(w, "runwatch_orders.png");

    w.Pages().setCurrentIndex(runwatch::kMitPage);
    WaitForPage(w);
    for (int row = 0; row < w.MitModel().rowCount(); ++row) {
      // Found by RecNo, because the row's position depends on how the page sorts.
      if (w.MitModel().index(row, 0).data(runwatch::kRecNoRole).toInt() == testing::plant::AmAuftrag) {
        ChooseFirstRow(w, runwatch::kMitPage, w.MitModel().index(row, 0));
      }
    }
    Save(w, "runwatch_employees.png");

    w.Pages().setCurrentIndex(runwatch::kRessPage);
    WaitForPage(w);
    ChooseFirstRow(w, runwatch::kRessPage, w.RessModel().index(0, 0));
    Save(w, "runwatch_resources.png");
    // The window goes while the evaluation is still bound; the binding goes before the evaluation
    // itself leaves its block.
    start.window.reset();
    runwatch::BindEvaluation(nullptr);
  }
  // Disconnected before the folder is removed, since the embedded database files lie in it.
  DisconnectDatabases();
  DestroyDataModules();
  fs::remove_all(home);
  return exitCode;
}
