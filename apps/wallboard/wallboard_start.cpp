/*
 * Takes the program from its start-up checks to the shown window and reports whether the event
 * loop is to run or which code to end with.
 */
#include "apps/wallboard/wallboard_start.h"

#include <QApplication>

#include "apps/desktop/message_boxes.h"
#include "common/base/program_start.h"

namespace kalvex::wallboard {

WallboardStart StartWallboard(bool maximized) {
  WallboardStart start;
  QApplication::setApplicationName(kApplicationName);
  const StartupResult startup = RunProgramStartup(WallboardProfile(), kApplicationName, true);
  if (startup.Outcome != StartupOutcome::Continue) {
    if (!startup.Message.empty()) desktop::ShowErrorMessage(startup.Message);
    start.exitCode = StartupExitCode(startup.Outcome);
    return start;
  }
  desktop::InstallConnectMessageBoxes();
  start.styles = std::make_unique<desktop::GuiEssentials>();
  start.window = std::make_unique<BoardWindow>();
  if (maximized) {
    start.window->showMaximized();
  } else {
    start.window->show();
  }
  // The first show already connects and prepares inside showEvent, so a failed start is known
  // here, before the event loop runs.
  if (start.window->Terminated()) {
    start.exitCode = start.window->ExitCode();
    return start;
  }
  start.run = true;
  return start;
}

}  // namespace kalvex::wallboard
