// SIGTERM stops the service: the real signal, sent to a service process of
// its own (a child), which must stop its main window and end with 0.
#include "apps/service/term_signal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "apps/service/kalvex_service.h"
#include "apps/service/service_app.h"
#include "apps/service/service_log.h"
#include "platform/trace.h"
#include "tests/apps/service/service_host_fakes.h"

namespace kalvex {
namespace {
namespace fs = std::filesystem;

TEST(TermSignal, ServiceStopsOnSigtermAndEndsWithZero) {
  const fs::path root = fs::temp_directory_path() / ("kalvex_term_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path log = root / "service.log";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);

  const pid_t child = ::fork();
  if (child != 0) ::close(ready[1]);  // a child that ends without a word ends the read below
  if (child == 0) {
    SetTraceSink([](std::string_view) {});
    testing::FakeSystem system(root);
    testing::ScriptedTerminal terminal;
    ServiceHostSetup setup;
    setup.UnitFolder = root.string();
    setup.Runner = &system;
    setup.Console = &terminal;
    setup.Environment = [](const std::string& name) -> std::optional<std::string> {
      if (name == "KALVEX_SERVICE") return "1";
      return std::nullopt;
    };
    std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false;
    ServiceHooks hooks;
    hooks.CreateMainWindow = [&] { (void)!::write(ready[1], "r", 1); };
    hooks.RunMainLoop = [&] {
      std::unique_lock lock(mutex);
      wake.wait(lock, [&] { return stopRequested; });
      return 7;  // what the loop answers is not what a stopped service ends with
    };
    hooks.RequestStop = [&] {
      std::lock_guard lock(mutex);
      stopRequested = true;
      wake.notify_one();
    };
    hooks.StopMainWindow = [&] { std::ofstream(log, std::ios::app) << "StopServer, disconnect\n"; };
    TkalvexServiceApp host(setup);
    const HostOutcome outcome = host.Run(CommandLine({"/LOGFILE:" + log.string()}), "Selfdesk", "Kalvex ESS Server", hooks);
    ::_exit(outcome.Ended ? outcome.ExitCode : 99);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(text.str().ends_with("run service\nStart service\nstarted\nStopServer, disconnect\nStopped\n"))
      << text.str();
  ::close(ready[0]);
  fs::remove_all(root);
}

TEST(TermSignal, ASigtermDuringTheStartEndsTheServiceWithoutItsLoop) {
  const ServiceLog log;
  TkalvexService service(log, false, [](std::chrono::milliseconds) {});
  std::atomic<bool> stopAsked{false};
  bool looped = false, stopped = false;
  ServiceHooks hooks;
  hooks.CreateMainWindow = [&] {
    // The stop arrives while the application is being built: there is no
    // loop yet for it to end.
    ::raise(SIGTERM);
    for (int i = 0; i < 200 && !stopAsked; ++i) ::usleep(5000);
  };
  hooks.RunMainLoop = [&] {
    looped = true;
    return 7;
  };
  hooks.RequestStop = [&] { stopAsked = true; };
  hooks.StopMainWindow = [&] { stopped = true; };
  EXPECT_EQ(service.Run(hooks, {}), 0);
  EXPECT_TRUE(stopAsked);
  EXPECT_FALSE(looped);
  EXPECT_TRUE(stopped);
}

TEST(TermSignal, TheWatcherRestoresTheFormerHandlingWhenItEnds) {
  struct sigaction before = {};
  ::sigaction(SIGTERM, nullptr, &before);
  int calls = 0;
  {
    TermSignalWatcher watcher([&] { ++calls; });
    EXPECT_THROW(TermSignalWatcher second([] {}), std::logic_error);
    ::raise(SIGTERM);
    for (int i = 0; i < 200 && !watcher.Signalled(); ++i) ::usleep(5000);
    EXPECT_TRUE(watcher.Signalled());
  }
  EXPECT_EQ(calls, 1);
  struct sigaction after = {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A flood of SIGTERMs while the stop runs (the watcher busy in its
// callback) fills the pipe to the watcher: the handler's write must not
// block the thread the signal interrupted.
TEST(TermSignal, AFloodOfSigtermsWhileTheStopRunsNeverBlocksTheSignalledThread) {
  std::mutex mutex;
  std::condition_variable wake;
  bool release = false;
  TermSignalWatcher watcher([&] {
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return release; });
  });
  ::raise(SIGTERM);
  for (int i = 0; i < 200 && !watcher.Signalled(); ++i) ::usleep(5000);
  ASSERT_TRUE(watcher.Signalled());
  std::atomic<bool> raised{false};
  // More signals than a pipe holds bytes (64 KiB by default).
  std::thread flood([&] {
    for (int i = 0; i < 70000; ++i) ::raise(SIGTERM);
    raised = true;
  });
  for (int i = 0; i < 1000 && !raised; ++i) ::usleep(5000);
  const bool neverBlocked = raised;
  {
    const std::lock_guard lock(mutex);
    release = true;
  }
  wake.notify_all();
  flood.join();
  EXPECT_TRUE(neverBlocked) << "the signal handler blocked on the full pipe";
}

}  // namespace
}  // namespace kalvex
