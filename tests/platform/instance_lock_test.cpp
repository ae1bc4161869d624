/*
 * Tries one named lock from forked processes: a child takes and holds it, and further children ask
 * for it before and after the holder is killed.
 */
#include "platform/instance_lock.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kalvex {
namespace {

// Runs the check in a fresh process, as a second program start would.
bool SecondStartRefused(const std::string& name) {
  const pid_t pid = ::fork();
  // _exit skips the exit handlers inherited from the test program; status 1 means refused.
  if (pid == 0) ::_exit(AcquireInstanceLockFailed(name) ? 1 : 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(InstanceLock, SecondInstanceRefusedWhileFirstRunsAcceptedAfterItWasKilled) {
  const std::string name = "KalvexLockTest" + std::to_string(::getpid());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t first = ::fork();
  if (first == 0) {
    const bool refused = AcquireInstanceLockFailed(name);
    const char c = refused ? 'r' : 'k';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  // Blocks until the child has tried the lock, so the second start cannot come first.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'k');
  EXPECT_TRUE(SecondStartRefused(name));

  ::kill(first, SIGKILL);  // a crash: nobody cleans up
  ::waitpid(first, nullptr, 0);
  // SIGKILL let the holder run no cleanup: its end alone must free the lock.
  EXPECT_FALSE(SecondStartRefused(name));
  ::close(ready[0]);
  ::close(ready[1]);
  ::unlink(InstanceLockPath(name).c_str());
}

}  // namespace
}  // namespace kalvex
