#include "tests/support/db_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/db_error.h"

namespace kalvex::testing {

namespace {

namespace fs = std::filesystem;

const char* const kBaseAliases[] = {"kalvex_sys", "kalvex_data", "kalvex_addon"};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string UniquePrefix() {
  static std::atomic<int> counter{0};
  return "t" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_";
}

db::ConnectionParams AdminParams(const PgTestCluster& c) {
  db::ConnectionParams p = PgClusterParams(c, c.adminUser);
  p.database = "postgres";
  p.timeoutMs = 10000;
  return p;
}

void RunAdmin(const PgTestCluster& c, const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) RunAsSuperuser(c, sql);
}

// Where one set of three databases lies: the alias prefix, and on SQLite
// the folder of the files.
struct DatabaseSet {
  std::string prefix;
  std::string folder;
};

db::ConnectionParams ParamsOf(db::Engine engine, const DatabaseSet& set, const std::optional<PgTestCluster>& cluster) {
  db::ConnectionParams p;
  if (engine == db::Engine::SQLite) {
    p.engine = db::Engine::SQLite;
    p.folder = set.folder;
  } else {
    p = PgClusterParams(*cluster, cluster->user);
  }
  p.timeoutMs = 10000;
  return p;
}

// A SQLite set's folder, in the temp folder under its prefix.
std::string SqliteFolderOf(const std::string& prefix) {
  return (fs::temp_directory_path() / ("kalvex_db_" + prefix)).string();
}

std::string SqliteFileOf(const DatabaseSet& set, const char* base) {
  db::ConnectionParams p = ParamsOf(db::Engine::SQLite, set, std::nullopt);
  p.database = set.prefix + base;
  return db::SqliteFilePath(p);
}

// Creates the three databases of `set`: empty, or as copies of `from`.
void CreateDatabases(db::Engine engine, const DatabaseSet& set, const std::optional<PgTestCluster>& cluster,
                     const DatabaseSet* from) {
  if (engine == db::Engine::SQLite) {
    fs::create_directories(set.folder);
    for (const char* base : kBaseAliases) {
      if (from != nullptr) {
        // A template is closed before it is copied, so its WAL was folded
        // into the file; a left-over WAL file goes along all the same.
        fs::copy_file(SqliteFileOf(*from, base), SqliteFileOf(set, base));
        const std::string wal = SqliteFileOf(*from, base) + "-wal";
        if (fs::exists(wal)) fs::copy_file(wal, SqliteFileOf(set, base) + "-wal");
        continue;
      }
      db::ConnectionParams p = ParamsOf(engine, set, cluster);
      p.database = set.prefix + base;
      p.createIfMissing = true;
      db::OpenSqliteConnection(p);
    }
    return;
  }
  std::vector<std::string> statements;
  for (const char* base : kBaseAliases) {
    statements.push_back("CREATE DATABASE " + set.prefix + base + " OWNER " + cluster->user +
                         (from != nullptr ? " TEMPLATE " + from->prefix + base : std::string()) +
                         " STRATEGY FILE_COPY");
  }
  RunAdmin(*cluster, statements);
}

void DropDatabases(db::Engine engine, const DatabaseSet& set, const std::optional<PgTestCluster>& cluster) {
  if (engine == db::Engine::SQLite) {
    std::error_code ec;
    fs::remove_all(set.folder, ec);
    return;
  }
  std::vector<std::string> statements;
  for (const char* base : kBaseAliases) {
    statements.push_back("DROP DATABASE IF EXISTS " + set.prefix + base + " WITH (FORCE)");
  }
  RunAdmin(*cluster, statements);
}

// What the tests of one program share on the servers: the template
// databases of the fixtures' start tables, one set per function and engine,
// made on first use, and the superuser's connection that makes and drops
// the tests' databases. Removed and closed when the tests are done (while
// the libraries are still alive, which they are not in a static
// destructor).
class SharedState : public ::testing::Environment {
 public:
  static SharedState& Get() { return *instance; }

  // One connection for all tests: on the server a connection costs more
  // than the few statements it carries here (a process, the
  // authentication, the clean-up at its end), five times per test before.
  // A test may end it (pg_terminate_backend); the next statement then
  // finds it lost before it ran and goes again on a new one.
  void Admin(const PgTestCluster& c, const std::string& sql) {
    const std::string at = c.socketDir + ":" + std::to_string(c.port);
    db::ResultSet rs;
    if (closed_) {  // an environment torn down after this one: a connection of its own
      db::OpenPgConnection(AdminParams(c))->Execute(sql, {}, rs, 0, false);
      return;
    }
    if (admin_ && adminAt_ == at) {
      try {
        admin_->Execute(sql, {}, rs, 0, false);
        return;
      } catch (const db::DbError& e) {
        if (e.Kind() != db::ErrorKind::ConnectionLost) throw;
      }
    }
    admin_.reset();
    admin_ = db::OpenPgConnection(AdminParams(c));
    adminAt_ = at;
    admin_->Execute(sql, {}, rs, 0, false);
  }

