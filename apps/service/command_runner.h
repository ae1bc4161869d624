// Runs the system's programs that the service host needs (systemctl and the
// user tools). The host only sees this interface, so tests give it a fake
// that records the calls and answers as a test needs.
#pragma once

#include <string>
#include <vector>

namespace kalvex {

struct CommandResult {
  int ExitCode = -1;   // the program's exit code; -1 when it could not run or was killed
  std::string Output;  // what it wrote to stdout
  std::string Errors;  // what it wrote to stderr, or why it could not run
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs argv[0] (looked up in PATH) with the other elements as its
  // arguments, without a shell, and waits for it.
  virtual CommandResult Run(const std::vector<std::string>& argv) = 0;
};

// Starts real processes.
class ProcessCommandRunner : public CommandRunner {
 public:
  CommandResult Run(const std::vector<std::string>& argv) override;
};

// The text to show for a failed command: its error output, else its normal
// output, else the exit code, trimmed of surrounding white space.
std::string FailureText(const std::vector<std::string>& argv, const CommandResult& result);

}  // namespace kalvex
