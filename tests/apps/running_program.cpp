/*
 * Starts a command through fork and the shell, sends its stdout and stderr to a temporary file,
 * and lets a test watch that file and the process. Reaping the child sets exited_ and status_
 * together, and the questions about exit code and signal rest on both, so they tell something only
 * after a wait, Signal or Terminate has noticed the end. RunCommand is the blocking counterpart
 * that reads a pipe until it closes, and FreePort asks the kernel for a port.
 */
#include "tests/apps/running_program.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace kalvex::testing {

RunningProgram::RunningProgram(const std::string& command) {
  static std::atomic<int> counter{0};
  // The process id keeps test processes apart and the counter the programs within one, as in
  // kalvex_prog_4711_2.out for the second program of process 4711.
  outputFile_ = (std::filesystem::temp_directory_path() /
                 ("kalvex_prog_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".out"))
                    .string();
  // exec replaces the shell by the command, so pid_ is not that of a shell in between, which would
  // take the signal in the program's place.
  const std::string line = "exec " + command + " >" + outputFile_ + " 2>&1";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0 && !exited_) Terminate();
  std::error_code ec;
  std::filesystem::remove(outputFile_, ec);
}

RunResult RunCommand(const std::string& command) {
  RunResult r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.output.append(buf.data(), n);
  const int status = ::pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string RunningProgram::Output() const {
  std::ifstream in(outputFile_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool RunningProgram::Poll() {
  if (exited_ || pid_ <= 0) return exited_;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return exited_;
}

bool RunningProgram::WaitForOutput(const std::string& text, int timeoutMs, const std::string& orText) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto found = [&] {
    const std::string output = Output();
    return output.find(text) != std::string::npos || (!orText.empty() && output.find(orText) != std::string::npos);
  };
  while (std::chrono::steady_clock::now() < end) {
    if (found()) return true;
    // The program may write its last lines and end after the look above, so the file is read once
    // more before answering.
    if (Poll()) return found();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool RunningProgram::WaitForExit(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Poll()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void RunningProgram::Terminate() {
  // Once the child is reaped its id may go to another process, so nothing is signalled after Poll
  // has seen the end.
  if (pid_ <= 0 || Poll()) return;
  ::kill(pid_, SIGTERM);
  if (::waitpid(pid_, &status_, 0) == pid_) exited_ = true;
}

void RunningProgram::Signal(int signal) {
  if (pid_ > 0 && !Poll()) ::kill(pid_, signal);
}

bool RunningProgram::ExitedNormally() const { return exited_ && WIFEXITED(status_); }
int RunningProgram::ExitCode() const { return ExitedNormally() ? WEXITSTATUS(status_) : -1; }
bool RunningProgram::EndedBySigterm() const { return exited_ && WIFSIGNALED(status_) && WTERMSIG(status_) == SIGTERM; }

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then tells which one. The result stays 0 when
  // either call fails.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace kalvex::testing
