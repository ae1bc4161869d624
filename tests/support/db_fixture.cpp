#include "tests/support/db_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/db_error.h"

namespace kalvex::testing {

namespace {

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
  auto conn = db::OpenPgConnection(AdminParams(c));
  db::ResultSet rs;
  for (const std::string& sql : statements) conn->Execute(sql, {}, rs, 0, false);
}

}  // namespace

std::string EngineTestName(const ::testing::TestParamInfo<db::Engine>& info) {
  return db::EngineName(info.param);
}

db::ConnectionParams DbTest::SessionParams() const {
  db::ConnectionParams p;
  if (GetParam() == db::Engine::SQLite) {
    p.engine = db::Engine::SQLite;
    p.folder = folder_;
  } else {
    p = PgClusterParams(*cluster_, cluster_->user);
  }
  p.timeoutMs = 10000;
  return p;
}

void DbTest::SetUp() {
  prefix_ = UniquePrefix();
  if (GetParam() == db::Engine::SQLite) {
    folder_ = (std::filesystem::temp_directory_path() / ("kalvex_db_" + prefix_)).string();
    std::filesystem::create_directories(folder_);
    for (const char* base : kBaseAliases) {
      db::ConnectionParams p = SessionParams();
      p.database = Alias(base);
      p.createIfMissing = true;
      db::OpenSqliteConnection(p);
    }
  } else {
    cluster_ = FindPgTestCluster();
    if (!cluster_) {
      if (!Env("CI").empty()) FAIL() << "CI is set but no PostgreSQL test cluster is configured";
      GTEST_SKIP() << "no PostgreSQL test cluster (run through ctest, which starts one)";
    }
    try {
      std::vector<std::string> statements;
      for (const char* base : kBaseAliases) {
        statements.push_back("CREATE DATABASE " + Alias(base) + " OWNER " + cluster_->user + " STRATEGY FILE_COPY");
      }
      RunAdmin(*cluster_, statements);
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
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  if (cluster_) {
    std::vector<std::string> statements;
    for (const char* base : kBaseAliases) {
      statements.push_back("DROP DATABASE IF EXISTS " + Alias(base) + " WITH (FORCE)");
    }
    try {
      RunAdmin(*cluster_, statements);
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
