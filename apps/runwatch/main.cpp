// Runwatch: start-up up to the connection.
#include <cstdio>

#include "common/program_start.h"

int main() {
  using namespace kalvex;
  const StartupResult start = RunProgramStartup(RunwatchProfile(), "Runwatch", true);
  if (start.Outcome != StartupOutcome::Continue) {
    if (!start.Message.empty()) std::fprintf(stderr, "%s\n", start.Message.c_str());
    return StartupExitCode(start.Outcome);
  }
  std::printf("%s", DescribeStartup().c_str());
  return 0;
}
