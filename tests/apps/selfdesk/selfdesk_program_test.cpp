// The built Selfdesk on a free port of its own, on both engines: on the
// desktop (offscreen, /INTERACTIVE) and as a service without a display it
// serves "/common" (on the desktop also "/evalpze") and ends with 0 on
// SIGTERM; "-?" prints the help; on PostgreSQL a lost connection is mended
// by one reconnect, also one that only a site keeping the error met.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/service/unit_file.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/http/remote_values.h"
#include "tests/apps/running_program.h"
#include "tests/support/db_fixture.h"
#include "tests/support/test_rows.h"
#include "tests/support/test_values.h"

namespace {

namespace fs = std::filesystem;
using kalvex::db::ConnectionParams;
using kalvex::http::Json;
using kalvex::testing::RunningProgram;

class SelfdeskProgram : public ::testing::TestWithParam<kalvex::db::Engine> {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("kalvex_sdprog_" + std::to_string(::getpid()) + "_" +
                                         (Pg() ? "pg" : "sqlite"));
    fs::remove_all(home_);
    fs::create_directories(home_);
    fs::permissions(home_, fs::perms::owner_all, fs::perm_options::replace);
    env_ = "env -u DISPLAY -u WAYLAND_DISPLAY -u INVOCATION_ID -u KALVEX_SERVICE KALVEX_HOME=" + home_.string() +
           " XDG_RUNTIME_DIR=" + home_.string();
    if (!Pg()) {
      std::ofstream(home_ / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\n";
    } else {
      cluster_ = kalvex::testing::FindPgTestCluster();
      if (!cluster_) GTEST_SKIP() << "no PostgreSQL test cluster";
      prefix_ = "sdprog" + std::to_string(::getpid()) + "_";
      env_ += " PGPASSFILE=" + cluster_->passFile;
      std::ofstream(home_ / "KALVEXBASE.INI")
          << "[Database]\nConnectStr=" << cluster_->host << "\nServerPort=" << cluster_->port
          << "\nSecurePort=" << cluster_->port << "\nUseAliasPrefix=1\nAliasPrefix=" << prefix_ << "\n";
    }
    port_ = kalvex::testing::FreePort();
    std::ofstream(home_ / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nServerPort=" << port_ << "\n";
    ASSERT_EQ(std::system((env_ + " " + KALVEX_DB_EXE + " create >/dev/null 2>&1").c_str()), 0);
  }

  void TearDown() override {
    if (cluster_ && !prefix_.empty()) {
      kalvex::db::Session s(Admin());
      kalvex::db::Database& pg = s.OpenDatabase("postgres");
      for (const char* base : {"kalvex_sys", "kalvex_data", "kalvex_addon"})
        pg.ExecRaw("DROP DATABASE IF EXISTS " + prefix_ + base + " WITH (FORCE)");
    }
    fs::remove_all(home_);
  }

  bool Pg() const { return GetParam() == kalvex::db::Engine::PostgreSQL; }
  ConnectionParams Admin() const {
    return kalvex::testing::PgClusterParams(*cluster_, cluster_->adminUser);
  }

  // status and body of a call; status 0 when nothing answered.
  std::pair<int, Json> Call(const std::string& path, const std::string& params) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(20, 0);
    const auto res = client.Post(path, params, "application/json");
    if (!res) return {0, Json()};
    return {res->status, Json::parse(res->body, nullptr, false)};
  }

  // Employee "7", PIN 42, with the desk and terminal rights, employed
  // since 2020 (PostgreSQL).
  void AddHuber() {
    kalvex::db::Session s(Admin());
    kalvex::db::Database& data = s.OpenDatabase(prefix_ + "kalvex_data");
    const std::int32_t mitID = kalvex::testing::Insert(data, "tbl_mit",
                                                       {{"PersNr", "7"},
                                                        {"Nachname", "Huber"},
                                                        {"ESS_PIN", "000042"},
                                                        {"ESSGeneral", true},
                                                        {"ESSSoftTerm", true}});
    kalvex::testing::Insert(data, "tbl_mit_bzeiten",
                            {{"MitID", mitID}, {"Eintritt", kalvex::testing::DateValue(1, 1, 2020)}});
  }

