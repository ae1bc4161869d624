// A program's view of a fresh installation, for the connection tests.
//
// Each test gets the three databases of one mode with every table created
// (copied from templates made once per test program) under an alias prefix
// of its own, the process state a program has after reading its INI file
// (BaseIni, StartValues.LocalDataDir, Profile), and closed data modules. The
// PostgreSQL templates are made by "kalvex-db create" as an installation's
// are: the cluster has the two roles and nothing more, and the internal
// log-in has the rights the tool grants it.
//
//   Embedded: SQLite files in a temp folder: <LocalData>/<prefix>/<prefix>kalvex_*.sqlite3.
//   Remote:   the test cluster over TCP, the system database with TLS.
//   Local:    the test cluster over its Unix socket, found through PGHOST.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/base/program_profile.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "tests/support/db_fixture.h"

namespace kalvex::testing {

enum class Mode { Embedded, Remote, Local };

std::string ModeName(const ::testing::TestParamInfo<Mode>& info);

class ConnectionTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override;
  void TearDown() override;

  Mode GetMode() const { return GetParam(); }
  bool IsPg() const { return GetParam() != Mode::Embedded; }
  const std::string& Prefix() const { return prefix_; }

  // Fresh databases with all tables under another prefix ("test_"); the
  // INI state is set to use it.
  void UsePrefix(const std::string& prefix);
  // Empty databases without any table.
  void UseEmptyDatabasesWithoutTables();
  // Removes one of the three databases ("kalvex_addon").
  void DropDatabase(const std::string& base);

  // A session and database of the test's own (a second program's
  // connection) on one of the three databases, as kalvex_regular.
  db::Database& Own(const std::string& base);
  // Row count of a table in one of the three databases.
  std::int64_t Count(const std::string& base, const std::string& table);
  // Runs a statement on one of the three databases (own connection).
  void Exec(const std::string& base, const std::string& sql);
  // Runs a statement as the cluster's superuser on a database of the test
  // ("postgres" for cluster-wide statements).
  void AdminExecOn(const std::string& database, const std::string& sql);
  std::string DbName(const std::string& base) const { return prefix_ + base; }
  const std::optional<PgTestCluster>& Cluster() const { return cluster_; }
  void CloseOwn();

  // Trace lines written during the test.
  std::vector<std::string> traces_;

 private:
  void CreateDatabases(const std::string& prefix, bool withTables);
  void RemoveDatabases(const std::string& prefix);
  void SetIniState();

  std::string home_;
  std::string prefix_;
  std::vector<std::string> prefixes_;  // every prefix made, to remove at the end
  std::optional<PgTestCluster> cluster_;
  std::unique_ptr<db::Session> ownSession_;
  std::vector<std::unique_ptr<db::Database>> own_;
};

}  // namespace kalvex::testing

#define KALVEX_INSTANTIATE_CONNECTION_TEST(suite)                                                          \
  INSTANTIATE_TEST_SUITE_P(Modes, suite,                                                                   \
                           ::testing::Values(::kalvex::testing::Mode::Embedded,                            \
                                             ::kalvex::testing::Mode::Remote,                              \
                                             ::kalvex::testing::Mode::Local),                              \
                           ::kalvex::testing::ModeName)
