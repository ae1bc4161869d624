/*
 * Gives each connection test its own three databases and fresh global settings, on the embedded
 * engine or on a PostgreSQL cluster. Template databases are built on first use; CreateDatabases
 * copies them under an alias prefix, and SetIniState then points the settings at that prefix. Own
 * opens a separate session on the same databases, so a test can change or read data outside the
 * connect under test. TearDown closes connections first and then removes the databases of every
 * prefix the test used.
 */
#include "tests/connection/connection_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/base/base_ini.h"
#include "common/data/datamodules.h"
#include "connection/db_connect.h"
#include "common/base/global_state.h"
#include "connection/local_cache.h"
#include "common/base/startvalues.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/trace.h"
#include "schema/drivers.h"
#include "schema/parts.h"

namespace kalvex::testing {

namespace fs = std::filesystem;

namespace {

const char* const kBases[] = {"kalvex_sys", "kalvex_data", "kalvex_addon"};

// With process 4711, stem "c" gives "c4711_1_", then "c4711_2_". The process number keeps parallel
// test programs apart, the counter the calls within one. Stems are lower case because the names go
// into SQL unquoted, where PostgreSQL folds them to lower case.
std::string Unique(const char* stem) {
  static std::atomic<int> counter{0};
  return stem + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_";
}

db::ConnectionParams AdminParams(const PgTestCluster& c, const std::string& database) {
  db::ConnectionParams p = PgClusterParams(c, c.adminUser);
  p.database = database;
  p.timeoutMs = 10000;
  return p;
}

// Runs the statements over one connection that closes on return, so no session lingers in the
// database.
void AdminOnce(const PgTestCluster& c, const std::string& database, const std::vector<std::string>& statements) {
  auto conn = db::OpenPgConnection(AdminParams(c, database));
  db::ResultSet rs;
  for (const std::string& sql : statements) conn->Execute(sql, {}, rs, 0, false);
}

// Declared ahead because Templates::Remove calls it before its definition.
void Admin(const PgTestCluster& c, const std::string& database, const std::vector<std::string>& statements);

db::ConnectionParams RegularPg(const PgTestCluster& c) {
  db::ConnectionParams p = PgClusterParams(c, c.user);
  p.timeoutMs = 20000;
  return p;
}

// Creates every table of the parts of one database.
void CreateTables(db::Database& db, schema::DatabaseId id) {
  for (const schema::SchemaPart* part : schema::AllParts()) {
    if (part->database == id) schema::CreateOrUpdateTables(*part, db);
  }
}

schema::DatabaseId IdOf(const std::string& base) {
  if (base == "kalvex_sys") return schema::DatabaseId::System;
  if (base == "kalvex_data") return schema::DatabaseId::Data;
  // Any name other than the two above counts as the add-on database.
  return schema::DatabaseId::Addon;
}

// "kalvex-db create" in the remote mode on the cluster, for the databases
// of one alias prefix.
void RunSchemaTool(const PgTestCluster& c, const std::string& prefix) {
  const fs::path home = fs::temp_directory_path() / ("kalvex_conn_tool_" + std::to_string(::getpid()));
  fs::create_directories(home);
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the tool starts.
  std::ofstream(home / "KALVEXBASE.INI") << "[Database]\nConnectStr=" << c.host << "\nServerPort=" << c.port
                                         << "\nSecurePort=" << c.port << "\nUseAliasPrefix=1\nAliasPrefix="
                                         << prefix << "\n";
  const std::string command = "env KALVEX_HOME=" + home.string() + " PGPASSFILE=" + c.passFile + " " +
                              KALVEX_DB_EXE + " create 2>&1";
  std::string output;
  // The output is read to its end before pclose, as a full pipe would stall the tool. Error output
  // is merged in, so the exception below can carry it.
  FILE* pipe = ::popen(command.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
  // -1 does not count as a normal exit, so a failed popen ends in the exception too.
  const int status = pipe ? ::pclose(pipe) : -1;
  std::error_code ec;
  fs::remove_all(home, ec);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("kalvex-db create: " + output);
}

// Template databases with all tables, made once per test program, copied
// for each test and removed when the tests are done (while the libraries are
// still alive, which they are not in a static destructor).
class Templates : public ::testing::Environment {
 public:
  static Templates& Get() { return *instance; }
  void TearDown() override { Remove(); }

  const std::string& SqliteFolder() {
    if (sqliteFolder_.empty()) {
      sqliteFolder_ = (fs::temp_directory_path() / ("kalvex_conn_tmpl_" + std::to_string(::getpid()))).string();
      fs::create_directories(sqliteFolder_);
      for (const char* base : kBases) {
        db::ConnectionParams p;
        p.folder = sqliteFolder_;
        p.createIfMissing = true;
        // The session ends with each turn of the loop, which closes the file before a test copies
        // it.
        db::Session s(p);
        CreateTables(s.OpenDatabase(base), IdOf(base));
      }
    }
    return sqliteFolder_;
  }

  // Made by the schema tool as an installation's are, so the internal
  // log-in has exactly the rights the tool grants it.
  const std::string& PgPrefix(const PgTestCluster& c) {
    if (pgPrefix_.empty()) {
      // Cluster and prefix are stored before the tool runs, so Remove also drops what a failed run
      // left behind.
      cluster_ = c;
      pgPrefix_ = "kxtmpl" + std::to_string(::getpid()) + "_";
      RunSchemaTool(c, pgPrefix_);
    }
    return pgPrefix_;
  }

  void Remove() {
    if (!sqliteFolder_.empty()) {
      std::error_code ec;
      fs::remove_all(sqliteFolder_, ec);
    }
    if (cluster_) {
      std::vector<std::string> drop;
      for (const char* base : kBases) drop.push_back("DROP DATABASE IF EXISTS " + pgPrefix_ + base + " WITH (FORCE)");
      // A failed drop is passed over here, whereas RemoveDatabases reports it as a test failure.
      try {
        Admin(*cluster_, "postgres", drop);
      } catch (const db::DbError&) {
      }
      cluster_.reset();
    }
    sqliteFolder_.clear();
  }

 private:
  std::string sqliteFolder_;
  std::string pgPrefix_;
  std::optional<PgTestCluster> cluster_;
  static Templates* instance;
};

// Registered before the tests start; GoogleTest owns it.
Templates* Templates::instance = static_cast<Templates*>(::testing::AddGlobalTestEnvironment(new Templates));

// The statements on "postgres" (the tests' databases made and dropped) go
// over the connection all tests of the program share (db_fixture.h).
void Admin(const PgTestCluster& c, const std::string& database, const std::vector<std::string>& statements) {
  if (database != "postgres") return AdminOnce(c, database, statements);
  for (const std::string& sql : statements) RunAsSuperuser(c, sql);
}

}  // namespace

std::string ModeName(const ::testing::TestParamInfo<Mode>& info) {
  switch (info.param) {
    case Mode::Embedded: return "Embedded";
    case Mode::Remote: return "Remote";
    case Mode::Local: return "Local";
  }
  return "Unknown";
}

void ConnectionTest::SetUp() {
  home_ = (fs::temp_directory_path() / Unique("kalvex_conn_")).string();
  fs::create_directories(home_);
  if (IsPg()) {
    cluster_ = FindPgTestCluster();
    // FAIL and GTEST_SKIP both leave SetUp at once. GoogleTest then passes over the test body but
    // still calls TearDown, which has to cope with an empty cluster_ and no prefixes.
    if (!cluster_) {
      if (std::getenv("CI") != nullptr) FAIL() << "CI is set but no PostgreSQL test cluster is configured";
      GTEST_SKIP() << "no PostgreSQL test cluster (run through ctest, which starts one)";
    }
    // libpq finds the passwords in its password file, as an installation's would.
    ::setenv("PGPASSFILE", cluster_->passFile.c_str(), 1);
  }
  SetTraceSink([this](std::string_view line) { traces_.emplace_back(line); });
  UsePrefix(Unique("c"));
}

// Puts back the global state an earlier test may have changed. prefix_ must be set before the
// call, and cluster_ too in the PostgreSQL modes.
void ConnectionTest::SetIniState() {
  BaseIni = BaseIniSettings{};
  BaseIni.UseAliasPrefix = true;
  BaseIni.AliasPrefix = prefix_;
  ::unsetenv("PGHOST");
  // PGHOST is cleared for each mode and set again only for Local, where libpq takes the socket
  // directory from it.
  switch (GetMode()) {
    case Mode::Embedded: BaseIni.Embedded = true; break;
    case Mode::Remote:
      BaseIni.ConnectStr = cluster_->host;
      BaseIni.ServerPort = static_cast<std::uint16_t>(cluster_->port);
      BaseIni.SecurePort = static_cast<std::uint16_t>(cluster_->port);  // one server: both ports alike
      break;
    case Mode::Local:
      BaseIni.Local = true;
      BaseIni.ServerPort = static_cast<std::uint16_t>(cluster_->port);
      ::setenv("PGHOST", cluster_->socketDir.c_str(), 1);
      break;
  }
  StartValues.LocalDataDir = home_ + "/LocalData";
  Profile = RunwatchProfile();
  ShowErrorDialogs = false;
  DBConnected = false;
  DBConnectFailed = false;
  DBErrorCode = 0;
  TriggersChecked = false;
  SchemaUpdateRequested = false;
  CacheActive = false;
  ResetGehtgrundNamen();
}

void ConnectionTest::CreateDatabases(const std::string& prefix, bool withTables) {
  // Noted before anything is created, so TearDown also drops a set that was only partly made.
  prefixes_.push_back(prefix);
  if (!IsPg()) {
    const fs::path folder = fs::path(home_) / "LocalData" / prefix;
    fs::create_directories(folder);
    for (const char* base : kBases) {
      const fs::path target = folder / (prefix + base + ".sqlite3");
      if (withTables) {
        // The template's file has no prefix; the copy gets it in its name. copy_file refuses an
        // existing target, so a prefix serves once per test here.
        fs::copy_file(fs::path(Templates::Get().SqliteFolder()) / (std::string(base) + ".sqlite3"), target);
      } else {
        db::ConnectionParams p;
        p.folder = folder.string();
        p.database = prefix + base;
        p.createIfMissing = true;
        db::OpenSqliteConnection(p);
      }
    }
    return;
  }
  std::vector<std::string> create;
  for (const char* base : kBases) {
    // For example: CREATE DATABASE c4711_2_kalvex_sys OWNER user TEMPLATE kxtmpl4711_kalvex_sys
    // STRATEGY FILE_COPY. PostgreSQL copies a template only while nobody is connected to it; the
    // tool that filled it has ended by then. The STRATEGY clause needs version 15 or later.
    std::string sql = "CREATE DATABASE " + prefix + base + " OWNER " + cluster_->user;
    if (withTables) sql += " TEMPLATE " + Templates::Get().PgPrefix(*cluster_) + base;
    create.push_back(sql + " STRATEGY FILE_COPY");
  }
  Admin(*cluster_, "postgres", create);
}

void ConnectionTest::RemoveDatabases(const std::string& prefix) {
  // Without a cluster there is nothing to drop: the embedded files go with the home folder.
  if (!cluster_) return;
  std::vector<std::string> drop;
  for (const char* base : kBases) drop.push_back("DROP DATABASE IF EXISTS " + prefix + base + " WITH (FORCE)");
  try {
    Admin(*cluster_, "postgres", drop);
  } catch (const db::DbError& e) {
    ADD_FAILURE() << "dropping the test databases: " << e.what();
  }
}

void ConnectionTest::UsePrefix(const std::string& prefix) {
  // The test's own session still points at the old prefix and must go before it changes. The old
  // databases stay until TearDown.
  CloseOwn();
  prefix_ = prefix;
  CreateDatabases(prefix, true);
  SetIniState();
}

void ConnectionTest::UseEmptyDatabasesWithoutTables() {
  CloseOwn();
  prefix_ = Unique("e");
  CreateDatabases(prefix_, false);
  SetIniState();
}

void ConnectionTest::DropDatabase(const std::string& base) {
  // The test's own connections go first; otherwise FORCE would cut them on the server, or the
  // embedded file would be deleted while open.
  CloseOwn();
  if (IsPg()) {
    Admin(*cluster_, "postgres", {"DROP DATABASE " + DbName(base) + " WITH (FORCE)"});
  } else {
    fs::remove(fs::path(home_) / "LocalData" / prefix_ / (DbName(base) + ".sqlite3"));
  }
}

// Opens a database on first request and hands back the same object afterwards. The objects are
// held by pointer, so a returned reference stays valid while the list grows, until CloseOwn.
db::Database& ConnectionTest::Own(const std::string& base) {
  if (!ownSession_) {
    db::ConnectionParams p;
    if (IsPg()) {
      p = RegularPg(*cluster_);
    } else {
      p.folder = (fs::path(home_) / "LocalData" / prefix_).string();
      p.timeoutMs = 20000;
    }
    ownSession_ = std::make_unique<db::Session>(p);
  }
  for (auto& db : own_) {
    if (db->AliasName() == DbName(base)) return *db;
  }
  own_.push_back(std::make_unique<db::Database>(*ownSession_, DbName(base)));
  own_.back()->Open();
  return *own_.back();
}

std::int64_t ConnectionTest::Count(const std::string& base, const std::string& table) {
  db::Query q(Own(base));
  q.SetSQL("SELECT COUNT(*) AS n FROM " + table);
  q.Open();
  return q.AsInt64("n");
}

void ConnectionTest::Exec(const std::string& base, const std::string& sql) { Own(base).ExecSQL(sql); }

void ConnectionTest::AdminExecOn(const std::string& database, const std::string& sql) {
  // Does nothing in the embedded mode.
  if (cluster_) Admin(*cluster_, database, {sql});
}

void ConnectionTest::CloseOwn() {
  // The databases refer to the session and must go before it.
  own_.clear();
  ownSession_.reset();
}

// The order matters: connections and modules close first, then the handlers that hold this
// object's address are cleared, and only then are databases dropped and the folder removed.
void ConnectionTest::TearDown() {
  DisconnectDatabases();
  DestroyDataModules();
  StopCacheServer();
  SetVersionGate(nullptr);
  SetConnectMessageHandler(nullptr);
  SetTraceSink(nullptr);
  CloseOwn();
  for (const std::string& prefix : prefixes_) RemoveDatabases(prefix);
  std::error_code ec;
  fs::remove_all(home_, ec);
  ::unsetenv("PGHOST");
}

}  // namespace kalvex::testing
