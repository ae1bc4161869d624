// A test's own throw-away PostgreSQL cluster, and freezing it.
#include "tests/support/own_pg_cluster.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kalvex::testing {

namespace {

namespace fs = std::filesystem;

// The script's stdout and stderr come back as one text, while its exit status is dropped. The
// constructor therefore judges a start by the env file and not by this result. A failed popen
// yields an empty string.
std::string RunScript(const std::string& verb, const std::string& folder) {
  const std::string command =
      std::string("bash ") + KALVEX_PG_TEST_CLUSTER_SCRIPT + " " + verb + " " + folder + " 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
    ::pclose(pipe);
  }
  return output;
}

// The parent pid of a process, from /proc/<pid>/stat; -1 when gone.
pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field, the process name in parentheses, may itself hold spaces or parentheses, so
  // the search runs from the end. With "812 (postgres) S 790 ...", close + 2 lands on "S", and the
  // two reads give state 'S' and parent 790.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  char state = 0;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

}  // namespace

OwnPgCluster::OwnPgCluster() {
  folder_ = (fs::temp_directory_path() / ("kalvex_own_pg_" + std::to_string(::getpid()) + "_" +
                                          std::to_string(reinterpret_cast<std::uintptr_t>(this))))
                .string();
  // Clearing first keeps an env file left by an earlier process with the same pid and address from
  // passing for this cluster's.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  startOutput_ = RunScript("start", folder_);
  cluster_ = ReadPgTestClusterFile(folder_ + "/pg_test_cluster/env");
}

OwnPgCluster::~OwnPgCluster() {
  RunScript("stop", folder_);
  // The error_code overload reports a failed removal without throwing, which matters inside a
  // destructor.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string OwnPgCluster::DataFolder() const {
  if (!cluster_) return {};
  std::ifstream envFile(folder_ + "/pg_test_cluster/env");
  std::string line, dir;
  while (std::getline(envFile, line))
    if (line.rfind("KALVEX_PG_DIR=", 0) == 0) dir = line.substr(14);
  return dir.empty() ? dir : dir + "/data";
}

bool OwnPgCluster::Control(const std::string& pgCtlArguments) {
  const std::string data = DataFolder();
  if (data.empty()) return false;
  const char* bin = std::getenv("KALVEX_PG_BIN");
  const std::string pgCtl = std::string(bin != nullptr ? bin : "/usr/lib/postgresql/15/bin") + "/pg_ctl";
  // pg_ctl refuses to run as root, so a root caller switches to the postgres user. The callers
  // pass -w, which makes pg_ctl wait for the outcome, so exit status 0 means the stop or restart
  // completed.
  const std::string command = std::string(::geteuid() == 0 ? "runuser -u postgres -- " : "") + pgCtl + " -D " +
                              data + " " + pgCtlArguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

bool OwnPgCluster::StopServer() { return Control("-m fast -w stop"); }

bool OwnPgCluster::RestartServer() { return Control("-m fast -w restart"); }

std::vector<pid_t> OwnPgCluster::ServerProcesses() const {
  std::vector<pid_t> pids;
  const std::string data = DataFolder();
  if (data.empty()) return pids;
  std::ifstream pidFile(data + "/postmaster.pid");
  pid_t postmaster = -1;
  // The first line of postmaster.pid is the postmaster's pid. A missing file fails the read and
  // gives an empty list.
  if (!(pidFile >> postmaster) || postmaster <= 0) return pids;
  pids.push_back(postmaster);
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names in /proc are processes; this also keeps std::stol from throwing on the
    // others.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (ParentOf(pid) == postmaster) pids.push_back(pid);
  }
  return pids;
}

FrozenPgCluster::FrozenPgCluster(const OwnPgCluster& cluster) {
  // Only processes that took the signal are remembered, so the destructor resumes exactly those.
  for (const pid_t pid : cluster.ServerProcesses())
    if (::kill(pid, SIGSTOP) == 0) stopped_.push_back(pid);
}

FrozenPgCluster::~FrozenPgCluster() {
  for (const pid_t pid : stopped_) ::kill(pid, SIGCONT);
}

}  // namespace kalvex::testing
