// Starts the real programs with a settings folder of the test's own.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include <iterator>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/apps/running_program.h"

namespace {

using kalvex::testing::RunCommand;
using kalvex::testing::RunResult;

class ProgramStartup : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("kalvex_home_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    // The common umask, which the programs inherit: their modes must not rely on a stricter one.
    previousMask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(previousMask_);
    std::filesystem::remove_all(home_);
  }

  RunResult Start() {
    return RunCommand("env KALVEX_HOME=" + home_.string() + " XDG_RUNTIME_DIR=" + home_.string() + " " + GetParam());
  }
  void WriteIni(const std::string& text) { std::ofstream(home_ / "KALVEXBASE.INI") << text; }
  // Everything below LocalData, made by the schema tool or the program:
  // folders 2770, files 0660 (SQLite's "-wal" and "-shm" take the database's).
  void ExpectPrivateData() {
    const std::filesystem::path data = home_ / "LocalData";
    const auto mode = [](const std::filesystem::path& p) {
      return std::filesystem::status(p).permissions() & std::filesystem::perms::mask;
    };
    ASSERT_TRUE(std::filesystem::is_directory(data));
    EXPECT_EQ(mode(data), std::filesystem::perms(02770));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
      const std::filesystem::perms expected =
          entry.is_directory() ? std::filesystem::perms(02770) : std::filesystem::perms(0660);
      EXPECT_EQ(mode(entry.path()), expected) << entry.path();
    }
  }

  std::filesystem::path home_;
  mode_t previousMask_ = 0;
};

TEST_P(ProgramStartup, ImplausibleSettingsEndWithTheMessage) {
  for (const char* ini : {"", "[Database]\nLocal=1\nEmbedded=1\n"}) {
    WriteIni(ini);
    const RunResult r = Start();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("Die Einstellungen in der INI-Datei KALVEXBASE.INI sind unplausibel!\r\n"
                            "Bitte korrigieren und danach neu starten."),
              std::string::npos)
        << r.output;
  }
}

