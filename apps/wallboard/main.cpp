// Wallboard: start-up up to its board window: the connect and the start-up
// preparation (without the production-data steps).
#include <cstdio>

#include "common/connection/db_connect.h"
#include "common/base/program_start.h"
#include "common/connection/startup_connect.h"

int main() {
  using namespace kalvex;
  const StartupResult start = RunProgramStartup(WallboardProfile(), "Wallboard", true);
  if (start.Outcome != StartupOutcome::Continue) {
    if (!start.Message.empty()) std::fprintf(stderr, "%s\n", start.Message.c_str());
    return StartupExitCode(start.Outcome);
  }
  std::printf("%s", DescribeStartup().c_str());
  std::printf("%s", DescribeDatabases().c_str());
  if (!ConnectAndPrepare([] { return ConnectAllDatabases(false, false, false); })) return 1;
  std::printf("Datenbank verbunden und vorbereitet; das Anzeigefenster fehlt noch.\n");
  DisconnectDatabases();
  return 0;
}
