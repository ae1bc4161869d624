// Selfdesk's server start: a port that is taken is traced and tried again
// until it is free; the start warns about plain HTTP and an empty key.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "apps/selfdesk/server/ess_server.h"
#include "tests/apps/selfdesk/trace_capture.h"

namespace kalvex::selfdesk {
namespace {

TEST(EssServer, TakenPortIsRetriedUntilFree) {
  const testing::TraceCapture traces;
  auto traced = [&](const std::string& text) { return traces.Traced(text); };

  httplib::Server blocker;
  const int port = blocker.bind_to_any_port("0.0.0.0");
  ASSERT_GT(port, 0);
  std::thread blocking([&] { blocker.listen_after_bind(); });

  const auto folder = std::filesystem::temp_directory_path() / ("kalvex_ess_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);  // no Selfdesk.INI in it
  Tdm_ESS_Server server;
  server.SetIniFolder(folder.string());
  server.SetPortOverride(port);
  server.SetRetryInterval(std::chrono::milliseconds(100));
  server.StartServer();
  for (int i = 0; i < 100 && !traced("cannot listen"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(traced("cannot listen"));
  EXPECT_FALSE(server.Listening());
  EXPECT_EQ(server.Settings().serverPort, 80);  // the file's default; the test's port overrides it

  blocker.stop();
  blocking.join();
  for (int i = 0; i < 300 && !server.Listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(server.Listening());
  EXPECT_EQ(server.Port(), port);
  EXPECT_TRUE(traced("warning: plain HTTP"));
  EXPECT_TRUE(traced("warning: no SecureKey"));
  server.StopServer();
  EXPECT_FALSE(server.Listening());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kalvex::selfdesk
