// The real sqlite3 shell with the extension kalvex_sqlite on the three files
// that the schema tool creates: check, copy, dump and restore, and writes
// through the triggers and ignore-case indices, compared with what our own
// connections (the programs') do on the same files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/program_start.h"
#include "connection/db_connect.h"
#include "connection/startup_connect.h"
#include "common/data/datamodules.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/trace.h"
#include "apps/kalvex-db/schema_tool.h"

namespace kalvex::schema {
namespace {

namespace fs = std::filesystem;

const char* const kBases[] = {"kalvex_sys", "kalvex_data", "kalvex_addon"};

struct ShellResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class SqliteShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTraceSink([this](std::string_view line) { traces_.emplace_back(line); });
    home_ = fs::temp_directory_path() / ("kalvex_shell_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    MakeDatabases(home_);
  }
  void TearDown() override {
    SetTraceSink(nullptr);
    ::unsetenv("KALVEX_HOME");
    fs::remove_all(home_);
  }

  // A settings folder for the embedded mode with the three databases as
  // the schema tool creates them.
  static void MakeDatabases(const fs::path& home) {
    fs::create_directories(home);
    std::ofstream(home / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\n";
    ::setenv("KALVEX_HOME", home.c_str(), 1);
    std::ostringstream out, err;
    ASSERT_EQ(RunSchemaTool({"create"}, out, err), 0) << err.str();
  }

  static fs::path File(const fs::path& home, const std::string& base) {
    return home / "LocalData" / (base + ".sqlite3");
  }
  fs::path File(const std::string& base) const { return File(home_, base); }

  // Runs the sqlite3 shell on a file, the SQL (statements and dot-commands)
  // on its standard input; the extension is loaded as the README says.
  ShellResult Shell(const fs::path& file, const std::string& sql, bool withExtension = true) {
    const fs::path in = home_ / "shell_in.sql";
    const fs::path out = home_ / "shell_out.txt";
    const fs::path err = home_ / "shell_err.txt";
    std::ofstream(in, std::ios::binary) << sql;
    std::string command;
    // A sanitised extension needs the sanitiser's run-time loaded first.
    if (std::string(KALVEX_SHELL_PRELOAD).size() > 0) command += "LD_PRELOAD=" + Quoted(KALVEX_SHELL_PRELOAD) + " ";
    command += Quoted(KALVEX_SQLITE3_SHELL) + " -bail";
    if (withExtension) command += " -cmd " + Quoted(".load " + std::string(KALVEX_SQLITE_EXTENSION_DIR) + "/kalvex_sqlite");
    command += " " + Quoted(file.string()) + " <" + Quoted(in.string()) + " >" + Quoted(out.string()) + " 2>" +
               Quoted(err.string());
    const int status = std::system(command.c_str());
    ShellResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }

  // Runs SQL that must succeed; answers its output.
  std::string ShellOk(const fs::path& file, const std::string& sql) {
    const ShellResult r = Shell(file, sql);
    EXPECT_EQ(r.exitCode, 0) << sql << "\n" << r.err;
    EXPECT_EQ(r.err, "") << sql;
    return r.out;
  }

  // Rows in all three files: the program's default rows and, written through
  // the shell, an order tree and two employees.
  void FillThroughProgramAndShell() {
    ASSERT_TRUE(StartProgram(home_)) << ::testing::PrintToString(traces_);
    DisconnectDatabases();
    ShellOk(File("kalvex_data"),
            "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES "
            "('A', 'a', 1, (SELECT RecNo FROM tbl_proj_level WHERE Set_LFT = 1));\n"
            "INSERT INTO tbl_mit (PersNr, Nachname) VALUES ('Ä1', 'Öztürk'), ('7', 'Weiß');\n");
  }

  // Starts as a program does on a settings folder: start values, INI file,
  // connect and start-up preparation. Leaves the databases connected.
  static bool StartProgram(const fs::path& home) {
    ::setenv("KALVEX_HOME", home.c_str(), 1);
    const StartupResult start = RunProgramStartup(RunwatchProfile(), "Runwatch", false);
    if (start.Outcome != StartupOutcome::Continue) return false;
    return ConnectAndPrepare([] { return ConnectAllDatabases(false, false, false); });
  }

  fs::path home_;
  std::vector<std::string> traces_;  // trace lines of the program start-up
};

TEST_F(SqliteShellTest, IntegrityCheckIsOkOnAllThreeFilesWithTheExtension) {
  for (const char* base : kBases) EXPECT_EQ(ShellOk(File(base), "PRAGMA integrity_check;\n"), "ok\n") << base;

  // Without it the shell reads, but cannot check or write a table whose
  // index folds case.
  const ShellResult check = Shell(File("kalvex_data"), "PRAGMA integrity_check;\n", false);
  EXPECT_NE(check.exitCode, 0);
  EXPECT_NE(check.err.find("kx_fold"), std::string::npos) << check.err;
  const ShellResult read = Shell(File("kalvex_data"), "SELECT COUNT(*) FROM tbl_mit;\n", false);
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.out, "0\n");
}

TEST_F(SqliteShellTest, InsertsNumberTheOrderTreeAsANestedSet) {
  const std::string out = ShellOk(
      File("kalvex_data"),
      "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, Set_LFT, Set_RGT) VALUES ('0', 'Wurzel', 0, 1, 2);\n"
      "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES ('A', 'a', 1, 1);\n"
      "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES ('B', 'b', 1, 1);\n"
      "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES ('C', 'c', 1, 1);\n"
      "SELECT Nummer, Set_LFT, Set_RGT FROM tbl_proj_level ORDER BY Set_LFT;\n"
      // The order-tree functions and the time stamp of the triggers.
      "SELECT GetActRootRecNo(), GetProjOwnerID(3), GetProjExpandedBez1(3), GetProjBez1(1);\n"
      "SELECT COUNT(*) FROM tbl_proj_level WHERE LastChangeTime >= kx_today();\n");
  EXPECT_EQ(out, "0|1|8\nA|2|3\nB|4|5\nC|6|7\n1|1|b|Wurzel\n4\n");

  // A manual status change is handed down level by level: each child's
  // update fires the same trigger again, which needs recursive triggers.
  const std::string handedDown = ShellOk(
      File("kalvex_data"),
      "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES ('A1', 'a1', 2, 2);\n"
      "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES ('A11', 'a11', 3, 5);\n"
      "UPDATE tbl_proj_level SET Status = 8, ManualChanged = 1 WHERE Nummer = 'A';\n"
      "SELECT Nummer, Set_LFT, Set_RGT, Status, ManualChanged FROM tbl_proj_level ORDER BY Set_LFT;\n");
  EXPECT_EQ(handedDown, "0|1|12|0|0\nA|2|7|8|0\nA1|3|6|8|0\nA11|4|5|8|0\nB|8|9|0|0\nC|10|11|0|0\n");
}

// The same statements through the shell and through our own connection on
// two fresh data files: each statement is accepted or refused alike.
TEST_F(SqliteShellTest, UmlautCaseOfAKeyIsAcceptedOrRefusedAsByThePrograms) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    std::vector<bool> accepted;  // per statement
    std::string lookUp;          // a count through the folded index
    std::string count;
  };
  const std::vector<Case> cases = {
      {"employees whose PersNr differs in the case of an umlaut (index with duplicates)",
       {"INSERT INTO tbl_mit (PersNr, Nachname) VALUES ('Ä1', 'Ärger')",
        "INSERT INTO tbl_mit (PersNr, Nachname) VALUES ('ä1', 'ärger')"},
       {true, true},
       "SELECT COUNT(*) FROM tbl_mit WHERE kx_fold(PersNr) = kx_fold('ä1')",
       "2"},
      {"devices whose name differs in the case of an umlaut (unique index)",
       {"INSERT INTO tbl_stamm_device (Bezeichnung) VALUES ('Tür Ö')",
        "INSERT INTO tbl_stamm_device (Bezeichnung) VALUES ('tür ö')",
        "INSERT INTO tbl_stamm_device (Bezeichnung) VALUES ('tür o')"},
       {true, false, true},
       "SELECT COUNT(*) FROM tbl_stamm_device WHERE kx_fold(Bezeichnung) = kx_fold('TÜR Ö')",
       "1"},
  };
  const fs::path ours = home_ / "ours";
  fs::create_directories(ours);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path programFile = ours / (std::to_string(&c - cases.data()) + ".sqlite3");
    fs::copy_file(File("kalvex_data"), programFile);
    db::ConnectionParams p;
    p.folder = ours.string();
    db::Session session(p);
    db::Database& program = session.OpenDatabase(programFile.stem().string());
    for (std::size_t i = 0; i < c.statements.size(); ++i) {
      bool programAccepts = true;
      try {
        program.ExecRaw(c.statements[i]);
      } catch (const db::DbError& e) {
        programAccepts = false;
        EXPECT_EQ(e.Kind(), db::ErrorKind::KeyViolation) << e.what();
      }
      const ShellResult shell = Shell(File("kalvex_data"), c.statements[i] + ";\n");
      EXPECT_EQ(programAccepts, c.accepted[i]) << c.statements[i];
      EXPECT_EQ(shell.exitCode == 0, c.accepted[i]) << c.statements[i] << "\n" << shell.err;
      if (!c.accepted[i]) {
        EXPECT_NE(shell.err.find("UNIQUE constraint failed"), std::string::npos) << shell.err;
      }
    }
    db::Query q(program);
    q.SetSQL(c.lookUp);
    q.Open();
    EXPECT_EQ(std::to_string(q.Field(0).AsInt64()), c.count);
    EXPECT_EQ(ShellOk(File("kalvex_data"), c.lookUp + ";\n"), c.count + "\n");
  }
}

