/*
 * Runs a program with posix_spawnp and collects its stdout and stderr through two pipes. Run opens
 * the pipes, spawns, closes its own write ends, drains both pipes and only then waits for the exit
 * status. When a pipe or the spawn fails, Errors says why and ExitCode stays -1. FailureText turns
 * such a result into one message.
 */
#include "apps/service/command_runner.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kalvex {

namespace {

// Closes whatever is still open when it goes out of scope, which covers the early returns of Run.
// Pass it by reference: a copy would close the same descriptors again.
struct Pipe {
  int read = -1;
  int write = -1;
  bool Open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  void CloseRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void CloseWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
};

// Reads both pipes until the child has closed them; reading one after the
// other could block the child on a full pipe.
void Drain(Pipe& out, Pipe& err, CommandResult& result) {
  char buffer[4096];
  while (out.read >= 0 || err.read >= 0) {
    // poll ignores an entry with a negative descriptor, so a closed pipe can keep its place.
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, because a hang-up may come without POLLIN; the read then
      // returns 0 and closes the pipe.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      Pipe& pipe = i == 0 ? out : err;
      const ssize_t n = ::read(pipe.read, buffer, sizeof buffer);
      if (n > 0) (i == 0 ? result.Output : result.Errors).append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR) pipe.CloseRead();
    }
  }
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

CommandResult ProcessCommandRunner::Run(const std::vector<std::string>& argv) {
  CommandResult result;
  if (argv.empty()) return result;
  Pipe out, err;
  if (!out.Open() || !err.Open()) {
    result.Errors = std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  // The error number is the return value; errno is not the source here.
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds a write end, the pipes never report their end and Drain would not
  // return.
  out.CloseWrite();
  err.CloseWrite();
  if (spawned != 0) {
    result.Errors = argv[0] + ": " + std::strerror(spawned);
    return result;
  }
  // Must come before waitpid: a child blocked on a full pipe would never exit.
  Drain(out, err, result);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string FailureText(const std::vector<std::string>& argv, const CommandResult& result) {
  std::string text = Trimmed(result.Errors);
  if (text.empty()) text = Trimmed(result.Output);
  if (text.empty()) {
    // With both outputs blank, {"systemctl", "stop", "x"} and code 5 give "systemctl stop x:
    // Exit-Code 5".
    std::string command;
    for (const auto& a : argv) command += (command.empty() ? "" : " ") + a;
    text = command + ": Exit-Code " + std::to_string(result.ExitCode);
  }
  return text;
}

}  // namespace kalvex
