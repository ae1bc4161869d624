// Selfdesk: start-up up to the connection.
#include <cstdio>

#include "common/program_start.h"

int main() {
  using namespace kalvex;
  const StartupResult start = RunProgramStartup(SelfdeskProfile(), "Selfdesk", false);
  if (start.Outcome != StartupOutcome::Continue) {
    if (!start.Message.empty()) std::fprintf(stderr, "%s\n", start.Message.c_str());
    return StartupExitCode(start.Outcome);
  }
  std::printf("%s", DescribeStartup().c_str());
  return 0;
}
