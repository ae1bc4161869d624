// Wallboard: the presence board.
#include "apps/desktop/desktop_application.h"
#include "apps/desktop/screen_check.h"
#include "apps/wallboard/wallboard_start.h"
#include "common/base/global_state.h"
#include "connection/db_connect.h"
#include "common/data/datamodules.h"

int main(int argc, char** argv) {
  using namespace kalvex;
  // Before Qt, whose platform plug-in would abort without a word of ours.
  if (!desktop::ScreenAvailable()) return desktop::EndWithoutScreen("Wallboard");
  desktop::DesktopApplication app(argc, argv);
  wallboard::WallboardStart start = wallboard::StartWallboard();
  int exitCode = start.exitCode;
  if (start.run) {
    exitCode = desktop::RunEventLoopEndingOnSigterm([&start] { start.window->EndOnSignal(); });
    // The window tells how it ended: a SIGTERM that arrived as the loop ended.
    if (start.window->Terminated()) exitCode = start.window->ExitCode();
  }
  start.window.reset();
  start.styles.reset();
  // A second instance ends without a word, the connection's trace lines included.
  if (DBConnected) DisconnectDatabases();
  DestroyDataModules();
  return exitCode;
}
