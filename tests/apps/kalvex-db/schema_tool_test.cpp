// The schema tool on an empty folder and on the PostgreSQL test cluster.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/session.h"
#include "schema/catalog.h"
#include "apps/kalvex-db/schema_tool.h"
#include "tests/support/db_fixture.h"
#include "tests/support/test_rows.h"

namespace kalvex::schema {
namespace {

namespace fs = std::filesystem;

// Runs the tool inside the test process against a home folder of the test's own. SetUp creates no
// database and writes no INI file: each test first decides with WriteIni() which mode the tool
// sees, then calls Run() and reads the exit code, the two streams and the files left behind.
class SchemaToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs apart. A process id can come round
    // again, so a folder left under the same name is removed first.
    home_ = fs::temp_directory_path() / ("kalvex_tool_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
    ::setenv("KALVEX_HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KALVEX_HOME");
    fs::remove_all(home_);
  }

  // Replaces an earlier INI file as a whole, and closes it before returning, so a Run() right
  // after it reads the full text.
  void WriteIni(const std::string& text) { std::ofstream(home_ / "KALVEXBASE.INI") << text; }

  // The streams are emptied first, so a check after a run sees the output of that run alone. Calls
  // with no argument go to RunSchemaTool directly.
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
  // This mask takes the write bit from the group: a file asked for with 0660 would come out as
  // 0640, a folder with 0770 as 0750. The modes expected below therefore hold only if the tool
  // does not leave them to the mask.
  const mode_t previousMask = ::umask(022);
  ASSERT_EQ(Run("create"), 0) << err_.str();
  ::umask(previousMask);
  // The files hold the employees' PINs: no access for others, the folders'
  // group (the service user's) for everything made in them.
  const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; };
  // The comparison covers the setgid bit (02000) as well, so a folder with plain 0770 fails here.
  EXPECT_EQ(mode(home_ / "LocalData"), fs::perms(02770));
  EXPECT_EQ(mode(home_ / "LocalData" / "test_"), fs::perms(02770));
  for (const char* file : {"test_kalvex_sys.sqlite3", "test_kalvex_data.sqlite3", "test_kalvex_addon.sqlite3"}) {
    EXPECT_TRUE(fs::exists(home_ / "LocalData" / "test_" / file)) << file;
    EXPECT_EQ(mode(home_ / "LocalData" / "test_" / file), fs::perms(0660)) << file;
  }
  EXPECT_NE(out_.str().find("System: tbl_sys_user angelegt"), std::string::npos) << out_.str();
  // The 13 is the number of tables defined for this part; a table added to or taken from it
  // changes the figures here and in the second run below.
  EXPECT_NE(out_.str().find("System: 13 von 13 Tabellen definiert, 13 angelegt"), std::string::npos);

  // A second run over finished databases must change nothing: of the 13 tables 0 are created, 0
  // rebuilt and 13 left as they are.
  ASSERT_EQ(Run("create"), 0) << err_.str();
  EXPECT_NE(out_.str().find("System: 13 von 13 Tabellen definiert, 0 angelegt, 0 umgebaut, 13 unverändert"),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(out_.str().find("angelegt/umgebaut"), std::string::npos) << "no table touched";

  ASSERT_EQ(Run("pack"), 0) << err_.str();
  EXPECT_NE(out_.str().find("PZE: tbl_settings gepackt"), std::string::npos) << out_.str();
}

// A call or INI file the tool refuses ends with 2, while a run that starts and then fails ends
// with 1, as the event-log test below expects.
TEST_F(SchemaToolTest, RefusesAWrongCallAndAnImplausibleIniFile) {
  EXPECT_EQ(RunSchemaTool({}, out_, err_), 2);
  EXPECT_EQ(RunSchemaTool({"drop"}, out_, err_), 2);
  EXPECT_NE(err_.str().find("Aufruf: kalvex-db"), std::string::npos);
  // Embedded and Local contradict each other when both are set, and the tool takes neither.
  WriteIni("[Database]\nEmbedded=1\nLocal=1\n");
  EXPECT_EQ(Run("create"), 2);
  EXPECT_NE(err_.str().find("sind unplausibel!"), std::string::npos) << err_.str();
  // The refusal has to come before the first folder is made.
  EXPECT_FALSE(fs::exists(home_ / "LocalData"));
}

// A run that fails leaves its line in the programs' event log, where an
// administrator looks for what happened to the databases: here a data file
// that is not a database.
TEST_F(SchemaToolTest, AFailedRunIsWrittenToTheEventLog) {
  // Without an alias prefix the files lie directly in LocalData, not in a subfolder named after
  // the prefix.
  WriteIni("[Database]\nEmbedded=1\nUseLogging=1\n");
  ASSERT_EQ(Run("create"), 0) << err_.str();
  // The content matters: SQLite takes an empty file for a new, empty database, but 4096 bytes
  // without its header are rejected as no database.
  std::ofstream(home_ / "LocalData" / "kalvex_data.sqlite3", std::ios::trunc) << std::string(4096, 'x');
  EXPECT_EQ(Run("create"), 1);
  EXPECT_NE(err_.str().find("Datenbankfehler"), std::string::npos) << err_.str();
  // Which of the three files it is, as the programs say it.
  EXPECT_NE(err_.str().find((home_ / "LocalData" / "kalvex_data.sqlite3").string()), std::string::npos)
      << err_.str();
  std::ifstream logFile(home_ / "LocalData" / "Temp" / "eventlog.log");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  // The log is continued from run to run. The line of the first, successful run serves as the
  // mark, and the failure is searched for only behind it, so it must come from the second run.
  const std::size_t done = log.find("create: done");
  ASSERT_NE(done, std::string::npos) << log;
  EXPECT_NE(log.find("create failed (mode embedded", done), std::string::npos) << log;
}

// Drops the databases of one alias prefix when the test ends, so the shared
// cluster is left as found whatever the test's outcome.
class PgDatabasesOfPrefix {
 public:
  PgDatabasesOfPrefix(const testing::PgTestCluster& cluster, std::string prefix)
      : cluster_(cluster), prefix_(std::move(prefix)) {}
  // IF EXISTS covers a test that ended before all three databases were made, and FORCE ends
  // connections still open to them.
  ~PgDatabasesOfPrefix() {
    db::Session session(testing::PgClusterParams(cluster_, cluster_.adminUser));
    db::Database& pg = session.OpenDatabase("postgres");
    for (const char* base : {"kalvex_sys", "kalvex_data", "kalvex_addon"})
      pg.ExecRaw("DROP DATABASE IF EXISTS " + prefix_ + base + " WITH (FORCE)");
  }