// Also the event log: in the embedded mode below LocalData/Temp, which the
// start block names, 0660 under the common umask like the databases, and
// it holds the schema tool's connects as well as the program's.
TEST_P(ProgramStartup, ConnectsPreparesAndNamesTheFolders) {
  WriteIni("[Database]\nEmbedded=1\nUseLogging=1\n");
  ASSERT_EQ(RunCommand("env KALVEX_HOME=" + home_.string() + " " + KALVEX_DB_EXE + " create").exitCode, 0);
  RunResult r;
  if (std::string(GetParam()) == SELFDESK_EXE) {
    // The server keeps serving once prepared; SIGTERM ends it with 0.
    std::ofstream(home_ / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nServerPort="
                                            << kalvex::testing::FreePort() << "\n";
    kalvex::testing::RunningProgram server("env KALVEX_HOME=" + home_.string() + " XDG_RUNTIME_DIR=" +
                                           home_.string() + " QT_QPA_PLATFORM=offscreen " + GetParam());
    server.WaitForOutput("verbunden und vorbereitet", 30000, "Meldung: ");
    server.Terminate();
    r = {server.ExitCode(), server.Output()};
  } else {
    r = Start();
  }
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find((home_ / "KALVEXBASE.INI").string()), std::string::npos) << r.output;
  EXPECT_NE(r.output.find((home_ / "LocalData").string()), std::string::npos) << r.output;
  EXPECT_NE(r.output.find((home_ / "LocalData" / "kalvex_data.sqlite3").string()), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("verbunden und vorbereitet"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  Protokoll:      " + (home_ / "LocalData" / "Temp").string() + "\n"), std::string::npos)
      << r.output;
  std::ifstream logFile(home_ / "LocalData" / "Temp" / "eventlog.log");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("kalvex-db["), std::string::npos) << log;
  EXPECT_NE(log.find("create: connected (mode embedded"), std::string::npos) << log;
  EXPECT_NE(log.find("Selfdesk["), std::string::npos) << log;
  ExpectPrivateData();
}

// A KALVEX_HOME that names no folder: the settings read as implausible, and
// a line says which folder was looked in.
TEST_P(ProgramStartup, AMissingHomeFolderIsNamed) {
  const std::filesystem::path missing = home_ / "nowhere";
  const RunResult r = RunCommand("env KALVEX_HOME=" + missing.string() + " XDG_RUNTIME_DIR=" + home_.string() + " " +
                                 GetParam());
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("Der Einstellungsordner " + missing.string() + " (KALVEX_HOME) existiert nicht"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("sind unplausibel!"), std::string::npos) << r.output;
}

TEST_P(ProgramStartup, MissingDatabasesEndWithTheConnectError) {
  WriteIni("[Database]\nEmbedded=1\n");
  const RunResult r = Start();
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("DB-Alias zeigt auf unbekannte Datenbank"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Verbindung zur Datenbank konnte nicht hergestellt werden!"), std::string::npos)
      << r.output;
  ExpectPrivateData();  // the folders of the first start
}

TEST_P(ProgramStartup, UnreadableIniIsAClearError) {
  std::filesystem::create_directories(home_ / "KALVEXBASE.INI");
  const RunResult r = Start();
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("kann nicht gelesen werden"), std::string::npos) << r.output;
}

// Runwatch and Wallboard show these messages in dialogs and wait: their
// starts are tested in-process (tests/apps/runwatch, tests/apps/wallboard),
// Wallboard's single instance below.
INSTANTIATE_TEST_SUITE_P(AllPrograms, ProgramStartup, ::testing::Values(SELFDESK_EXE));

// The desktop programs without a screen: one German line and exit code 1,
// not Qt's abort (134) with its advice to reinstall.
TEST(DesktopStartup, WithoutAScreenTheProgramsEndWithOneLine) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("kalvex_noscreen_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  for (const auto& [exe, name] : {std::pair{RUNWATCH_EXE, "Runwatch"}, std::pair{WALLBOARD_EXE, "Wallboard"}}) {
    SCOPED_TRACE(name);
    const RunResult r = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM KALVEX_HOME=" + home.string() +
                                   " XDG_RUNTIME_DIR=" + home.string() + " " + exe);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(r.output, std::string(name) + ": kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY sind leer), wird "
                                            "beendet\n");
  }
  std::filesystem::remove_all(home);
}

// A display that is named but does not answer (no X server on the number,
// no compositor's socket) is met as none: one German line and 1 from the
// desktop programs, Selfdesk runs on without a window; never Qt's abort.
TEST(DesktopStartup, ADisplayThatDoesNotAnswerIsMetAsNone) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("kalvex_deadscreen_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  int number = 87;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string dead = ":" + std::to_string(number);
  const std::string env = "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY KALVEX_HOME=" + home.string() +
                          " XDG_RUNTIME_DIR=" + home.string() + " ";
  const struct {
    std::string variables;
    std::string named;
  } displays[] = {{"DISPLAY=" + dead, "DISPLAY=" + dead}, {"WAYLAND_DISPLAY=wayland-kx", "WAYLAND_DISPLAY=wayland-kx"}};
  for (const auto& d : displays) {
    for (const auto& [exe, name] : {std::pair{RUNWATCH_EXE, "Runwatch"}, std::pair{WALLBOARD_EXE, "Wallboard"}}) {
      SCOPED_TRACE(std::string(name) + " " + d.variables);
      const RunResult r = RunCommand(env + d.variables + " " + exe);
      EXPECT_EQ(r.exitCode, 1) << r.output;
      EXPECT_EQ(r.output, std::string(name) + ": kein Bildschirm gefunden (" + d.named + " antwortet nicht), wird beendet\n");
    }
    // Selfdesk with no settings: it ends on them (2), having run without a window.
    const RunResult r = RunCommand(env + d.variables + " " + SELFDESK_EXE + " /INTERACTIVE");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("kein Bildschirm (" + d.named + " antwortet nicht), läuft ohne Fenster"), std::string::npos)
        << r.output;
  }
  std::filesystem::remove_all(home);
}

