// The PostgreSQL path of docs/postgresql.md on a throw-away cluster of the
// test's own, with nothing but the two roles and the password file: the
// schema tool, then the three real programs in the remote and in the local
// mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/db/database.h"
#include "platform/db/session.h"
#include "tests/apps/running_program.h"
#include "tests/support/pg_test_cluster.h"

namespace {

namespace fs = std::filesystem;
using kalvex::testing::PgTestCluster;
using kalvex::testing::RunCommand;
using kalvex::testing::RunResult;

class PgSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    home_ = fs::temp_directory_path() / ("kalvex_pgsetup_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(home_);
    fs::create_directories(home_ / "cluster");
    // A cluster of this test alone: the shared one has other tests' roles
    // and databases, and this test drops a role.
    const RunResult start = RunCommand(std::string("bash ") + PG_TEST_CLUSTER_SCRIPT + " start " +
                                       (home_ / "cluster").string());
    cluster_ = kalvex::testing::ReadPgTestClusterFile((home_ / "cluster" / "pg_test_cluster" / "env").string());
    if (!cluster_) {
      if (std::getenv("CI") != nullptr) FAIL() << "CI is set but the throw-away cluster did not start\n" << start.output;
      GTEST_SKIP() << "no throw-away PostgreSQL cluster: " << start.output;
    }
  }

  void TearDown() override {
    RunCommand(std::string("bash ") + PG_TEST_CLUSTER_SCRIPT + " stop " + (home_ / "cluster").string());
    fs::remove_all(home_);
  }

  // The INI files of docs/postgresql.md, with the cluster's port.
  void UseRemoteMode() {
    local_ = false;
    std::ofstream(home_ / "KALVEXBASE.INI") << "[Database]\nConnectStr=" << cluster_->host << "\nServerPort="
                                            << cluster_->port << "\nSecurePort=" << cluster_->port << "\n";
  }
  void UseLocalMode() {
    local_ = true;
    std::ofstream(home_ / "KALVEXBASE.INI") << "[Database]\nLocal=1\nServerPort=" << cluster_->port << "\n";
  }

  // A program or the tool as a user starts it: the settings folder, libpq's
  // password file and, for the local mode, the cluster's socket folder.
  RunResult Start(const std::string& exe) { return RunCommand(Environment() + " " + exe); }
  std::string Environment() const {
    return "env KALVEX_HOME=" + home_.string() + " XDG_RUNTIME_DIR=" + home_.string() +
           " PGPASSFILE=" + cluster_->passFile + (local_ ? " PGHOST=" + cluster_->socketDir : "");
  }

