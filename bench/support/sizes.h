// The sizes (employees, order nodes) a benchmark program runs at.
//
// Each program has its own defaults, the sizes its goals name. A larger
// plant is measured by giving others on the command line:
//   --sizes=1000,10000,50000
// The flag is taken out of argv before Google Benchmark reads the rest, so
// it combines with --benchmark_filter and the like.
#pragma once

#include <vector>

namespace kalvex::bench {

// The sizes given with --sizes=..., else `defaults`. Stops the program with
// a message on a malformed list (a size that is not a positive number).
std::vector<int> TakeSizes(int& argc, char** argv, std::vector<int> defaults);

}  // namespace kalvex::bench
