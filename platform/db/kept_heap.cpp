#include "platform/db/kept_heap.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/arena_top.h"

namespace kalvex::db {

namespace {

bool EnvironmentSetsThresholds() {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables != nullptr &&
      (std::strstr(tunables, "malloc.trim_threshold") != nullptr ||
       std::strstr(tunables, "malloc.mmap_threshold") != nullptr)) {
    return true;
  }
  return std::getenv("MALLOC_TRIM_THRESHOLD_") != nullptr || std::getenv("MALLOC_MMAP_THRESHOLD_") != nullptr;
}

bool SetThresholds() {
  if (EnvironmentSetsThresholds()) return false;
  // Without effect under a sanitizer's allocator; harmless there.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlockBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptHeapBytes));
  // The threads' arena tops are kept too; a flood's owner may give its
  // thread's back (platform/arena_top.h).
  NoteTrimThreshold(kKeptHeapBytes);
  return true;
}

}  // namespace

void KeepFreedHeap() {
  static const bool once = SetThresholds();
  (void)once;
}

}  // namespace kalvex::db
