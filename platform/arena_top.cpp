#include "platform/arena_top.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace kalvex {

namespace {

std::atomic<std::size_t> ownThreshold{0};
std::mutex lowering;  // one lowered moment at a time, so each sets back the process's value

// A free of at least 64 KB (glibc's FASTBIN_CONSOLIDATION_THRESHOLD) has
// glibc look at its arena's top; the block is below every mmap threshold
// (glibc's own starts at 128 KB), so it comes from the calling thread's
// arena and its free raises no threshold.
constexpr std::size_t kLookingBlock = 96u << 10;
// The threshold for the moment: glibc's default.
constexpr int kLoweredThreshold = 128 << 10;

}  // namespace

void NoteTrimThreshold(std::size_t bytes) { ownThreshold.store(bytes); }

void ReturnArenaTop() {
  const std::lock_guard<std::mutex> lock(lowering);
  const std::size_t own = ownThreshold.load();
  if (own != 0) mallopt(M_TRIM_THRESHOLD, kLoweredThreshold);
  // volatile: a compiler may drop a malloc whose block is only freed.
  void* volatile block = std::malloc(kLookingBlock);
  std::free(block);
  if (own != 0) mallopt(M_TRIM_THRESHOLD, static_cast<int>(own));
}

}  // namespace kalvex
