// All three programs started at the same moment, twice each, on one fresh
// installation: every default row exists once afterwards. A program that
// keeps running once it is prepared (the board) is ended by SIGTERM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/apps/running_program.h"
#include "tests/support/db_fixture.h"

namespace {

namespace fs = std::filesystem;
using kalvex::db::ConnectionParams;

// Fixture that gives each engine its own home folder, its own KALVEXBASE.INI and, on PostgreSQL,
// its own prefix for the database names. SetUp collects this in env_, which the test puts in front
// of each command line, so the started programs and the session that counts rows at the end work
// on the same new databases. TearDown drops the prefixed databases before it removes the folder.
class ConcurrentStart : public ::testing::TestWithParam<kalvex::db::Engine> {
 protected:
  void SetUp() override {
    // Process id and engine are part of the name, as in kalvex_conc_4711_sqlite, so neither
    // another test process nor the run for the other engine shares the folder.
    home_ = fs::temp_directory_path() / ("kalvex_conc_" + std::to_string(::getpid()) + "_" +
                                         (GetParam() == kalvex::db::Engine::SQLite ? "sqlite" : "pg"));
    // A folder left over under the same name would bring old databases along, and the installation
    // would not be fresh.
    fs::remove_all(home_);
    fs::create_directories(home_);
    // A runtime folder as the desktop session makes it (Qt checks the mode).
    fs::permissions(home_, fs::perms::owner_all, fs::perm_options::replace);
    env_ = "env KALVEX_HOME=" + home_.string() + " XDG_RUNTIME_DIR=" + home_.string();
    // On SQLite cluster_ and prefix_ stay empty: Count then uses the plain base names and TearDown
    // has only the folder to remove.
    if (GetParam() == kalvex::db::Engine::SQLite) {
      std::ofstream(home_ / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\n";
      return;
    }
    cluster_ = kalvex::testing::FindPgTestCluster();
    // The skip leaves SetUp here, but TearDown still runs. That is why prefix_ is set only
    // afterwards and TearDown asks for both.
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL test cluster";
    prefix_ = "conc" + std::to_string(::getpid()) + "_";
    env_ += " PGPASSFILE=" + cluster_->passFile;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // first program reads it.
    std::ofstream(home_ / "KALVEXBASE.INI")
        << "[Database]\nConnectStr=" << cluster_->host << "\nServerPort=" << cluster_->port
        << "\nSecurePort=" << cluster_->port << "\nUseAliasPrefix=1\nAliasPrefix=" << prefix_ << "\n";
  }

  void TearDown() override {
    if (cluster_ && !prefix_.empty()) {
      ConnectionParams admin = PgParams();
      admin.user = cluster_->adminUser;
      kalvex::db::Session s(admin);
      // PostgreSQL does not drop a database from a connection to that same database, so the admin
      // session works from "postgres".
      kalvex::db::Database& pg = s.OpenDatabase("postgres");
      // IF EXISTS covers a test that failed before all three were created; FORCE ends sessions
      // that are still connected, which would otherwise block the drop.
      for (const char* base : {"kalvex_sys", "kalvex_data", "kalvex_addon"})
        pg.ExecRaw("DROP DATABASE IF EXISTS " + prefix_ + base + " WITH (FORCE)");
    }
    fs::remove_all(home_);
  }

  // Dereferences cluster_, so it may be called only once SetUp has found a cluster.
  ConnectionParams PgParams() const { return kalvex::testing::PgClusterParams(*cluster_, cluster_->user); }

  std::int64_t Count(kalvex::db::Session& session, const std::string& base, const std::string& table) {
    kalvex::db::Query q(session.OpenDatabase(prefix_ + base));
    q.SetSQL("SELECT COUNT(*) AS n FROM " + table);
    q.Open();
    return q.AsInt64("n");
  }

  fs::path home_;
  std::string env_;
  std::string prefix_;
  std::optional<kalvex::testing::PgTestCluster> cluster_;
};

TEST_P(ConcurrentStart, EveryDefaultRowOnce) {
  // Creating the databases is finished before any desktop program starts; what runs at the same
  // time afterwards is only their preparation.
  ASSERT_EQ(std::system((env_ + " " + KALVEX_DB_EXE + " create >/dev/null 2>&1").c_str()), 0);
  // The desktop programs keep running once prepared: they end by SIGTERM.
  std::vector<std::unique_ptr<kalvex::testing::RunningProgram>> running;
  // Two rounds of two programs make four processes. Nothing waits between the starts, because the
  // overlap is what could insert a default row twice.
  for (int round = 0; round < 2; ++round) {
    // Runwatch waits in its log-in window before it prepares: not here.
    for (const char* exe : {SELFDESK_EXE, WALLBOARD_EXE}) {
      running.push_back(
          std::make_unique<kalvex::testing::RunningProgram>(env_ + " QT_QPA_PLATFORM=offscreen " + exe));
    }
  }
  for (auto& program : running) {
    // A message ("Meldung: ...") means the program waits in a dialog: a failure.
    program->WaitForOutput("verbunden und vorbereitet", 60000, "Meldung: ");
    // Decides both how long to wait for an exit and whether an end by SIGTERM counts as success.
    const bool prepared = program->Output().find("verbunden und vorbereitet") != std::string::npos;
    if (!program->WaitForExit(prepared ? 200 : 0)) program->Terminate();
    // Exit code 0 passes in any case. An end by SIGTERM passes only after the success text, so a
    // program stuck in a dialog and then terminated fails and shows its output.
    EXPECT_TRUE(program->ExitCode() == 0 || (prepared && program->EndedBySigterm())) << program->Output();
  }

  ConnectionParams p;
  if (GetParam() == kalvex::db::Engine::SQLite) {
    p.folder = (home_ / "LocalData").string();
  } else {
    p = PgParams();
  }
  kalvex::db::Session session(p);
  // Exact counts catch both errors: with two inserts tbl_mandant would hold 2 rows, with none 0.
  const std::map<std::string, std::int64_t> expected = {
      {"tbl_sys_flags", 1}, {"tbl_sys_settings", 1}, {"tbl_sys_devmanuf", 5}, {"tbl_sys_devices", 17},
      {"tbl_mandant", 1},   {"tbl_settings", 1},     {"tbl_options", 1},      {"tbl_settings_bde", 1},
      {"tbl_proj_level", 1},
  };
  for (const auto& [table, rows] : expected) {
    // rfind with position 0 tests the start of the name: tbl_sys_flags belongs to kalvex_sys,
    // while tbl_settings lacks the full "tbl_sys_" and goes to kalvex_data.
    const std::string base = table.rfind("tbl_sys_", 0) == 0 ? "kalvex_sys" : "kalvex_data";
    EXPECT_EQ(Count(session, base, table), rows) << table;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentStart,
                         ::testing::Values(kalvex::db::Engine::SQLite, kalvex::db::Engine::PostgreSQL),
                         kalvex::testing::EngineTestName);

}  // namespace
