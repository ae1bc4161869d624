// Selfdesk's ends on a PostgreSQL server of the test's own, on the desktop
// and as a service: SIGTERM while a call waits on a server that stopped
// answering (its processes stopped) ends it within a few seconds with 0 and
// the terminate action's lines; a server that goes away ends it with 1
// after one reconnect.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <vector>
#include <string>
#include <thread>
#include <utility>

#include "tests/apps/running_program.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/support/own_pg_cluster.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace {

namespace fs = std::filesystem;
using kalvex::testing::RunningProgram;

class SelfdeskStop : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!own_.Cluster()) {
      if (std::getenv("CI") != nullptr) FAIL() << "CI is set but the throw-away cluster did not start\n"
                                               << own_.StartOutput();
      GTEST_SKIP() << "no throw-away PostgreSQL cluster: " << own_.StartOutput();
    }
    home_ = fs::temp_directory_path() / ("kalvex_sdstop_" + std::to_string(::getpid()) + (Service() ? "_svc" : ""));
    fs::remove_all(home_);
    fs::create_directories(home_);
    fs::permissions(home_, fs::perms::owner_all, fs::perm_options::replace);
    env_ = "env -u DISPLAY -u WAYLAND_DISPLAY -u INVOCATION_ID -u KALVEX_SERVICE KALVEX_HOME=" + home_.string() +
           " XDG_RUNTIME_DIR=" + home_.string() + " PGPASSFILE=" + own_.Cluster()->passFile;
    std::ofstream(home_ / "KALVEXBASE.INI") << "[Database]\nConnectStr=" << own_.Cluster()->host
                                            << "\nServerPort=" << own_.Cluster()->port
                                            << "\nSecurePort=" << own_.Cluster()->port << "\n";
    port_ = kalvex::testing::FreePort();
    std::ofstream(home_ / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nServerPort=" << port_ << "\n";
    ASSERT_EQ(std::system((env_ + " " + KALVEX_DB_EXE + " create >/dev/null 2>&1").c_str()), 0);
  }

  void TearDown() override { fs::remove_all(home_); }

  bool Service() const { return GetParam(); }

  int Call(const std::string& path, const std::string& body, int timeoutSeconds) const {
    return CallBody(path, body, timeoutSeconds).first;
  }

  // status and body of a call; status 0 when nothing answered.
  std::pair<int, std::string> CallBody(const std::string& path, const std::string& body, int timeoutSeconds) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(timeoutSeconds, 0);
    const auto res = client.Post(path, body, "application/json");
    if (!res) return {0, std::string()};
    return {res->status, res->body};
  }

  std::string SelfdeskCommand() const {
    return env_ + (Service() ? " KALVEX_SERVICE=1 " : " QT_QPA_PLATFORM=offscreen ") + SELFDESK_EXE +
           (Service() ? "" : " /INTERACTIVE");
  }

  bool Serving(RunningProgram& server) const {
    return server.WaitForOutput("Datenkanal gestartet, wartet an Adresse 127.0.0.1:" + std::to_string(port_), 120000,
                                "Meldung: ");
  }

  // The first log-in after the start, tried until the port answers.
  std::pair<int, std::string> FirstLogIn() const {
    std::pair<int, std::string> answer;
    for (int i = 0; i < 50 && answer.first == 0; ++i) {
      answer = CallBody("/common/login", R"({"PNr":"7","PIN":42})", 20);
      if (answer.first == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return answer;
  }

  kalvex::testing::OwnPgCluster own_;
  fs::path home_;
  std::string env_;
  int port_ = 0;
};

TEST_P(SelfdeskStop, SigtermWhileACallWaitsOnAFrozenServerEndsTheProgram) {
  RunningProgram server(SelfdeskCommand());
  ASSERT_TRUE(Serving(server)) << server.Output();
  ASSERT_EQ(FirstLogIn().first, 200) << server.Output();

  bool ended = false;
  {
    const kalvex::testing::FrozenPgCluster frozen(own_);
    ASSERT_TRUE(frozen.Frozen());
    // A call that reads the database: its worker waits on the frozen server.
    std::thread caller([this] { Call("/common/login", R"({"PNr":"7","PIN":42})", 60); });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    server.Signal(SIGTERM);
    ended = server.WaitForExit(10000);
    if (!ended) server.Signal(SIGKILL);
    caller.join();
  }
  ASSERT_TRUE(ended) << "still running 10 s after SIGTERM\n" << server.Output();
  EXPECT_TRUE(server.ExitedNormally()) << server.Output();
  EXPECT_EQ(server.ExitCode(), 0) << server.Output();
  const std::string out = server.Output();
  const std::size_t stopping = out.find("ESS Server is stopping...");
  EXPECT_NE(stopping, std::string::npos) << out;
  // The clean road: the waits were cut, the workers ended, the databases
  // were closed; not the last resort of leaving a stuck worker behind.
  const std::size_t disconnecting = out.find("ESS Server is disconnecting from database...", stopping);
  EXPECT_NE(disconnecting, std::string::npos) << out;
  EXPECT_NE(out.find("ESS Server is terminating...", disconnecting), std::string::npos) << out;
  EXPECT_EQ(out.find("ending without them"), std::string::npos) << out;
}

// SIGTERM while the reconnect's connect waits on a frozen server: a call's
// wait meets its deadline (the session time-out plus the lost-connection
// time-out, 60 s with the smallest settings), the reconnect connects to the
// server that still does not answer, and the stop ends that connect: the
// program ends within 5 s with 0 and the terminate action's lines, not
// after the connect's own time-out (nor killed by systemd's 15 s).
TEST_P(SelfdeskStop, SigtermDuringTheReconnectEndsTheProgramWithinFiveSeconds) {
  RunningProgram server(SelfdeskCommand());
  ASSERT_TRUE(Serving(server)) << server.Output();
  ASSERT_EQ(FirstLogIn().first, 200) << server.Output();

  bool ended = false;
  {
    const kalvex::testing::FrozenPgCluster frozen(own_);
    ASSERT_TRUE(frozen.Frozen());
    std::thread caller([this] { Call("/common/login", R"({"PNr":"7","PIN":42})", 120); });
    // Calls behind it in its module's lane, and in another module: once the
    // first meets its deadline and the connection is known lost, each is
    // answered at once (before, each waited for a deadline of its own).
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::vector<std::future<int>> behind;
    for (const auto& [path, body] : std::vector<std::pair<std::string, std::string>>{
             {"/common/login", R"({"PNr":"7","PIN":42})"},
             {"/common/gglist", "{}"},
             {"/swt/login_SWT", R"({"PNr":"7","PIN":42})"}}) {
      behind.push_back(std::async(std::launch::async, [this, path, body] { return Call(path, body, 120); }));
    }
    const bool reconnecting = server.WaitForOutput("Verbindung verloren, neuer Verbindungsaufbau", 120000);
    const auto lost = std::chrono::steady_clock::now();
    for (std::future<int>& call : behind) {
      EXPECT_EQ(call.wait_until(lost + std::chrono::seconds(3)), std::future_status::ready)
          << "a call still waits 3 s after the connection was known lost";
    }
    if (reconnecting) {
      std::this_thread::sleep_for(std::chrono::seconds(2));  // inside the connect
      server.Signal(SIGTERM);
      ended = server.WaitForExit(5000);
    }
    if (!ended) server.Signal(SIGKILL);
    caller.join();
    for (std::future<int>& call : behind) {
      if (call.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        EXPECT_NE(call.get(), 0);
      }
    }
    ASSERT_TRUE(reconnecting) << server.Output();
  }
  ASSERT_TRUE(ended) << "still running 5 s after SIGTERM during the reconnect\n" << server.Output();
  EXPECT_TRUE(server.ExitedNormally()) << server.Output();
  EXPECT_EQ(server.ExitCode(), 0) << server.Output();
  const std::string out = server.Output();
  const std::size_t stopping = out.find("ESS Server is stopping...");
  EXPECT_NE(stopping, std::string::npos) << out;
  EXPECT_NE(out.find("ESS Server is terminating...", stopping), std::string::npos) << out;
  EXPECT_EQ(out.find("bitte neu starten"), std::string::npos) << out;
}

// A server that goes away between calls (stopped by its operator, which
// ends its connections): the next call meets the broken connection, the one
// reconnect finds no server, and the program says so and ends with 1, for
// systemd to start it again (Restart=on-failure) or the user to restart it.
TEST_P(SelfdeskStop, AServerThatGoesAwayEndsTheProgramAfterOneReconnect) {
  {
    kalvex::db::Session s(kalvex::testing::PgClusterParams(*own_.Cluster(), own_.Cluster()->adminUser));
    kalvex::db::Database& data = s.OpenDatabase("kalvex_data");
    const std::int32_t mitID = kalvex::testing::Insert(
        data, "tbl_mit", {{"PersNr", "7"}, {"Nachname", "Huber"}, {"ESS_PIN", "000042"}, {"ESSGeneral", true}});
    kalvex::testing::Insert(data, "tbl_mit_bzeiten",
                            {{"MitID", mitID}, {"Eintritt", kalvex::testing::DateValue(1, 1, 2020)}});
  }
  RunningProgram server(SelfdeskCommand());
  ASSERT_TRUE(Serving(server)) << server.Output();
  std::pair<int, std::string> answer = FirstLogIn();
  ASSERT_EQ(answer.first, 200) << server.Output();
  EXPECT_NE(answer.second.find("\"Res\":0"), std::string::npos) << answer.second;

  ASSERT_TRUE(own_.StopServer());
  // The call on the broken connection fails (never a log-in answered as
  // if the employee were unknown); the program then ends.
  answer = CallBody("/common/login", R"({"PNr":"7","PIN":42})", 30);
  EXPECT_NE(answer.first, 200) << answer.second;
  const bool ended = server.WaitForExit(60000);
  if (!ended) server.Signal(SIGKILL);
  ASSERT_TRUE(ended) << "still running 60 s after the server went away\n" << server.Output();
  EXPECT_TRUE(server.ExitedNormally()) << server.Output();
  EXPECT_EQ(server.ExitCode(), 1) << server.Output();
  const std::string out = server.Output();
  const std::size_t reconnect = out.find("Verbindung verloren, neuer Verbindungsaufbau");
  EXPECT_NE(reconnect, std::string::npos) << out;
  EXPECT_NE(out.find("Verbindung zum Datenbankserver verloren, bitte neu starten!", reconnect), std::string::npos)
      << out;
}

// A routine restart of the database server under terminals that book:
// every booking answered Res 0 is stored, and none is stored twice. Each
// row is one acknowledged booking (employee, time, kind); Selfdesk itself
// may end after its one reconnect, as it does when that meets the server
// still shutting down.
TEST_P(SelfdeskStop, AFastRestartOfTheServerLosesNoAcknowledgedBooking) {
  constexpr int kTerminals = 5;
  {
    kalvex::db::Session s(kalvex::testing::PgClusterParams(*own_.Cluster(), own_.Cluster()->adminUser));
    kalvex::db::Database& data = s.OpenDatabase("kalvex_data");
    for (int t = 1; t <= kTerminals; ++t)
      kalvex::testing::Insert(data, "tbl_mit", {{"PersNr", std::to_string(t)}, {"Nachname", "T"}});
  }
  RunningProgram server(SelfdeskCommand());
  ASSERT_TRUE(Serving(server)) << server.Output();
  std::mutex mutex;
  std::set<std::string> acknowledged;  // "PNr|DT|Kind"
  std::atomic<bool> stop{false};
  std::vector<std::thread> terminals;
  for (int t = 1; t <= kTerminals; ++t) {
    terminals.emplace_back([&, t] {
      for (int i = 0; i < 2000 && !stop; ++i) {
        const int kind = 1 + i % 29;
        const std::string body = R"({"PNr":")" + std::to_string(t) + R"(","Kind":)" + std::to_string(kind) + "}";
        const auto [status, text] = CallBody("/evalpze/swtstore", body, 30);
        if (status == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (status != 200 || text.find("\"Res\":0") == std::string::npos) continue;
        const std::size_t dt = text.find("\"DT\":\"");
        if (dt == std::string::npos) continue;
        const std::string at = text.substr(dt + 6, text.find('"', dt + 6) - dt - 6);
        const std::lock_guard lock(mutex);
        acknowledged.insert(std::to_string(t) + "|" + at + "|" + std::to_string(kind));
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const bool restarted = own_.RestartServer();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  stop = true;
  for (std::thread& t : terminals) t.join();
  ASSERT_TRUE(restarted);
  if (!server.WaitForExit(100)) server.Terminate();
  kalvex::db::Session s(kalvex::testing::PgClusterParams(*own_.Cluster(), own_.Cluster()->adminUser));
  kalvex::db::Query q(s.OpenDatabase("kalvex_data"));
  q.SetSQL("SELECT COUNT(*) AS n FROM tbl_zeit_pze");
  q.Open();
  EXPECT_GT(acknowledged.size(), 0u) << server.Output();
  EXPECT_EQ(q.AsInt64("n"), static_cast<std::int64_t>(acknowledged.size())) << server.Output();
}

INSTANTIATE_TEST_SUITE_P(Modes, SelfdeskStop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Service" : "Desktop");
                         });

}  // namespace