TEST_F(SqliteShellTest, VacuumIntoWritesCopiesThatTheProgramsOpen) {
  FillThroughProgramAndShell();
  const fs::path copy = home_ / "copy";
  fs::create_directories(copy / "LocalData");
  std::ofstream(copy / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\n";
  for (const char* base : kBases) {
    ShellOk(File(base), "VACUUM INTO " + Quoted(File(copy, base).string()) + ";\n");
    EXPECT_EQ(ShellOk(File(copy, base), "PRAGMA integrity_check;\n"), "ok\n") << base;
  }

  ASSERT_TRUE(StartProgram(copy)) << ::testing::PrintToString(traces_);
  db::Query q(Get_dm_Common().mainDatabase);
  q.SetSQL("SELECT COUNT(*) FROM tbl_mit WHERE kx_fold(PersNr) = kx_fold('ä1')");
  q.Open();
  EXPECT_EQ(q.Field(0).AsInt64(), 1);
  // The copy takes new rows through its triggers as the original does.
  Get_dm_Common().mainDatabase.ExecRaw(
      "INSERT INTO tbl_proj_level (Nummer, Bezeichnung, EbeneID, OwnerID) VALUES "
      "('B', 'b', 1, (SELECT RecNo FROM tbl_proj_level WHERE Set_LFT = 1))");
  q.SetSQL("SELECT Set_LFT, Set_RGT FROM tbl_proj_level WHERE Nummer = 'B'");
  q.Open();
  EXPECT_EQ(q.Field(0).AsInt64(), 4);
  EXPECT_EQ(q.Field(1).AsInt64(), 5);
  DisconnectDatabases();
}

TEST_F(SqliteShellTest, DumpRestoredIntoAnEmptyFileGivesTheSameTablesAndRows) {
  FillThroughProgramAndShell();
  for (const char* base : kBases) {
    SCOPED_TRACE(base);
    const std::string dump = ShellOk(File(base), ".dump\n");
    ASSERT_NE(dump.find("INSERT INTO"), std::string::npos) << "the file has rows";
    const fs::path restored = home_ / (std::string(base) + "_restored.sqlite3");
    ShellOk(restored, dump);
    // The dump holds every table, index, trigger and row in a fixed order.
    EXPECT_EQ(ShellOk(restored, ".dump\n"), dump);
    EXPECT_EQ(ShellOk(restored, "PRAGMA integrity_check;\n"), "ok\n");
  }
}

}  // namespace
}  // namespace kalvex::schema
