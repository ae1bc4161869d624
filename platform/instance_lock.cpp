#include "platform/instance_lock.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kalvex {

std::string InstanceLockPath(const std::string& applicationName) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = (runtime && *runtime) ? runtime : "/tmp";
  if (dir.back() != '/') dir.push_back('/');
  return dir + applicationName + ".lock";
}

bool AcquireInstanceLockFailed(const std::string& applicationName) {
  const std::string path = InstanceLockPath(applicationName);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return true;
  }
  // The descriptor stays open on purpose: it holds the lock for the life of the process.
  return false;
}

}  // namespace kalvex