// run.sh's start of Selfdesk, twice at the same moment: the port probe and
// the start happen under one lock, so one server starts and the other run
// finds it answering.
TEST(RunScript, TwoRunsAtOnceStartOneSelfdesk) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("kalvex_runtwice_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  std::ofstream(home / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\n";
  const int port = kalvex::testing::FreePort();
  std::ofstream(home / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nServerPort=" << port << "\n";
  const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY KALVEX_HOME=" + home.string() +
                          " XDG_RUNTIME_DIR=" + home.string() + " ";
  ASSERT_EQ(RunCommand(env + KALVEX_DB_EXE + " create").exitCode, 0);
  // Each run's lines go to a file of its own; the servers' own output away.
  const std::string run = env + START_SELFDESK_SCRIPT + " " + SELFDESK_EXE;
  const RunResult both = RunCommand("(" + run + " >" + (home / "a.out").string() + " 2>/dev/null & " + run + " >" +
                                    (home / "b.out").string() + " 2>/dev/null & wait) </dev/null");
  EXPECT_EQ(both.exitCode, 0) << both.output;
  std::vector<std::string> started;
  int refused = 0;
  for (const char* file : {"a.out", "b.out"}) {
    std::ifstream in(home / file);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("selfdesk läuft (PID ", 0) == 0) started.push_back(line.substr(20, line.size() - 21));
      if (line.find("selfdesk: läuft bereits (PID ") == 0 && line.find("kein zweiter gestartet") != std::string::npos)
        ++refused;
    }
  }
  for (const std::string& pid : started) RunCommand("kill " + pid + "; while kill -0 " + pid + " 2>/dev/null; do sleep 0.1; done");
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(refused, 1);
  std::filesystem::remove_all(home);
}

// Something else on Selfdesk's port, which the script cannot take for this
// installation's server: named as such, no Selfdesk started, exit 1.
TEST(RunScript, AnotherProgramOnThePortIsNamedAndNothingStarts) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("kalvex_runother_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  // A listener that accepts connections (the kernel does, from its backlog)
  // and never answers.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = 0;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  socklen_t length = sizeof at;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);
  std::ofstream(home / "Selfdesk.INI") << "[Settings]\nServerAddress=127.0.0.1\nServerPort=" << ntohs(at.sin_port)
                                       << "\n";
  const RunResult r = RunCommand("env KALVEX_HOME=" + home.string() + " " + START_SELFDESK_SCRIPT + " " +
                                 SELFDESK_EXE + " 2>&1 </dev/null");
  ::close(listener);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("antwortet ein anderes Programm, kein Selfdesk dieser Installation; nicht gestartet"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("selfdesk läuft"), std::string::npos) << r.output;
  std::filesystem::remove_all(home);
}

// A second board on the same machine ends at once and silently; the first
// one keeps running (here, waiting in its message box about the missing
// databases) until it is ended.
TEST(WallboardInstance, ASecondInstanceEndsSilently) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("kalvex_wb_once_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  std::filesystem::permissions(home, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  std::ofstream(home / "KALVEXBASE.INI") << "[Database]\nEmbedded=1\n";
  const std::string env = "env KALVEX_HOME=" + home.string() + " XDG_RUNTIME_DIR=" + home.string() +
                          " QT_QPA_PLATFORM=offscreen ";
  kalvex::testing::RunningProgram first(env + WALLBOARD_EXE);
  ASSERT_TRUE(first.WaitForOutput("Meldung: Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:", 30000))
      << first.Output();
  const RunResult second = RunCommand(env + WALLBOARD_EXE);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.output, "");
  EXPECT_FALSE(first.Exited());
  first.Terminate();
  EXPECT_TRUE(first.EndedBySigterm());
  std::filesystem::remove_all(home);
}

}  // namespace
