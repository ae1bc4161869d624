// The fixture of the copy's tests: an embedded plant (SQLite files made by
// "create", with an alias prefix of the test's own) beside the PostgreSQL
// test cluster, and the tool run in the test's process.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/kalvex-db/schema_tool.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "schema/parts.h"
#include "tests/support/pg_test_cluster.h"

namespace kalvex::schema {

namespace fs = std::filesystem;

// Code that must cover the whole plant loops over this list. The integer value of an id also picks
// its slot in openTargets_, which has room for 0 to 2, so a further database needs a larger array
// there.
inline constexpr DatabaseId kAllDatabases[] = {DatabaseId::System, DatabaseId::Data, DatabaseId::Addon};

// Each test starts with freshly created, still empty SQLite files. It fills them through Source(),
// runs Copy() and checks the result through Target(). One prefix names the source folder, the
// source files and the target databases, so both sides are found from the same id.
class PlantCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cluster_ = testing::FindPgTestCluster();
    // The skip leaves SetUp at once, but TearDown still runs; that is why the dropping of
    // databases there asks for cluster_ first.
    if (!cluster_) GTEST_SKIP() << "no PostgreSQL test cluster";
    static int serial = 0;
    // The process id keeps parallel test processes apart, the serial the tests within one process:
    // the first test of process 4711 gets "cp4711_1_".
    prefix_ = "cp" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + "_";
    home_ = fs::temp_directory_path() / ("kalvex_copy_" + prefix_);
    fs::remove_all(home_);
    fs::create_directories(home_);
    ::setenv("KALVEX_HOME", home_.c_str(), 1);
    ::setenv("PGPASSFILE", cluster_->passFile.c_str(), 1);
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before the tool reads it.
    std::ofstream(home_ / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\nUseLogging=1\nUseAliasPrefix=1\nAliasPrefix="
                                           << prefix_ << "\nConnectStr=" << cluster_->host
                                           << "\nServerPort=" << cluster_->port << "\nSecurePort=" << cluster_->port
                                           << "\n";
    ASSERT_EQ(Tool({"create"}), 0) << err_.str();
  }
  void TearDown() override {
    // Sessions go before what they have open: the SQLite files are removed and the target
    // databases dropped further down.
    sources_.clear();
    CloseTargets();
    if (cluster_) {
      // The session is on "postgres" because PostgreSQL drops no database the session itself is
      // connected to. FORCE ends connections that others still hold.
      db::Session admin(testing::PgClusterParams(*cluster_, cluster_->adminUser));
      db::Database& pg = admin.OpenDatabase("postgres");
      for (DatabaseId id : kAllDatabases)
        pg.ExecRaw("DROP DATABASE IF EXISTS " + prefix_ + DatabaseBaseName(id) + " WITH (FORCE)");
    }
    ::unsetenv("KALVEX_HOME");
    ::unsetenv("PGPASSFILE");
    fs::remove_all(home_);
  }

  int Tool(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunSchemaTool(args, out_, err_);
  }
  int Copy(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"copy"};
    args.insert(args.end(), options.begin(), options.end());
    return Tool(args);
  }

  // With the prefix "cp4711_1_" the data file is LocalData/cp4711_1_/cp4711_1_kalvex_data.sqlite3
  // in the home folder.
  fs::path SourceFile(DatabaseId id) const {
    return home_ / "LocalData" / prefix_ / (prefix_ + DatabaseBaseName(id) + ".sqlite3");
  }
  db::Database& Source(DatabaseId id) {
    db::ConnectionParams p;
    p.engine = db::Engine::SQLite;
    p.folder = (home_ / "LocalData" / prefix_).string();
    return Open(sources_, p, id);
  }
  // The open database is kept for later calls; otherwise TargetRowsInAllTables would open a new
  // session for every table it counts.
  db::Database& Target(DatabaseId id) {
    db::Database*& open = openTargets_[static_cast<int>(id)];
    if (open == nullptr) open = &Open(targets_, testing::PgClusterParams(*cluster_, cluster_->user), id);
    return *open;
  }
  void CloseTargets() {
    targets_.clear();
    // These pointers lead into the sessions just destroyed. Left as they were, the next Target()
    // would return a dangling reference instead of connecting anew.
    for (db::Database*& open : openTargets_) open = nullptr;
  }
  // Sessions stay open until the test ends; a copy needs none of them closed.
  db::Database& Open(std::vector<std::unique_ptr<db::Session>>& sessions, db::ConnectionParams p, DatabaseId id) {
    p.database = prefix_ + DatabaseBaseName(id);
    sessions.push_back(std::make_unique<db::Session>(p));
    return sessions.back()->OpenDatabase(p.database);
  }

  static std::int64_t Count(db::Database& d, const std::string& table) {
    db::Query q(d);
    q.Add("SELECT COUNT(*) AS n FROM " + table);
    q.Open();
    return q.AsInt64("n");
  }
  std::int64_t TargetRowsInAllTables() {
    std::int64_t rows = 0;
    for (DatabaseId id : kAllDatabases)
      for (const TableDef& t : BuildDatabaseTables(id)) rows += Count(Target(id), t.name);
    return rows;
  }
  // Tables of the target whose own triggers are switched off now.
  std::int64_t DisabledTriggers(DatabaseId id) {
    // PostgreSQL marks the triggers behind foreign keys and the like as internal; they are left
    // out. 'D' in tgenabled means disabled.
    db::Query q(Target(id));
    q.Add("SELECT COUNT(*) AS n FROM pg_trigger WHERE NOT tgisinternal AND tgenabled = 'D'");
    q.Open();
    return q.AsInt64("n");
  }

  std::optional<testing::PgTestCluster> cluster_;
  std::string prefix_;
  fs::path home_;
  std::ostringstream out_, err_;
  std::vector<std::unique_ptr<db::Session>> sources_, targets_;
  db::Database* openTargets_[3] = {};

  fs::path DataFolder() const { return home_ / "LocalData" / prefix_; }
  std::string EventLog() const {
    // A log that does not exist yields an empty string, not an error.
    std::ifstream file(DataFolder() / "Temp" / "eventlog.log");
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
};

// Copies under way on the databases of the prefix (of one table, when given).
inline std::int64_t ActiveCopies(db::Database& admin, const std::string& prefix, const std::string& table = "") {
  // The statement counted must begin with COPY, so this SELECT never counts itself. An empty table
  // name gives the pattern "COPY %", which fits any table. PostgreSQL hides other roles'
  // statements from ordinary log-ins, hence the admin connection.
  db::Query q(admin);
  q.Add("SELECT COUNT(*) AS n FROM pg_stat_activity WHERE datname LIKE :P AND query LIKE :Q");
  q.SetParam("P", prefix + "%");
  q.SetParam("Q", "COPY " + table + "%");
  q.Open();
  return q.AsInt64("n");
}

}  // namespace kalvex::schema
