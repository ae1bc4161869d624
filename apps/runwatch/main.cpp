// Runwatch: start-up up to its windows: the connect for the log-in, the
// connect by the program's profile and the start-up preparation.
#include <cstdio>

#include "common/connection/db_connect.h"
#include "common/base/program_start.h"
#include "common/settings/rights.h"
#include "common/connection/startup_connect.h"

int main() {
  using namespace kalvex;
  const StartupResult start = RunProgramStartup(RunwatchProfile(), "Runwatch", true);
  if (start.Outcome != StartupOutcome::Continue) {
    if (!start.Message.empty()) std::fprintf(stderr, "%s\n", start.Message.c_str());
    return StartupExitCode(start.Outcome);
  }
  std::printf("%s", DescribeStartup().c_str());
  std::printf("%s", DescribeDatabases().c_str());
  // The log-in window works on a connection of its own; the main window then
  // connects by the profile.
  if (!ConnectAllDatabases(false, false, false)) {
    ShowConnectError();
    return 1;
  }
  DisconnectDatabases();
  if (!ConnectAndPrepare([] { return ConnectByProfile(true, false, false); })) return 1;
  LoadMitRights();
  LoadRessRights();
  std::printf("Datenbank verbunden und vorbereitet; das Hauptfenster fehlt noch.\n");
  DisconnectDatabases();
  return 0;
}
