/*
 * Picks the benchmark sizes out of the command line and closes the gap they leave in argv, so that
 * another parser can read the rest.
 */
#include "bench/support/sizes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace kalvex::bench {

namespace {

constexpr const char* kFlag = "--sizes=";

std::vector<int> ParseSizes(const char* list) {
  std::vector<int> sizes;
  const char* p = list;
  while (*p != '\0') {
    char* end = nullptr;
    const long size = std::strtol(p, &end, 10);
    // No digit read leaves end at p, as in "10,,20". The upper bound also rejects strtol's
    // overflow value and keeps the cast to int lossless. A trailing comma passes: "10," gives
    // {10}.
    if (end == p || size <= 0 || size > 10'000'000 || (*end != ',' && *end != '\0')) {
      std::fprintf(stderr, "--sizes: expected positive numbers separated by commas, got \"%s\"\n", list);
      std::exit(2);
    }
    sizes.push_back(static_cast<int>(size));
    p = *end == ',' ? end + 1 : end;
  }
  if (sizes.empty()) {
    std::fprintf(stderr, "--sizes: no size given\n");
    std::exit(2);
  }
  return sizes;
}

}  // namespace

std::vector<int> TakeSizes(int& argc, char** argv, std::vector<int> defaults) {
  std::vector<int> sizes = std::move(defaults);
  // Slot 0, the program name, stays. kept never passes i, so arguments can be moved down in place.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) {
      sizes = ParseSizes(argv[i] + std::strlen(kFlag));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return sizes;
}

}  // namespace kalvex::bench
