// The schema tool on an empty folder and on the PostgreSQL test cluster.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/db/database.h"
#include "platform/db/session.h"
#include "schema/catalog.h"
#include "schema/tool/schema_tool.h"
#include "tests/support/db_fixture.h"

namespace kalvex::schema {
namespace {

namespace fs = std::filesystem;

// Runs the schema tool in process against a private home folder and judges it by exit code, output
// text and the databases it leaves behind. SetUp creates the folder and points KALVEX_HOME at it,
// a test writes the INI file, and Run then executes one command. Each Run clears both streams, so
// text from an earlier run must be copied before the next. The PostgreSQL test also drops its
// databases itself, since removing the folder does not reach them.
class SchemaToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs and neighbouring tests out of each
    // other's folders.
    home_ = fs::temp_directory_path() / ("kalvex_tool_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left, so the test starts on
    // an empty folder.
    fs::remove_all(home_);
    fs::create_directories(home_);
    ::setenv("KALVEX_HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KALVEX_HOME");
    fs::remove_all(home_);
  }

  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // tool reads it.
  void WriteIni(const std::string& text) { std::ofstream(home_ / "KALVEXBASE.INI") << text; }

  int Run(const std::string& command) {
    out_.str("");
    err_.str("");
    return RunSchemaTool({command}, out_, err_);
  }

  fs::path home_;
  std::ostringstream out_, err_;
};

TEST_F(SchemaToolTest, CreatesTheEmbeddedDatabasesOnAnEmptyFolder) {
  WriteIni("[Database]\nEmbedded=1\nUseAliasPrefix=1\nAliasPrefix=test_\n");
  ASSERT_EQ(Run("create"), 0) << err_.str();
  // The alias prefix appears twice in the path: as a folder below LocalData and in front of each
  // file name, as in LocalData/test_/test_kalvex_sys.sqlite3.
  for (const char* file : {"test_kalvex_sys.sqlite3", "test_kalvex_data.sqlite3", "test_kalvex_addon.sqlite3"})
    EXPECT_TRUE(fs::exists(home_ / "LocalData" / "test_" / file)) << file;
  EXPECT_NE(out_.str().find("System: tbl_sys_user angelegt"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("System: 13 von 13 Tabellen definiert, 13 angelegt"), std::string::npos);

  // Same folder and settings as before: the 13 tables now have to be counted as unchanged rather
  // than created.
  ASSERT_EQ(Run("create"), 0) << err_.str();
  EXPECT_NE(out_.str().find("System: 13 von 13 Tabellen definiert, 0 angelegt, 0 umgebaut, 13 unverändert"),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(out_.str().find("angelegt/umgebaut"), std::string::npos) << "no table touched";

  ASSERT_EQ(Run("pack"), 0) << err_.str();
  EXPECT_NE(out_.str().find("PZE: tbl_settings gepackt"), std::string::npos) << out_.str();
}

TEST_F(SchemaToolTest, RefusesAWrongCallAndAnImplausibleIniFile) {
  // Called directly, because Run always passes exactly one command. No INI file exists yet, so the
  // wrong call is refused without one.
  EXPECT_EQ(RunSchemaTool({}, out_, err_), 2);
  EXPECT_EQ(RunSchemaTool({"drop"}, out_, err_), 2);
  EXPECT_NE(err_.str().find("Aufruf: kalvex-db"), std::string::npos);
  // Embedded and Local are both switched on, a combination the tool rejects with the same exit
  // code as a wrong call.
  WriteIni("[Database]\nEmbedded=1\nLocal=1\n");
  EXPECT_EQ(Run("create"), 2);
  EXPECT_NE(err_.str().find("sind unplausibel!"), std::string::npos) << err_.str();
  // The refusal comes before anything is created on disk.
  EXPECT_FALSE(fs::exists(home_ / "LocalData"));
}

TEST_F(SchemaToolTest, CreatesTheDatabasesOnAFreshPostgresCluster) {
  const auto cluster = testing::FindPgTestCluster();
  if (!cluster) GTEST_SKIP() << "no PostgreSQL test cluster";
  // The process id keeps the databases apart from those of other runs on the cluster; process 4321
  // would get tool4321_kalvex_data.
  const std::string prefix = "tool" + std::to_string(::getpid()) + "_";
  ::setenv("PGPASSFILE", cluster->passFile.c_str(), 1);
  WriteIni("[Database]\nConnectStr=" + cluster->host + "\nServerPort=" + std::to_string(cluster->port) +
           "\nSecurePort=" + std::to_string(cluster->port) + "\nUseAliasPrefix=1\nAliasPrefix=" + prefix + "\n");
  // Exit codes are kept and checked only after the cleanup. A failing ASSERT leaves the function
  // at once and would leave the databases on the cluster.
  const int first = Run("create");
  const std::string firstOut = out_.str();
  // A run follows only if the one before succeeded, and -1 marks one that was skipped. After a
  // failure err_ therefore still holds the message of the run that failed.
  const int second = first == 0 ? Run("create") : -1;
  const int pack = second == 0 ? Run("pack") : -1;

  // Leave the cluster as found.
  db::ConnectionParams admin;
  admin.engine = db::Engine::PostgreSQL;
  admin.host = cluster->host;
  admin.port = cluster->port;
  admin.user = cluster->adminUser;
  admin.passFile = cluster->passFile;
  {
    db::Session session(admin);
    // The connection goes to the maintenance database, because PostgreSQL does not drop a database
    // from a connection to itself.
    db::Database& pg = session.OpenDatabase("postgres");
    // IF EXISTS covers a create that stopped halfway, and FORCE ends connections that are still
    // open.
    for (const char* base : {"kalvex_sys", "kalvex_data", "kalvex_addon"})
      pg.ExecRaw("DROP DATABASE IF EXISTS " + prefix + base + " WITH (FORCE)");
  }
  ::unsetenv("PGPASSFILE");

  ASSERT_EQ(first, 0) << err_.str();
  EXPECT_NE(firstOut.find("Datenbank " + prefix + "kalvex_data angelegt"), std::string::npos) << firstOut;
  EXPECT_NE(firstOut.find("Base: 35 von 35 Tabellen definiert, 35 angelegt"), std::string::npos) << firstOut;
  ASSERT_EQ(second, 0);
  EXPECT_EQ(pack, 0);
}

}  // namespace
}  // namespace kalvex::schema