 private:
  testing::PgTestCluster cluster_;
  std::string prefix_;
};

TEST_F(SchemaToolTest, CreatesTheDatabasesOnAFreshPostgresClusterForBothLogIns) {
  const auto cluster = testing::FindPgTestCluster();
  if (!cluster) GTEST_SKIP() << "no PostgreSQL test cluster";
  const std::string prefix = "tool" + std::to_string(::getpid()) + "_";
  // The tool lists the databases in this order, and the messages about the role are compared with
  // the list as a whole.
  const std::string names = prefix + "kalvex_sys, " + prefix + "kalvex_data, " + prefix + "kalvex_addon";
  // Stands before the first "create", so that an ASSERT that leaves the test early still has the
  // databases dropped.
  PgDatabasesOfPrefix cleanup(*cluster, prefix);
  ::setenv("PGPASSFILE", cluster->passFile.c_str(), 1);
  // No Embedded entry here, so the tool works on the server. The test cluster has one port, which
  // serves for both entries.
  WriteIni("[Database]\nConnectStr=" + cluster->host + "\nServerPort=" + std::to_string(cluster->port) +
           "\nSecurePort=" + std::to_string(cluster->port) + "\nUseAliasPrefix=1\nAliasPrefix=" + prefix + "\n");

  ASSERT_EQ(Run("create"), 0) << err_.str();
  EXPECT_NE(out_.str().find("Datenbank " + prefix + "kalvex_data angelegt"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("Base: 35 von 35 Tabellen definiert, 35 angelegt"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("Rolle kalvex_internal: Rechte der Programme erteilt in " + names + "\n"),
            std::string::npos)
      << out_.str();

  {
    // The internal log-in reads and writes rows (row trigger with its
    // sequence, the ignore-case index function), but changes no table.
    db::Session internal(testing::PgClusterParams(*cluster, "kalvex_internal"));
    db::Database& data = internal.OpenDatabase(prefix + "kalvex_data");
    const std::int32_t recNo = testing::Insert(data, "tbl_mit", {{"Nachname", "Huber"}});
    EXPECT_GT(recNo, 0);
    // ExecSQL returns the number of rows changed; 1 shows that the row just inserted was visible
    // and writable for this log-in.
    EXPECT_EQ(data.ExecSQL("UPDATE tbl_mit SET Nachname = 'Maier' WHERE RecNo = " + std::to_string(recNo)), 1);
    EXPECT_EQ(data.ExecSQL("DELETE FROM tbl_mit WHERE RecNo = " + std::to_string(recNo)), 1);
    // PostgreSQL lets only a table's owner, or a role with the owner's rights, drop it, so the
    // internal log-in must get an error.
    EXPECT_THROW(data.ExecSQL("DROP TABLE tbl_mit"), db::DbError);
    // Rights on tables are held per database, so the system database is tried separately. The
    // empty field list leaves the values to the insert helper and the database.
    db::Database& sys = internal.OpenDatabase(prefix + "kalvex_sys");
    EXPECT_GT(testing::Insert(sys, "tbl_sys_devmanuf", {}), 0);
  }
  {
    // A table the owner adds later is open to the internal log-in as well.
    db::Session regular(testing::PgClusterParams(*cluster, cluster->user));
    // This table did not exist when "create" granted the rights, so access can come only from
    // default privileges. Those apply to objects made by the role they were set for, hence the
    // owner's log-in. The SERIAL column also brings in a sequence, which the insert below needs.
    regular.OpenDatabase(prefix + "kalvex_addon").ExecSQL("CREATE TABLE kx_later (RecNo SERIAL, n INTEGER)");
    db::Session internal(testing::PgClusterParams(*cluster, "kalvex_internal"));
    EXPECT_EQ(internal.OpenDatabase(prefix + "kalvex_addon").ExecSQL("INSERT INTO kx_later (n) VALUES (1)"), 1);
    regular.OpenDatabase(prefix + "kalvex_addon").ExecSQL("DROP TABLE kx_later");
  }

  // With the rights already in place the run must report them as present; the word for granting
  // may not appear anywhere in its output.
  ASSERT_EQ(Run("create"), 0) << err_.str();
  EXPECT_NE(out_.str().find("Rolle kalvex_internal: Rechte der Programme vorhanden in " + names +
                            ", nichts geändert\n"),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(out_.str().find("erteilt"), std::string::npos) << out_.str();
  EXPECT_EQ(Run("pack"), 0) << err_.str();
  EXPECT_EQ(out_.str().find("Rolle"), std::string::npos) << "pack grants nothing";
  ::unsetenv("PGPASSFILE");
}

}  // namespace
}  // namespace kalvex::schema
