// Who has the embedded databases of a data folder open, and the one tool
// run that must have them to itself (kalvex-db copy and pack).
//
// A file beside the databases, "kalvex_files.lock", carries open file
// description locks (F_OFD_SETLK): the kernel drops them when the last
// descriptor of the description closes, so a program killed by SIGKILL
// leaves nothing behind, and unlike fcntl's process locks they survive the
// process closing another descriptor of the same file (SQLite does that on
// its own files, never on this one, but a library might).
//
// Layout: byte 0 is the gate, held shared by every program for as long as
// it has the databases open and exclusively by the tool. The kernel cannot
// say who holds a lock (F_OFD_GETLK answers pid -1), so each program also
// locks one record of kRecordSize bytes of its own, past the gate, and
// writes its name and process id into it before it takes the gate; the
// tool, refused at the gate, names the holders of the records still
// locked. A record whose lock is gone is stale and read by nobody. The
// record right after the gate names the tool while it holds the gate.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kalvex {

inline constexpr const char* kEmbeddedFilesLockName = "kalvex_files.lock";

// A program or tool run that holds the lock, as its record names it.
struct EmbeddedFilesHolder {
  std::string program;
  long pid = 0;
};

// "Selfdesk (PID 4711), Runwatch (PID 4712)"
std::string HoldersText(const std::vector<EmbeddedFilesHolder>& holders);

// The lock file of a data folder.
std::string EmbeddedFilesLockPath(const std::string& folder);

// The process's shared hold on the databases of folder, named program, kept
// until ReleaseEmbeddedFiles or the end of the process. Answers nullopt when
// held (also when this process holds it already), else the tool that holds
// the files now: the caller must not open them. Holding another folder
// first lets go of the one held before. A lock file that cannot be opened
// or locked (a read-only folder) is no refusal: the open of the databases
// then says what is wrong. Any thread.
std::optional<EmbeddedFilesHolder> HoldEmbeddedFiles(const std::string& folder, const std::string& program);
void ReleaseEmbeddedFiles();

// The tool's hold: the gate taken exclusively without waiting. When Taken()
// is false, Holders() names the programs that have the files open (empty
// when they let go meanwhile). Released by the destructor.
class ExclusiveEmbeddedFiles {
 public:
  ExclusiveEmbeddedFiles(const std::string& folder, const std::string& program);
  ~ExclusiveEmbeddedFiles();
  ExclusiveEmbeddedFiles(const ExclusiveEmbeddedFiles&) = delete;
  ExclusiveEmbeddedFiles& operator=(const ExclusiveEmbeddedFiles&) = delete;

  bool Taken() const { return taken_; }
  const std::vector<EmbeddedFilesHolder>& Holders() const { return holders_; }

 private:
  int fd_ = -1;
  bool taken_ = false;
  std::vector<EmbeddedFilesHolder> holders_;
};

}  // namespace kalvex
