/*
 * Takes the program from its startup checks through database connection and log-in to the shown
 * main window. Each stage that ends the start returns early with an exit code and no window; only
 * the last lines can set run. The log-in works on its own connection phase, which is closed before
 * the main window is built.
 */
#include "apps/runwatch/runwatch_start.h"

#include <QApplication>

#include "apps/desktop/message_boxes.h"
#include "apps/runwatch/login_window.h"
#include "apps/runwatch/runwatch_state.h"
#include "common/base/base_ini.h"
#include "common/base/global_state.h"
#include "common/base/program_start.h"
#include "connection/db_connect.h"
#include "platform/held_locks.h"

namespace kalvex::runwatch {

RunwatchStart StartRunwatch(const std::string& firstParameter, const LoginRunner& runLogin, bool maximized) {
  RunwatchStart start;
  QApplication::setApplicationName(kApplicationName);
  const StartupResult startup = RunProgramStartup(RunwatchProfile(), kApplicationName, true);
  if (startup.Outcome != StartupOutcome::Continue) {
    if (!startup.Message.empty()) desktop::ShowErrorMessage(startup.Message);
    start.exitCode = StartupExitCode(startup.Outcome);
    return start;
  }
  desktop::InstallConnectMessageBoxes();

  bool loggedIn = false;
  if (ConnectAllDatabases(false, false, false)) {
    {
      // The inner block destroys the log-in window before the databases are disconnected below;
      // its result is copied out first.
      LoginWindow login;
      if (runLogin) {
        runLogin(login);
      } else {
        CheckNoLockHeld("log-in window");
        login.exec();
      }
      loggedIn = login.LoggedIn();
    }
    if (DBConnected) DisconnectDatabases();
  } else {
    ShowConnectError();
    // An embedded database that is not local gets no second message after ShowConnectError.
    if (BaseIni.Local) {
      desktop::ShowErrorMessage("Lokalen Datenbankserver nicht gefunden!");
    } else if (!BaseIni.Embedded) {
      desktop::ShowErrorMessage("Datenbankserver (" + BaseIni.ConnectStr + ") nicht gefunden!");
    }
    start.exitCode = 1;
    return start;
  }
  // Leaving without a log-in is a normal end, code 0, unlike the failed connection's 1.
  if (!loggedIn) {
    start.exitCode = 0;
    return start;
  }

  MainModulesCreating = true;
  start.styles = std::make_unique<desktop::GuiEssentials>();
  start.window = std::make_unique<MainWindow>(firstParameter);
  MainModulesCreating = false;
  if (maximized) {
    start.window->showMaximized();
  } else {
    start.window->show();
  }
  // The window may already have terminated while being built or shown; then its own exit code is
  // passed on.
  start.run = !start.window->Terminated();
  if (!start.run) start.exitCode = start.window->ExitCode();
  return start;
}

}  // namespace kalvex::runwatch