  void AllProgramsStartInBothModes() {
    for (bool remote : {true, false}) {
      if (remote) {
        UseRemoteMode();
      } else {
        UseLocalMode();
      }
      ExpectRunwatchLogIn(remote ? "remote" : "local");
      // The server and the board keep running once prepared; SIGTERM ends
      // them with 0 (the server on a free port).
      std::ofstream(home_ / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nServerPort="
                                            << kalvex::testing::FreePort() << "\n";
      kalvex::testing::RunningProgram server(Environment() + " QT_QPA_PLATFORM=offscreen " + SELFDESK_EXE);
      kalvex::testing::RunningProgram board(Environment() + " QT_QPA_PLATFORM=offscreen " + WALLBOARD_EXE);
      for (kalvex::testing::RunningProgram* program : {&server, &board}) {
        EXPECT_TRUE(program->WaitForOutput("verbunden und vorbereitet", 30000, "Meldung: "))
            << (remote ? "remote" : "local") << "\n" << program->Output();
        EXPECT_EQ(program->Output().find("Meldung: "), std::string::npos) << program->Output();
        program->Terminate();
      }
      EXPECT_EQ(server.ExitCode(), 0) << server.Output();
      EXPECT_TRUE(board.ExitedNormally()) << board.Output();
      EXPECT_EQ(board.ExitCode(), 0) << board.Output();
    }
  }

  // Runwatch connects for its log-in window and waits there; SIGTERM ends it.
  void ExpectRunwatchLogIn(const std::string& mode) {
    kalvex::testing::RunningProgram runwatch(Environment() + " QT_QPA_PLATFORM=offscreen " + RUNWATCH_EXE);
    EXPECT_TRUE(runwatch.WaitForOutput("Benutzeranmeldung", 30000, "Meldung: ")) << mode << "\n" << runwatch.Output();
    EXPECT_EQ(runwatch.Output().find("Meldung: "), std::string::npos) << runwatch.Output();
    runwatch.Terminate();
    EXPECT_TRUE(runwatch.EndedBySigterm()) << runwatch.Output();
  }

  void AdminExec(const std::string& sql) {
    kalvex::db::Session s(kalvex::testing::PgClusterParams(*cluster_, cluster_->adminUser));
    s.OpenDatabase("postgres").ExecRaw(sql);
  }

  fs::path home_;
  std::optional<PgTestCluster> cluster_;
  bool local_ = false;
};

TEST_F(PgSetup, BothProgramRolesWorkRightAfterTheSchemaTool) {
  UseRemoteMode();
  const RunResult first = Start(KALVEX_DB_EXE " create");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_NE(first.output.find("Datenbank kalvex_sys angelegt"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("Rolle kalvex_internal: Rechte der Programme erteilt in kalvex_sys, kalvex_data, "
                              "kalvex_addon\n"),
            std::string::npos)
      << first.output;
  AllProgramsStartInBothModes();

  UseRemoteMode();
  const RunResult second = Start(KALVEX_DB_EXE " create");
  ASSERT_EQ(second.exitCode, 0) << second.output;
  for (const char* news : {"angelegt/umgebaut", "Datenbank kalvex", "erteilt"}) {
    EXPECT_EQ(second.output.find(news), std::string::npos) << news << "\n" << second.output;
  }
  EXPECT_NE(second.output.find("Rolle kalvex_internal: Rechte der Programme vorhanden in kalvex_sys, kalvex_data, "
                               "kalvex_addon, nichts geändert\n"),
            std::string::npos)
      << second.output;
  AllProgramsStartInBothModes();
}

TEST_F(PgSetup, WithoutTheInternalRoleTheToolNamesItAndWallboardEndsWithTheEngineMessage) {
  AdminExec("DROP ROLE kalvex_internal");
  UseRemoteMode();
  const RunResult tool = Start(KALVEX_DB_EXE " create");
  ASSERT_EQ(tool.exitCode, 0) << tool.output;
  EXPECT_NE(tool.output.find("Rolle kalvex_internal fehlt (kalvex_sys, kalvex_data, kalvex_addon): Selfdesk und "
                             "Wallboard melden sich im entfernten Modus als kalvex_internal an und enden dort mit "
                             "Code 1 (Aktivierung verweigert, Server unauffindbar); Rolle anlegen und kalvex-db "
                             "create wiederholen\n"),
            std::string::npos)
      << tool.output;

  // The board shows the message in a dialog and waits there; SIGTERM ends it.
  kalvex::testing::RunningProgram wallboard(Environment() + " QT_QPA_PLATFORM=offscreen " + WALLBOARD_EXE);
  EXPECT_TRUE(wallboard.WaitForOutput("Meldung: Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:\n"
                                      "Aktivierung verweigert, Server unauffindbar\n",
                                      30000))
      << wallboard.Output();
  EXPECT_NE(wallboard.Output().find("\"kalvex_internal\""), std::string::npos) << "the engine's own words follow";
  wallboard.Terminate();
  EXPECT_TRUE(wallboard.EndedBySigterm()) << wallboard.Output();
  // The regular log-in is not concerned.
  ExpectRunwatchLogIn("remote");
}

}  // namespace
