// Runwatch: the job monitor.
#include "apps/desktop/desktop_application.h"
#include "apps/desktop/screen_check.h"
#include "apps/runwatch/engine_binding.h"
#include "apps/runwatch/runwatch_start.h"
#include "common/base/global_state.h"
#include "connection/db_connect.h"
#include "common/data/datamodules.h"

int main(int argc, char** argv) {
  using namespace kalvex;
  // Before Qt, whose platform plug-in would abort without a word of ours.
  if (!desktop::ScreenAvailable()) return desktop::EndWithoutScreen("Runwatch");
  desktop::DesktopApplication app(argc, argv);
  runwatch::EngineEvaluation evaluation;
  runwatch::BindEvaluation(&evaluation);
  const std::string firstParameter = argc > 1 ? argv[1] : "";
  runwatch::RunwatchStart start = runwatch::StartRunwatch(firstParameter);
  int exitCode = start.exitCode;
  if (start.run) {
    exitCode = desktop::RunEventLoopEndingOnSigterm([&start] { start.window->EndOnSignal(); });
    // The window tells how it ended: a SIGTERM that arrived as the loop ended.
    if (start.window->Terminated()) exitCode = start.window->ExitCode();
  }
  start.window.reset();
  start.styles.reset();
  if (DBConnected) DisconnectDatabases();
  DestroyDataModules();
  runwatch::BindEvaluation(nullptr);
  return exitCode;
}
