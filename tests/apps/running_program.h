// A program started in the background with its output in a file: for the
// desktop programs, which keep running until they are told to end.
#pragma once

#include <sys/types.h>

#include <string>

namespace kalvex::testing {

class RunningProgram {
 public:
  // Runs command (a shell command line) with stdout and stderr in a file.
  explicit RunningProgram(const std::string& command);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  std::string Output() const;
  // Waits until the output holds text (or orText, when given) or the
  // program ended; true when one of them came.
  bool WaitForOutput(const std::string& text, int timeoutMs, const std::string& orText = {});
  // Waits for the end; false when it is still running after timeoutMs.
  bool WaitForExit(int timeoutMs);
  // SIGTERM, then waits for the end.
  void Terminate();
  // A signal without waiting (SIGTERM to see how long the end takes,
  // SIGKILL for a program that did not end).
  void Signal(int signal);

  // The program's process id (the shell execs it).
  pid_t Pid() const { return pid_; }
  bool Exited() const { return exited_; }
  bool ExitedNormally() const;  // ended by itself, not by a signal
  int ExitCode() const;
  bool EndedBySigterm() const;

 private:
  bool Poll();

  std::string outputFile_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// A command run to its end: its exit code (-1 when it could not start or
// did not end by itself) and its stdout and stderr together.
struct RunResult {
  int exitCode = -1;
  std::string output;
};
RunResult RunCommand(const std::string& command);

// A TCP port on 127.0.0.1 that was free a moment ago (for a server the test
// starts as a program).
int FreePort();

}  // namespace kalvex::testing
