#include "connection/embedded_files_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/private_files.h"

namespace kalvex {

namespace {

// A record holds "<program> <pid>" padded with zero bytes.
constexpr off_t kRecordSize = 64;
constexpr off_t kGateByte = 0;
constexpr off_t kToolRecord = kRecordSize;
// Programs of one installation on one machine: far fewer than this; one
// that finds no free record still holds the gate, only unnamed.
constexpr int kProgramRecords = 256;

off_t ProgramRecord(int i) { return kRecordSize * (2 + i); }

// An open file description lock on one byte, without waiting.
bool LockByte(int fd, short type, off_t at) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether another open file description holds a lock on the byte.
bool ByteLockedElsewhere(int fd, off_t at) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

void WriteRecord(int fd, off_t at, const std::string& program) {
  char record[kRecordSize] = {};
  const std::string text = program.substr(0, kRecordSize - 24) + " " + std::to_string(::getpid());
  std::memcpy(record, text.data(), text.size());
  [[maybe_unused]] const ssize_t written = ::pwrite(fd, record, sizeof record, at);
}

std::optional<EmbeddedFilesHolder> ReadRecord(int fd, off_t at) {
  char record[kRecordSize + 1] = {};
  if (::pread(fd, record, kRecordSize, at) <= 0) return std::nullopt;
  const std::string text(record);
  const std::size_t blank = text.rfind(' ');
  if (blank == std::string::npos || blank == 0) return std::nullopt;
  EmbeddedFilesHolder holder;
  holder.program = text.substr(0, blank);
  holder.pid = std::strtol(text.c_str() + blank + 1, nullptr, 10);
  return holder;
}

int OpenLockFile(const std::string& folder) {
  const std::string path = EmbeddedFilesLockPath(folder);
  CreatePrivateFile(path);
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

// The process's shared hold: one open file description for the process.
struct SharedHold {
  std::mutex mutex;
  int fd = -1;
  std::string folder;
};

SharedHold& Shared() {
  static SharedHold hold;
  return hold;
}

}  // namespace

std::string HoldersText(const std::vector<EmbeddedFilesHolder>& holders) {
  std::string text;
  for (const EmbeddedFilesHolder& h : holders)
    text += (text.empty() ? "" : ", ") + h.program + " (PID " + std::to_string(h.pid) + ")";
  return text;
}

std::string EmbeddedFilesLockPath(const std::string& folder) { return folder + "/" + kEmbeddedFilesLockName; }

std::optional<EmbeddedFilesHolder> HoldEmbeddedFiles(const std::string& folder, const std::string& program) {
  SharedHold& hold = Shared();
  const std::lock_guard guard(hold.mutex);
  if (hold.fd >= 0 && hold.folder == folder) return std::nullopt;
  if (hold.fd >= 0) ::close(hold.fd);
  hold.fd = -1;
  const int fd = OpenLockFile(folder);
  if (fd < 0) return std::nullopt;
  // The record first, so that whoever finds the gate held can name us.
  for (int i = 0; i < kProgramRecords; ++i) {
    if (!LockByte(fd, F_WRLCK, ProgramRecord(i))) continue;
    WriteRecord(fd, ProgramRecord(i), program);
    break;
  }
  if (!LockByte(fd, F_RDLCK, kGateByte)) {
    const int error = errno;
    std::optional<EmbeddedFilesHolder> tool;
    if (error == EAGAIN || error == EACCES) {
      tool = ReadRecord(fd, kToolRecord);
      if (!tool) tool = EmbeddedFilesHolder{"kalvex-db", 0};
    }
    ::close(fd);  // our record's lock goes with it
    return tool;
  }
  hold.fd = fd;
  hold.folder = folder;
  return std::nullopt;
}

void ReleaseEmbeddedFiles() {
  SharedHold& hold = Shared();
  const std::lock_guard guard(hold.mutex);
  if (hold.fd >= 0) ::close(hold.fd);
  hold.fd = -1;
  hold.folder.clear();
}

ExclusiveEmbeddedFiles::ExclusiveEmbeddedFiles(const std::string& folder, const std::string& program) {
  fd_ = OpenLockFile(folder);
  // A folder without a lock file that cannot have one (read-only) has no
  // program writing in it either.
  if (fd_ < 0) {
    taken_ = true;
    return;
  }
  if (LockByte(fd_, F_WRLCK, kGateByte)) {
    WriteRecord(fd_, kToolRecord, program);
    taken_ = true;
    return;
  }
  for (int i = 0; i < kProgramRecords; ++i) {
    if (!ByteLockedElsewhere(fd_, ProgramRecord(i))) continue;
    if (std::optional<EmbeddedFilesHolder> holder = ReadRecord(fd_, ProgramRecord(i))) holders_.push_back(*holder);
  }
}

ExclusiveEmbeddedFiles::~ExclusiveEmbeddedFiles() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kalvex
