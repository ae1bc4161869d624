// The event log of the connect, in each mode: with UseLogging the connect,
// the disconnect and a failed connect with its code leave their lines in
// LogDir (embedded: in the data folder's "Temp"); without it no file is made.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/base/base_ini.h"
#include "common/base/event_log.h"
#include "common/base/global_state.h"
#include "common/base/startvalues.h"
#include "connection/db_connect.h"
#include "tests/connection/connection_fixture.h"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

// Compares the log written by the program's own connect calls with the path and lines expected in
// one mode. The tests set BaseIni.UseLogging before they connect.
class EventLogConnectTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    // A skip in the base's SetUp returns from that function alone, so without this check the lines
    // below would go on without the state it sets.
    if (IsSkipped()) return;
    logDir_ = fs::path(StartValues.LocalDataDir).parent_path() / "log";
    fs::create_directories(logDir_);
    // StartValues outlives the single test, so the old directory is kept for TearDown to put back.
    previousLogDir_ = StartValues.LogDir;
    StartValues.LogDir = logDir_.string();
  }
  void TearDown() override {
    StartValues.LogDir = previousLogDir_;
    SetEventLog("", false);
    ConnectionTest::TearDown();
  }
  // Where the log of this mode lies.
  fs::path Expected() const {
    // The embedded log lies below the prefix's data folder, so LogDir is set in this mode too but
    // must stay unused.
    if (GetMode() == Mode::Embedded)
      return fs::path(StartValues.LocalDataDir + "/" + Prefix()) / "Temp" / kEventLogFileName;
    return logDir_ / kEventLogFileName;
  }
  std::string Log() const {
    std::ifstream in(Expected());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path logDir_;
  std::string previousLogDir_;
};

TEST_P(EventLogConnectTest, WithoutUseLoggingNoFileIsMade) {
  BaseIni.UseLogging = false;
  ASSERT_TRUE(ConnectAllDatabases(false, false, false));
  DisconnectDatabases();
  // With one of the three databases gone the next connect has to fail, which covers the failure
  // path without logging as well.
  DropDatabase("kalvex_addon");
  EXPECT_FALSE(ConnectAllDatabases(false, false, false));
  EXPECT_FALSE(fs::exists(Expected()));
  // Also catches a file under another name, and an embedded log that went to LogDir instead of the
  // data folder.
  EXPECT_TRUE(fs::is_empty(logDir_));
}

TEST_P(EventLogConnectTest, WithUseLoggingConnectsDisconnectsAndFailuresAreLogged) {
  BaseIni.UseLogging = true;
  ASSERT_TRUE(ConnectAllDatabases(false, false, false));
  // Asked while the databases are connected, before the disconnect and the failing connect add
  // their lines.
  EXPECT_EQ(EventLogPath(), Expected().string());
  DisconnectDatabases();
  DropDatabase("kalvex_addon");
  EXPECT_FALSE(ConnectAllDatabases(false, false, false));
  const std::string log = Log();
  // The remote text stops after the colon, so what follows the server name is not compared. The
  // same text is searched for in the success line and in the failure line.
  const std::string mode = GetMode() == Mode::Embedded ? "(mode embedded, folder "
                           : GetMode() == Mode::Local  ? "(mode local, server Lokaler Datenbankserver)"
                                                       : "(mode remote, server " + BaseIni.ConnectStr + ":";
  EXPECT_NE(log.find("] connected " + mode), std::string::npos) << log;
  EXPECT_NE(log.find("system, data and add-on databases\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] disconnected\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] connect failed " + mode), std::string::npos) << log;
  EXPECT_NE(log.find("code 4, DB-Alias zeigt auf unbekannte Datenbank"), std::string::npos) << log;
}

KALVEX_INSTANTIATE_CONNECTION_TEST(EventLogConnectTest);

}  // namespace
}  // namespace kalvex::testing