  // The first log-in after the start, tried until the port answers.
  std::pair<int, Json> FirstLogIn() {
    std::pair<int, Json> answer;
    for (int i = 0; i < 50 && answer.first == 0; ++i) {
      answer = Call("/common/login", R"({"PNr":"7","PIN":42})");
      if (answer.first == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return answer;
  }

  // The server ends every connection to the databases whose names, after
  // the prefix, match pattern (LIKE), as an administrator's
  // pg_terminate_backend does.
  void EndConnections(const std::string& pattern) {
    kalvex::db::Session s(Admin());
    s.OpenDatabase("postgres").ExecRaw("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname LIKE '" +
                                       prefix_ + pattern + "'");
  }

  fs::path home_;
  std::string env_;
  std::string prefix_;
  int port_ = 0;
  std::optional<kalvex::testing::PgTestCluster> cluster_;
};

constexpr const char* kListening = "Datenkanal gestartet, wartet an Adresse 127.0.0.1:";

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

constexpr const char* kReconnecting = "Verbindung verloren, neuer Verbindungsaufbau";

// Waits (at most ms) until the program has started its reconnect count times.
bool ReconnectsReach(const RunningProgram& server, std::size_t count, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (CountOf(server.Output(), kReconnecting) < count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST_P(SelfdeskProgram, DesktopServesAndEndsBySigterm) {
  RunningProgram server(env_ + " QT_QPA_PLATFORM=offscreen " + SELFDESK_EXE + " /INTERACTIVE");
  ASSERT_TRUE(server.WaitForOutput(kListening + std::to_string(port_), 30000, "Meldung: ")) << server.Output();
  // The listener runs on its own thread: the first call may come a moment early.
  std::pair<int, Json> answer;
  for (int i = 0; i < 50 && answer.first == 0; ++i) {
    answer = Call("/common/gglist", "{}");
    if (answer.first == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(answer.first, 200);
  EXPECT_EQ(answer.second["Res"], 0);
  EXPECT_EQ(answer.second["List"].size(), 30u);
  // "/evalpze" is served too: an unknown employee's balances answer 4.
  EXPECT_EQ(Call("/evalpze/qrysal", R"({"PNr":"nobody"})").second, Json::parse(R"({"Res":4})"));
  server.Terminate();
  EXPECT_TRUE(server.ExitedNormally()) << server.Output();
  EXPECT_EQ(server.ExitCode(), 0) << server.Output();
  EXPECT_NE(server.Output().find("ESS Server is terminating..."), std::string::npos) << server.Output();
}

// SIGTERM while terminals and clients keep calling: the end is queued to the
// main thread, which must get to it however busy the workers are (its
// status page once waited for the busy "/swt" lock, so the end could wait
// for minutes). A behaviour test with a generous bound, three times.
TEST_P(SelfdeskProgram, SigtermUnderLoadEndsTheProgram) {
  for (int round = 0; round < 3; ++round) {
    RunningProgram server(env_ + " QT_QPA_PLATFORM=offscreen " + SELFDESK_EXE + " /INTERACTIVE");
    // The start is not what is measured: a busy machine may take its time.
    ASSERT_TRUE(server.WaitForOutput(kListening + std::to_string(port_), 120000, "Meldung: ")) << server.Output();
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 6; ++c) {
      clients.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", port_);
        client.set_keep_alive(true);
        client.set_read_timeout(10, 0);
        const char* paths[] = {"/swt/login_SWT", "/swt/heartbeat_SWT", "/common/gglist"};
        const char* bodies[] = {R"({"PNr":"7","PIN":42})", "{}", "{}"};
        // Bounded: ends with the program, or after 60 s whatever happens.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; !stop && std::chrono::steady_clock::now() < end; ++i) {
          const int k = (c + i) % 3;
          if (client.Post(paths[k], bodies[k], "application/json")) ++answered;
          else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
    }
    const auto loaded = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answered < 300 && std::chrono::steady_clock::now() < loaded)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(answered, 300) << "round " << round;
    server.Signal(SIGTERM);
    const bool ended = server.WaitForExit(5000);
    stop = true;
    for (std::thread& t : clients) t.join();
    if (!ended) server.Signal(SIGKILL);
    ASSERT_TRUE(ended) << "round " << round << ": still running 5 s after SIGTERM\n" << server.Output();
    EXPECT_EQ(server.ExitCode(), 0) << server.Output();
  }
}

TEST_P(SelfdeskProgram, ServiceWithoutDisplayServesAndStopsBySigterm) {
  if (Pg()) GTEST_SKIP() << "the service's start is the same on both engines; its ten seconds once are enough";
  RunningProgram server(env_ + " KALVEX_SERVICE=1 " + SELFDESK_EXE);
  ASSERT_TRUE(server.WaitForOutput(kListening + std::to_string(port_), 40000)) << server.Output();
  std::pair<int, Json> answer;
  for (int i = 0; i < 50 && answer.first == 0; ++i) {
    answer = Call("/common/gglist", "{}");
    if (answer.first == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(answer.second["Res"], 0);
  server.Terminate();
  EXPECT_EQ(server.ExitCode(), 0) << server.Output();
  const std::string out = server.Output();
  EXPECT_NE(out.find("Kalvex ESS Server (Dienst) liest allgemeine Voreinstellungen..."), std::string::npos) << out;
  EXPECT_NE(out.find("Kalvex ESS Server (Dienst) erzeugt Datenmodule..."), std::string::npos) << out;
}

// The service started with exactly the environment of the unit that
// "/INSTALL" writes when it ran with KALVEX_HOME: it reads the settings that
// were prepared there (the port and the key), not those beside the
// executable, which would end it with "Ungültige INI-Einstellungen".
TEST_P(SelfdeskProgram, AServiceStartedAsItsUnitReadsThePreparedSettings) {
  if (Pg()) GTEST_SKIP() << "the folders are the same on both engines; the service's ten seconds once are enough";
  const std::string key = "k3yFromTheInstallation";
  std::ofstream(home_ / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nServerPort=" << port_
                                        << "\nSecureKey=" << key << "\n";
  const std::string unit = kalvex::ServiceUnitText({"Selfdesk", "Kalvex ESS Server", SELFDESK_EXE, home_.string()});
  std::string environment = "env -i PATH=/usr/bin:/bin";
  std::istringstream lines(unit);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Environment=", 0) != 0) continue;
    std::string assignment = line.substr(std::string("Environment=").size());
    if (assignment.size() >= 2 && assignment.front() == '"') assignment = assignment.substr(1, assignment.size() - 2);
    environment += " '" + assignment + "'";
  }
  ASSERT_NE(environment.find("KALVEX_HOME=" + home_.string()), std::string::npos) << unit;
  RunningProgram server(environment + " " + SELFDESK_EXE + " /ServiceName:Selfdesk");
  ASSERT_TRUE(server.WaitForOutput(kListening + std::to_string(port_), 120000, "INI-Einstellungen")) << server.Output();
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(20, 0);
  auto refused = client.Post("/common/gglist", "{}", "application/json");
  for (int i = 0; i < 50 && !refused; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    refused = client.Post("/common/gglist", "{}", "application/json");
  }
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->status, 200) << "served without the prepared key";
  const auto served =
      client.Post("/common/gglist", httplib::Headers{{"Authorization", "Bearer " + key}}, "{}", "application/json");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(Json::parse(served->body)["Res"], 0) << served->body;
  server.Terminate();
  EXPECT_EQ(server.ExitCode(), 0) << server.Output();
}

TEST_P(SelfdeskProgram, HelpIsPrinted) {
  if (Pg()) GTEST_SKIP() << "no database involved";
  for (const char* sw : {"-?", "/help", "-HELP", "--help"}) {
    const kalvex::testing::RunResult help = kalvex::testing::RunCommand(env_ + " " + SELFDESK_EXE + " " + sw);
    EXPECT_EQ(help.exitCode, 0) << sw;  // also -1 when the shell could not start
    const std::string& out = help.output;
    EXPECT_EQ(out.rfind("/HELP, /?", 0), 0u) << out;
    EXPECT_NE(out.find("/NOICON\r\n  Kein Icon oder Benutzeroberfläche"), std::string::npos) << out;
  }
}

// A loss of every connection, then one of the system database's alone:
// each is mended by one reconnect. The second is met only by the gates'
// flags read, which keeps the error by its result, yet starts the
// reconnect; a log-in block set afterwards takes effect (before, the gates
// kept reading the lost connection and no block ever came through).
TEST_P(SelfdeskProgram, LostConnectionIsMendedByOneReconnect) {
  if (!Pg()) GTEST_SKIP() << "a lost server connection needs a server";
  AddHuber();
  RunningProgram server(env_ + " QT_QPA_PLATFORM=offscreen " + SELFDESK_EXE + " /INTERACTIVE");
  ASSERT_TRUE(server.WaitForOutput(kListening + std::to_string(port_), 30000, "Meldung: ")) << server.Output();
  std::pair<int, Json> answer = FirstLogIn();
  ASSERT_EQ(answer.second["Res"], 0) << answer.second.dump();

  std::size_t losses = 0;
  for (const char* ended : {"%", "kalvex_sys"}) {
    SCOPED_TRACE(ended);
    EndConnections(ended);
    // Calls on the lost connection fail until the reconnect has run; then
    // the log-in works again and the gates read the new system connection.
    for (int i = 0; i < 100; ++i) {
      answer = Call("/common/login", R"({"PNr":"7","PIN":42})");
      if (answer.first == 200 && answer.second.value("Res", -1) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(answer.second.value("Res", -1), 0) << answer.second.dump() << server.Output();
    EXPECT_TRUE(ReconnectsReach(server, ++losses, 5000)) << server.Output();
  }
  {
    kalvex::db::Session s(Admin());
    s.OpenDatabase(prefix_ + "kalvex_sys").ExecRaw("UPDATE tbl_sys_flags SET BlockESSLogin = true");
  }
  // Within the reconnect the log-in answers 4 (no database), then 12.
  for (int i = 0; i < 100; ++i) {
    answer = Call("/common/login", R"({"PNr":"7","PIN":42})");
    if (answer.second.value("Res", -1) == 12) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(answer.second.value("Res", -1), 12) << answer.second.dump() << server.Output();
  EXPECT_EQ(CountOf(server.Output(), kReconnecting), losses) << "one reconnect a loss\n" << server.Output();
  server.Terminate();
  EXPECT_EQ(server.ExitCode(), 0) << server.Output();
}

// The reconnect must ask for the password (the password file lost the
// program's lines while it ran): the prompt opens with no lock held, so
// "/common" and "/swt" keep answering while it waits for a user, and a
// SIGTERM meanwhile ends the program with 0 at once. Under the flags lock
// the prompt once hung every call, and the stop, for good.
TEST_P(SelfdeskProgram, APasswordPromptOfTheReconnectBlocksNoCallAndSigtermEndsIt) {
  if (!Pg()) GTEST_SKIP() << "a password prompt needs a server";
  // The prompt is offered only where there is a display: a virtual one.
  if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb to show the prompt on";
  int number = 90;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
         fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
    ++number;
  const std::string display = ":" + std::to_string(number);
  RunningProgram xvfb("Xvfb " + display + " -nolisten tcp -screen 0 1024x768x24");
  for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) << xvfb.Output();
  const fs::path passFile = home_ / "pgpass";
  fs::copy_file(cluster_->passFile, passFile);
  fs::permissions(passFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  // On a real display Qt talks to D-Bus, whose library keeps a buffer to
  // the end of the process: not ours to free.
  std::ofstream(home_ / "lsan.supp") << "leak:libdbus-1.so\n";
  const std::string env = env_ + " PGPASSFILE=" + passFile.string() + " DISPLAY=" + display +
                          " LSAN_OPTIONS=suppressions=" + (home_ / "lsan.supp").string();
  RunningProgram server(env + " " + SELFDESK_EXE + " /INTERACTIVE");
  ASSERT_TRUE(server.WaitForOutput(kListening + std::to_string(port_), 60000, "Meldung: ")) << server.Output();
  std::pair<int, Json> answer = FirstLogIn();
  ASSERT_EQ(answer.first, 200);

  std::ofstream(passFile, std::ios::trunc) << "";
  EndConnections("%");
  const std::string prompted = "Kalvex Dienst Login: Passwort für";
  for (int i = 0; i < 100 && server.Output().find(prompted) == std::string::npos; ++i) {
    Call("/common/login", R"({"PNr":"7","PIN":42})");  // meets the lost connection
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(server.WaitForOutput(prompted, 30000)) << server.Output();
  // The prompt is open: the calls answer (without a database where they need one).
  for (int round = 0; round < 3; ++round) {
    const std::pair<int, Json> list = Call("/common/gglist", "{}");
    EXPECT_EQ(list.first, 200) << server.Output();
    EXPECT_EQ(list.second["Res"], 0);
    const std::pair<int, Json> login = Call("/common/login", R"({"PNr":"7","PIN":42})");
    EXPECT_EQ(login.first, 200) << server.Output();
    EXPECT_EQ(login.second["Res"], 4) << login.second.dump();
    EXPECT_EQ(Call("/swt/login_SWT", R"({"PNr":"7","PIN":42})").first, 200) << server.Output();
  }
  server.Signal(SIGTERM);
  const bool ended = server.WaitForExit(5000);
  if (!ended) server.Signal(SIGKILL);
  ASSERT_TRUE(ended) << "still running 5 s after SIGTERM\n" << server.Output();
  EXPECT_TRUE(server.ExitedNormally()) << server.Output();
  EXPECT_EQ(server.ExitCode(), 0) << server.Output();
  EXPECT_NE(server.Output().find("ESS Server is terminating..."), std::string::npos) << server.Output();
}

// A lost connection met at a site that keeps database errors (a list read
// as empty, a log-in read as an unknown employee, a store answering its
// code): the call answers as the site says, the reconnect starts with it
// rather than with some later call that lets the loss through, and the
// calls after the reconnect work again. One row per module.
TEST_P(SelfdeskProgram, KeptSitesThatMeetALostConnectionStartTheReconnect) {
  if (!Pg()) GTEST_SKIP() << "a lost server connection needs a server";
  AddHuber();
  {
    kalvex::db::Session s(Admin());
    kalvex::db::Database& data = s.OpenDatabase(prefix_ + "kalvex_data");
    kalvex::testing::Insert(data, "tbl_stamm_fehlgr", {{"Nummer", 1}, {"Bezeichnung", "Krank"}});
    kalvex::testing::Insert(data, "tbl_stamm_ress", {{"Nummer", "R1"}, {"Bezeichnung", "Presse"}});
  }
  struct Row {
    const char* path;
    const char* params;
    const char* ended;                         // the databases whose connections the server ends
    std::function<bool(const Json&)> kept;     // the site's answer to the failure
    std::function<bool(const Json&)> healthy;  // the answer with a working connection
  };
  const auto res = [](int code) {
    return [code](const Json& a) { return a.is_object() && a.value("Res", -1) == code; };
  };
  const std::vector<Row> rows = {
      {"/common/agdata", "{}", "%", [](const Json& a) { return a.is_object() && a.value("Res", -1) == 0 && a["DS"].empty(); },
       [](const Json& a) { return a.is_object() && a.contains("DS") && a["DS"].size() == 1; }},
      // The terminal log-in reads the employee on the data side, which lets
      // its error through; the kept site it meets is the gate's flags read.
      {"/swt/login_SWT", R"({"PNr":"7","PIN":42})", "kalvex_sys", res(0), res(0)},
      {"/evalpze/areqstore",
       R"({"PNr":"7","Kind":1,"DTV":"2031-03-03T00:00:00","DTB":"2031-03-03T00:00:00","Days":1})", "%", res(4),
       [](const Json& a) { return a.is_object() && a.value("Res", 4) != 4; }},
      {"/evalbde/bderessdata", "{}", "%", res(5), res(0)},
  };

  RunningProgram server(env_ + " QT_QPA_PLATFORM=offscreen " + SELFDESK_EXE + " /INTERACTIVE");
  ASSERT_TRUE(server.WaitForOutput(kListening + std::to_string(port_), 30000, "Meldung: ")) << server.Output();
  // Calls until one answers as healthy: the server serving, or the reconnect done.
  const auto healthyWithin = [&](const Row& row, int tries) {
    std::pair<int, Json> answer;
    for (int i = 0; i < tries; ++i) {
      answer = Call(row.path, row.params);
      if (answer.first == 200 && row.healthy(answer.second)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << row.path << " answers " << answer.second.dump();
    return false;
  };
  std::size_t reconnects = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    if (!healthyWithin(row, 150)) break;
    EndConnections(row.ended);
    const std::pair<int, Json> answer = Call(row.path, row.params);
    EXPECT_EQ(answer.first, 200);
    EXPECT_TRUE(row.kept(answer.second)) << answer.second.dump();
    // No further call: only the one that met the loss can have started it.
    EXPECT_TRUE(ReconnectsReach(server, ++reconnects, 5000)) << server.Output();
    healthyWithin(row, 150);
  }
  EXPECT_EQ(CountOf(server.Output(), kReconnecting), rows.size()) << server.Output();
  server.Terminate();
  EXPECT_EQ(server.ExitCode(), 0) << server.Output();
}

INSTANTIATE_TEST_SUITE_P(Engines, SelfdeskProgram,
                         ::testing::Values(kalvex::db::Engine::SQLite, kalvex::db::Engine::PostgreSQL),
                         kalvex::testing::EngineTestName);

}  // namespace
