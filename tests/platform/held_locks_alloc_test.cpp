// A NamedLock whose recording of the holder fails for want of memory
// (Debug builds) leaves its mutex free: the caller's guard was never made,
// so nothing else would unlock it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "platform/debug_check.h"
#include "platform/held_locks.h"

namespace {
thread_local bool failNextAllocation = false;
}  // namespace

void* operator new(std::size_t size) {
  if (failNextAllocation) {
    failNextAllocation = false;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kalvex {
namespace {

// Whether another thread can take the lock now.
template <class Lock>
bool FreeForAnotherThread(Lock& lock) {
  bool taken = false;
  std::thread([&] {
    taken = lock.try_lock();
    if (taken) lock.unlock();
  }).join();
  return taken;
}

TEST(NamedLockRecording, AFailedRecordingLeavesTheMutexFree) {
  if (!kDebugChecks) GTEST_SKIP() << "only Debug builds record the holder";
  NamedMutex plain("Testsperre");
  NamedRecursiveMutex recursive("Rekursive Testsperre");
  // On a thread of its own, whose list of held locks is still empty: its
  // first entry allocates.
  std::thread([&] {
    failNextAllocation = true;
    EXPECT_THROW(plain.lock(), std::bad_alloc);
    EXPECT_TRUE(HeldLocks().empty());
    failNextAllocation = true;
    EXPECT_THROW((void)recursive.try_lock(), std::bad_alloc);
    failNextAllocation = false;
  }).join();
  EXPECT_TRUE(FreeForAnotherThread(plain));
  EXPECT_TRUE(FreeForAnotherThread(recursive));
}

}  // namespace
}  // namespace kalvex
