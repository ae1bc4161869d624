// kalvex-db copy at its edges: programs that have the plant's files open, a
// target that never answers, a run that ends between the three commits,
// and the tool's own lines.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "connection/embedded_files_lock.h"
#include "tests/apps/kalvex-db/plant_copy_fixture.h"
#include "tests/apps/running_program.h"
#include "tests/support/test_rows.h"

namespace kalvex::schema {
namespace {

class PlantCopyEdges : public PlantCopyTest {
 protected:
  // Selfdesk on the plant's embedded files, as the service starts it.
  std::unique_ptr<testing::RunningProgram> StartSelfdesk() {
    std::ofstream(home_ / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nServerPort="
                                          << testing::FreePort() << "\n";
    auto program = std::make_unique<testing::RunningProgram>(
        "env KALVEX_HOME=" + home_.string() + " XDG_RUNTIME_DIR=" + home_.string() +
        " QT_QPA_PLATFORM=offscreen " + SELFDESK_EXE);
    program->WaitForOutput("verbunden und vorbereitet", 60000, "fehlgeschlagen");
    return program;
  }
  std::string TargetMark() {
    db::Session admin(testing::PgClusterParams(*cluster_, cluster_->adminUser));
    db::Query q(admin.OpenDatabase("postgres"));
    q.Add("SELECT COALESCE(shobj_description(oid, 'pg_database'), '') AS mark FROM pg_database WHERE datname = :D");
    q.SetParam("D", prefix_ + "kalvex_sys");
    q.Open();
    return q.Eof() ? std::string("no database") : q.FieldByName("mark").AsString();
  }
};

// The copy cannot miss an idle program, no program opens the files during a
// copy, and neither a copy nor a killed program leaves a lock behind.
TEST_F(PlantCopyEdges, ProgramsWithTheFilesOpenStopTheCopyAndNoneOpensThemDuringOne) {
  {
    auto selfdesk = StartSelfdesk();
    ASSERT_NE(selfdesk->Output().find("verbunden und vorbereitet"), std::string::npos) << selfdesk->Output();
    EXPECT_EQ(Copy(), 1);
    EXPECT_NE(err_.str().find("Die Datenbankdateien in " + DataFolder().string() + " sind geöffnet von Selfdesk (PID " +
                              std::to_string(selfdesk->Pid()) + ")"),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(Tool({"pack"}), 1);
    EXPECT_NE(err_.str().find("Selfdesk (PID " + std::to_string(selfdesk->Pid()) + ")"), std::string::npos)
        << err_.str();
    selfdesk->Signal(SIGKILL);
    ASSERT_TRUE(selfdesk->WaitForExit(30000));
  }
  // Killed, it held nothing any more.
  {
    ExclusiveEmbeddedFiles copying(DataFolder().string(), "kalvex-db");
    ASSERT_TRUE(copying.Taken());
    auto refused = StartSelfdesk();
    ASSERT_TRUE(refused->WaitForExit(30000)) << refused->Output();
    EXPECT_EQ(refused->ExitCode(), 1) << refused->Output();
    EXPECT_NE(refused->Output().find("werden gerade von kalvex-db (PID " + std::to_string(::getpid()) +
                                     ") kopiert oder gepackt"),
              std::string::npos)
        << refused->Output();
  }
  // After the copy: the program starts on the files it was started with.
  auto again = StartSelfdesk();
  EXPECT_NE(again->Output().find("verbunden und vorbereitet"), std::string::npos) << again->Output();
  EXPECT_NE(again->Output().find((DataFolder() / (prefix_ + "kalvex_data.sqlite3")).string()), std::string::npos)
      << again->Output();
  again->Terminate();
  ASSERT_EQ(Copy(), 0) << err_.str();
}

// A listener that accepts and never answers: the run names the server
// within the connect bound, and the plant's files stay free all along.
TEST_F(PlantCopyEdges, ATargetThatNeverAnswersIsNamedWithinTheBoundWithTheSourcesNeverLocked) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  const fs::path silent = home_ / "silent.ini";
  std::ofstream(silent) << "[Database]\nConnectStr=127.0.0.1\nServerPort=" << port << "\nSecurePort=" << port << "\n";

  const auto started = std::chrono::steady_clock::now();
  std::future<int> copy = std::async(std::launch::async, [&] { return Copy({"--ziel=" + silent.string()}); });
  int checks = 0;
  while (copy.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    ExclusiveEmbeddedFiles probe(DataFolder().string(), "test");
    EXPECT_TRUE(probe.Taken()) << "the sources were locked while the target was silent";
    ++checks;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(copy.get(), 1);
  EXPECT_GT(checks, 0);
  EXPECT_LE(seconds, 30.0);
  EXPECT_NE(err_.str().find("Der PostgreSQL-Server 127.0.0.1:" + std::to_string(port)), std::string::npos)
      << err_.str();
  EXPECT_NE(err_.str().find("die Quelle nicht gesperrt"), std::string::npos) << err_.str();
  ::close(listener);
}

// A session of the test holds the lock that the mark's statement needs, so
// the copy stops right before its first commit; the test then ends the
// copy's session of the data database, and lets the copy go on: the system
// database commits, the data database cannot. The copy empties the system
// database again and clears the mark; when emptying it fails too (a
// trigger of the test refuses the TRUNCATE), the mark stays, and the next
// copy asks for --ziel-leeren, which finishes it.
TEST_F(PlantCopyEdges, ARunEndedBetweenTheCommitsIsTakenBackOrNamedAsAHalfCopy) {
  ASSERT_EQ(Copy(), 0) << err_.str();  // the target's tables
  testing::Insert(Source(DatabaseId::System), "tbl_sys_devmanuf", {{"Bezeichnung", Value("Terminalwerk")}});
  testing::Insert(Source(DatabaseId::Data), "tbl_mit", {{"Nachname", Value("Huber")}});
  testing::Insert(Source(DatabaseId::Data), "tbl_mit", {{"Nachname", Value("Maier")}});
  db::Session adminSession(testing::PgClusterParams(*cluster_, cluster_->adminUser));
  db::Database& admin = adminSession.OpenDatabase("postgres");
  // pg_stat_activity stays as it was inside a transaction: a session of
  // its own watches.
  db::Session watchSession(testing::PgClusterParams(*cluster_, cluster_->adminUser));
  db::Database& watch = watchSession.OpenDatabase("postgres");
  const std::string sys = prefix_ + "kalvex_sys";
  const auto copyWaitsForTheMark = [&] {
    db::Query q(watch);
    q.Add("SELECT COUNT(*) AS n FROM pg_stat_activity WHERE datname = :D AND wait_event_type = 'Lock' "
          "AND query LIKE 'COMMENT ON DATABASE%'");
    q.SetParam("D", sys);
    q.Open();
    return q.AsInt64("n") > 0;
  };

  for (const bool emptyingFails : {false, true}) {
    SCOPED_TRACE(emptyingFails ? "emptying fails" : "taken back");
    if (emptyingFails) {
      Target(DatabaseId::System).ExecRaw(
          "CREATE FUNCTION kx_test_keep() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF EXISTS (SELECT 1 FROM "
          "tbl_sys_devmanuf) THEN RAISE EXCEPTION 'Leeren verweigert'; END IF; RETURN NULL; END $$");
      Target(DatabaseId::System).ExecRaw("CREATE TRIGGER kx_test_keep BEFORE TRUNCATE ON tbl_sys_devmanuf "
                                         "FOR EACH STATEMENT EXECUTE FUNCTION kx_test_keep()");
    }
    CloseTargets();
    admin.StartTransaction();
    admin.ExecRaw("COMMENT ON DATABASE " + sys + " IS 'gehalten'");
    std::future<int> copy = std::async(std::launch::async, [&] { return Copy({"--ziel-leeren"}); });
    while (!copyWaitsForTheMark() && copy.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    }
    ASSERT_TRUE(copyWaitsForTheMark()) << err_.str();
    watch.ExecRaw("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + prefix_ +
                  "kalvex_data'");
    admin.Rollback();
    EXPECT_EQ(copy.get(), 1);
    if (!emptyingFails) {
      EXPECT_NE(err_.str().find("Nichts übernommen"), std::string::npos) << err_.str();
      EXPECT_EQ(Count(Target(DatabaseId::System), "tbl_sys_devmanuf"), 0);
      EXPECT_EQ(TargetMark(), "");
    } else {
      EXPECT_NE(err_.str().find("Leeren verweigert"), std::string::npos) << err_.str();
      EXPECT_NE(err_.str().find("Das Ziel hält eine halbe Kopie: mit kalvex-db copy --ziel-leeren erneut kopieren"),
                std::string::npos)
          << err_.str();
      EXPECT_EQ(Count(Target(DatabaseId::System), "tbl_sys_devmanuf"), 1) << "the half copy stands";
      EXPECT_NE(TargetMark(), "");
      CloseTargets();
      EXPECT_EQ(Copy(), 1);
      EXPECT_NE(err_.str().find("Das Ziel hält eine halbe Kopie"), std::string::npos) << err_.str();
      EXPECT_NE(err_.str().find("--ziel-leeren"), std::string::npos) << err_.str();
    }
  }
  Target(DatabaseId::System).ExecRaw("DROP TRIGGER kx_test_keep ON tbl_sys_devmanuf");
  CloseTargets();
  ASSERT_EQ(Copy({"--ziel-leeren"}), 0) << err_.str();
  EXPECT_EQ(TargetMark(), "");
  EXPECT_EQ(Count(Target(DatabaseId::System), "tbl_sys_devmanuf"), 1);
  EXPECT_EQ(Count(Target(DatabaseId::Data), "tbl_mit"), 2);
}

// A constraint trigger of the target's own stays on during the copy and
// refuses before any commit: nothing kept, no mark.
TEST_F(PlantCopyEdges, AConstraintTriggerOfTheTargetIsCheckedBeforeAnyCommit) {
  ASSERT_EQ(Copy(), 0) << err_.str();
  testing::Insert(Source(DatabaseId::System), "tbl_sys_devmanuf", {{"Bezeichnung", Value("Terminalwerk")}});
  testing::Insert(Source(DatabaseId::Data), "tbl_mit", {{"Nachname", Value("Huber")}});
  Target(DatabaseId::Data).ExecRaw("CREATE FUNCTION kx_test_refuse() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'Probe verweigert'; END $$");
  Target(DatabaseId::Data).ExecRaw("CREATE CONSTRAINT TRIGGER kx_test_refuse AFTER INSERT ON tbl_mit DEFERRABLE "
                                   "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kx_test_refuse()");
  CloseTargets();
  EXPECT_EQ(Copy({"--ziel-leeren"}), 1);
  EXPECT_NE(err_.str().find("Probe verweigert"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("Nichts übernommen"), std::string::npos) << err_.str();
  EXPECT_EQ(TargetRowsInAllTables(), 0);
  EXPECT_EQ(TargetMark(), "");
}

TEST_F(PlantCopyEdges, TheToolsOwnLines) {
  EXPECT_EQ(Tool({"--help"}), 0);
  EXPECT_EQ(err_.str(), "");
  EXPECT_NE(out_.str().find("KALVEX_HOME"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("Exit-Code: 0"), std::string::npos) << out_.str();
  EXPECT_EQ(Tool({"kopieren"}), 2);
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(err_.str().find("Aufruf: kalvex-db"), std::string::npos) << err_.str();

  const std::string missing = (home_ / "fehlt.ini").string();
  EXPECT_EQ(Copy({"--ziel=" + missing}), 2);
  EXPECT_NE(err_.str().find("Die INI-Datei " + missing + " von --ziel gibt es nicht"), std::string::npos)
      << err_.str();

  // A target database the copying role does not own: refused before the
  // files are locked, and nothing made on the server.
  {
    db::Session admin(testing::PgClusterParams(*cluster_, cluster_->adminUser));
    admin.OpenDatabase("postgres").ExecRaw("CREATE DATABASE " + prefix_ + "kalvex_data");
  }
  EXPECT_EQ(Copy(), 1);
  EXPECT_NE(err_.str().find("Die Zieldatenbank " + prefix_ + "kalvex_data gehört nicht der Rolle " + cluster_->user),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(TargetMark(), "no database") << "the system database was made";

  const testing::RunResult run = testing::RunCommand(std::string(KALVEX_DB_PROGRAM) + " create");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("kalvex-db liest Voreinstellungen aus "), std::string::npos) << run.output;
}

}  // namespace
}  // namespace kalvex::schema
