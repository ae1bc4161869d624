// The two-engine fixture for database tests.
//
// Derive a test class from DbTest and instantiate it for both engines:
//
//   class MyTest : public kalvex::testing::DbTest {};
//   TEST_P(MyTest, Something) {
//     kalvex::db::Query q(Data());          // "kalvex_data", fresh and empty
//     ...
//   }
//   KALVEX_INSTANTIATE_DB_TEST(MyTest);
//
// Each test gets, on each engine, three fresh databases for the aliases
// "kalvex_sys", "kalvex_data" and "kalvex_addon" (empty, or holding the
// fixture's start tables: StartWithTables below), opened on Main()
// (a session as the programs would use it) and reachable as Sys(), Data(),
// Addon(). NewSession() gives another session on the same databases (a
// second connection, as another program or worker would have).
//
//   SQLite: a temp folder holding the three files, removed afterwards.
//   PostgreSQL: three databases named "<unique prefix>kalvex_sys" ... in the
//   throw-away test cluster, owned by the role kalvex_regular, dropped
//   afterwards. The aliases carry the same prefix (Alias("kalvex_data")).
//
// Where the cluster is: see pg_test_cluster.h (the CTest fixture
// "pg_cluster" writes its place into the build folder).
// Without a cluster the PostgreSQL cases are skipped with a message, except
// when CI is set: then they fail.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/db/database.h"
#include "platform/db/session.h"
#include "tests/support/pg_test_cluster.h"

namespace kalvex::testing {

// The three databases of a test, for the function that makes a fixture's
// start tables.
struct TestDatabases {
  db::Database& sys;
  db::Database& data;
  db::Database& addon;
};

// Makes the tables (and whatever else) every test of a fixture starts with.
using StartTables = void (*)(TestDatabases&);

class DbTest : public ::testing::TestWithParam<db::Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;

  db::Engine GetEngine() const { return GetParam(); }
  bool IsPg() const { return GetParam() == db::Engine::PostgreSQL; }

  // The alias of a base name with this test's prefix ("kalvex_data" -> "t123_4_kalvex_data").
  std::string Alias(const std::string& base) const { return prefix_ + base; }

  // Session parameters reaching this test's databases.
  db::ConnectionParams SessionParams() const;
  const std::optional<PgTestCluster>& Cluster() const { return cluster_; }

  db::Session& Main() { return *main_; }
  db::Database& Sys() { return *sys_; }
  db::Database& Data() { return *data_; }
  db::Database& Addon() { return *addon_; }

  std::unique_ptr<db::Session> NewSession() const;

  // Runs one statement as the cluster's superuser on the "postgres" database
  // (PostgreSQL only), e.g. to end another connection.
  void AdminExec(const std::string& sql) const;

  // Called before DbTest::SetUp(): every test of the fixture starts with
  // what `make` creates. It runs once per test program and engine, on
  // template databases of its own; each test's databases are copies of
  // them (the files on SQLite, CREATE DATABASE ... TEMPLATE on PostgreSQL),
  // so a test sees exactly the tables, triggers and rows `make` leaves.
  // Making the whole schema anew for every test was the largest share of
  // the sanitised suite's time, in the test programs and in the server
  // alike. `make` must depend on nothing but the databases it is given.
  void StartWithTables(StartTables make) { startTables_ = make; }

 private:
  StartTables startTables_ = nullptr;
  std::string folder_;  // SQLite
  std::string prefix_;
  std::optional<PgTestCluster> cluster_;
  std::unique_ptr<db::Session> main_;
  std::unique_ptr<db::Database> sys_, data_, addon_;
};

// Runs one statement as the cluster's superuser on its "postgres" database,
// on the one such connection that all tests of the program share.
void RunAsSuperuser(const PgTestCluster& cluster, const std::string& sql);

// "SQLite" / "PostgreSQL" as the test-name suffix.
std::string EngineTestName(const ::testing::TestParamInfo<db::Engine>& info);

}  // namespace kalvex::testing

#define KALVEX_INSTANTIATE_DB_TEST(suite)                                                                \
  INSTANTIATE_TEST_SUITE_P(Engines, suite,                                                               \
                           ::testing::Values(::kalvex::db::Engine::SQLite, ::kalvex::db::Engine::PostgreSQL), \
                           ::kalvex::testing::EngineTestName)
