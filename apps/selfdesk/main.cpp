// Selfdesk: start-up up to its server: the connect and the start-up preparation.
#include <cstdio>

#include "common/connection/db_connect.h"
#include "common/base/program_start.h"
#include "common/connection/startup_connect.h"

int main() {
  using namespace kalvex;
  const StartupResult start = RunProgramStartup(SelfdeskProfile(), "Selfdesk", false);
  if (start.Outcome != StartupOutcome::Continue) {
    if (!start.Message.empty()) std::fprintf(stderr, "%s\n", start.Message.c_str());
    return StartupExitCode(start.Outcome);
  }
  std::printf("%s", DescribeStartup().c_str());
  std::printf("%s", DescribeDatabases().c_str());
  if (!ConnectAndPrepare([] { return ConnectAllDatabases(Profile.CacheWanted, false, false); })) return 1;
  std::printf("Datenbank verbunden und vorbereitet; der HTTP-Server fehlt noch.\n");
  DisconnectDatabases();
  return 0;
}
