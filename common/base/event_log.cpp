#include "common/base/event_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <ctime>
#include <mutex>

#include "common/base/program_profile.h"
#include "platform/trace.h"

namespace kalvex {

namespace {

std::mutex settingsMutex;
std::string logPath;
std::atomic<bool> logEnabled{false};
std::atomic<std::uintmax_t> rotationBytes{kEventLogRotationBytes};
// The log could not be written and the trace said so: once per path set.
std::atomic<bool> failureSaid{false};

// A log that was asked for and cannot be written loses every line; the
// trace (standard error) says so once, instead of nothing at all.
void SayNotWritable(const std::string& path, int error) {
  if (failureSaid.exchange(true)) return;
  Trace("The event log " + path + " cannot be written (" + std::strerror(error) +
        "): its lines are lost until the folder or file can be written");
}

// The programs' group shares the log as it shares their settings: a file
// this process makes is 0660 whatever the umask (the usual 022 would leave
// the group without write, and its lines would be lost without a word); an
// existing one keeps its mode, as the database files do.
int OpenForAppend(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd >= 0) {
      ::fchmod(fd, 0660);
      return fd;
    }
    if (errno != EEXIST) return fd;  // else another process made it just now
  }
  return -1;
}

// Begins the file afresh when it reached the limit. Under an exclusive lock
// on the file, and only when the path still names the file this process
// opened: of two processes that found it full, one renames, the other then
// finds a new file at the path and writes there.
int RotateIfFull(const std::string& path, int fd, std::size_t adding) {
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || static_cast<std::uintmax_t>(opened.st_size) + adding < rotationBytes) return fd;
  if (::flock(fd, LOCK_EX) != 0) return fd;
  struct stat named {};
  const bool same = ::stat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
  if (same) ::rename(path.c_str(), (path + ".old").c_str());
  ::flock(fd, LOCK_UN);
  const int fresh = OpenForAppend(path);
  if (fresh < 0) return fd;
  ::close(fd);
  return fresh;
}

std::string Stamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local {};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

void SetEventLog(const std::string& path, bool enabled) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  if (path != logPath || !enabled) failureSaid = false;
  logPath = path;
  logEnabled = enabled;
}

std::string EventLogPath() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return logPath;
}

void WriteEventLog(const std::string& text) {
  if (!logEnabled) return;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(settingsMutex);
    path = logPath;
  }
  if (path.empty()) return;
  std::string line = Stamp() + " " + ApplicationName + "[" + std::to_string(::getpid()) + "] ";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;  // one line, whatever the text holds
  line += '\n';
  int fd = OpenForAppend(path);
  if (fd < 0) {
    SayNotWritable(path, errno);
    return;
  }
  fd = RotateIfFull(path, fd, line.size());
  // One write: appended whole, never mixed with another process's line.
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) SayNotWritable(path, errno);
  ::close(fd);
}

std::uintmax_t SetEventLogRotationBytes(std::uintmax_t bytes) { return rotationBytes.exchange(bytes); }

}  // namespace kalvex