  const DatabaseSet& For(StartTables make, db::Engine engine, const std::optional<PgTestCluster>& cluster) {
    const Key key{reinterpret_cast<void*>(make), engine};
    auto it = made_.find(key);
    if (it != made_.end()) return it->second.set;
    Made m{{"s" + UniquePrefix(), {}}, cluster};
    if (engine == db::Engine::SQLite) m.set.folder = SqliteFolderOf(m.set.prefix);
    CreateDatabases(engine, m.set, cluster, nullptr);
    try {
      // Closed before any copy: PostgreSQL copies no database that has a
      // connection, and SQLite folds its WAL into the file at the close.
      db::Session session(ParamsOf(engine, m.set, cluster));
      db::Database sys(session, m.set.prefix + "kalvex_sys");
      db::Database data(session, m.set.prefix + "kalvex_data");
      db::Database addon(session, m.set.prefix + "kalvex_addon");
      sys.Open();
      data.Open();
      addon.Open();
      TestDatabases databases{sys, data, addon};
      make(databases);
    } catch (...) {
      DropDatabases(engine, m.set, cluster);
      throw;
    }
    return made_.emplace(key, std::move(m)).first->second.set;
  }

  void TearDown() override {
    for (auto& [key, m] : made_) {
      try {
        DropDatabases(key.second, m.set, m.cluster);
      } catch (const db::DbError&) {
      }
    }
    made_.clear();
    admin_.reset();
    closed_ = true;
  }

 private:
  using Key = std::pair<void*, db::Engine>;
  struct Made {
    DatabaseSet set;
    std::optional<PgTestCluster> cluster;
  };
  std::map<Key, Made> made_;
  std::unique_ptr<db::Connection> admin_;
  std::string adminAt_;
  bool closed_ = false;
  static SharedState* instance;
};

// Registered before the tests start; GoogleTest owns it.
SharedState* SharedState::instance = static_cast<SharedState*>(::testing::AddGlobalTestEnvironment(new SharedState));

}  // namespace

void RunAsSuperuser(const PgTestCluster& cluster, const std::string& sql) { SharedState::Get().Admin(cluster, sql); }

std::string EngineTestName(const ::testing::TestParamInfo<db::Engine>& info) {
  return db::EngineName(info.param);
}

db::ConnectionParams DbTest::SessionParams() const {
  return ParamsOf(GetParam(), DatabaseSet{prefix_, folder_}, cluster_);
}

void DbTest::SetUp() {
  prefix_ = UniquePrefix();
  if (GetParam() == db::Engine::SQLite) {
    folder_ = SqliteFolderOf(prefix_);
    const DatabaseSet* from =
        startTables_ ? &SharedState::Get().For(startTables_, db::Engine::SQLite, std::nullopt) : nullptr;
    CreateDatabases(db::Engine::SQLite, DatabaseSet{prefix_, folder_}, std::nullopt, from);
  } else {
    cluster_ = FindPgTestCluster();
    if (!cluster_) {
      if (!Env("CI").empty()) FAIL() << "CI is set but no PostgreSQL test cluster is configured";
      GTEST_SKIP() << "no PostgreSQL test cluster (run through ctest, which starts one)";
    }
    const DatabaseSet* from = nullptr;
    try {
      if (startTables_) from = &SharedState::Get().For(startTables_, db::Engine::PostgreSQL, cluster_);
      CreateDatabases(db::Engine::PostgreSQL, DatabaseSet{prefix_, {}}, cluster_, from);
    } catch (const db::DbError& e) {
      cluster_.reset();
      if (!Env("CI").empty()) FAIL() << "PostgreSQL test cluster not usable: " << e.what();
      GTEST_SKIP() << "PostgreSQL test cluster not usable: " << e.what();
    }
  }
  main_ = std::make_unique<db::Session>(SessionParams());
  sys_ = std::make_unique<db::Database>(*main_, Alias("kalvex_sys"));
  data_ = std::make_unique<db::Database>(*main_, Alias("kalvex_data"));
  addon_ = std::make_unique<db::Database>(*main_, Alias("kalvex_addon"));
  sys_->Open();
  data_->Open();
  addon_->Open();
}

void DbTest::TearDown() {
  sys_.reset();
  data_.reset();
  addon_.reset();
  main_.reset();
  if (!folder_.empty()) DropDatabases(db::Engine::SQLite, DatabaseSet{prefix_, folder_}, std::nullopt);
  if (cluster_) {
    try {
      DropDatabases(db::Engine::PostgreSQL, DatabaseSet{prefix_, {}}, cluster_);
    } catch (const db::DbError& e) {
      ADD_FAILURE() << "dropping the test databases: " << e.what();
    }
  }
}

std::unique_ptr<db::Session> DbTest::NewSession() const {
  return std::make_unique<db::Session>(SessionParams());
}

void DbTest::AdminExec(const std::string& sql) const {
  if (cluster_) RunAdmin(*cluster_, {sql});
}

}  // namespace kalvex::testing
