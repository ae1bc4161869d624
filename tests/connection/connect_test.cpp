// The connect in its three modes: aliases, log-in names, tables switched on,
// time-outs, and each failure code from a real cause with its texts.
#include <sqlite3.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "common/base/base_ini.h"
#include "common/data/datamodules.h"
#include "connection/db_connect.h"
#include "common/base/global_state.h"
#include "connection/local_cache.h"
#include "common/base/startvalues.h"
#include "platform/db/query.h"
#include "platform/db/sqlite_hooks.h"
#include "tests/connection/connection_fixture.h"

namespace kalvex::testing {
namespace {

// The connection hook is added by the trigger test and not taken out again; this flag decides at
// each new connection whether the hook does anything.
std::atomic<bool> sqliteTriggersOff{false};

// An embedded engine whose triggers are switched off, as a server could be.
void SwitchOffTriggers(sqlite3* connection) {
  // The setting belongs to one connection, so changing the flag has no effect on connections
  // already open. The null pointer means the resulting state is not read back.
  if (sqliteTriggersOff) sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
}

// Asks the server itself who is logged in. current_user is a PostgreSQL expression, so the callers
// check IsPg first.
std::string CurrentUser(db::Database& db) {
  db::Query q(db);
  q.SetSQL("SELECT current_user AS u");
  q.Open();
  return q.AsString("u");
}

// Adds a recorder for the dialog texts to the fixture. GoogleTest makes a new object for each
// test, so dialogs_ starts empty; the handler holds this object's address, which is why the
// fixture's TearDown must clear the handler before the object goes.
class ConnectTest : public ConnectionTest {
 protected:
  // The dialog texts the connect shows (ShowErrorDialogs set).
  std::vector<std::string> CaptureDialogs() {
    ShowErrorDialogs = true;
    SetConnectMessageHandler([this](const std::string& text) { dialogs_.push_back(text); });
    return {};
  }
  std::vector<std::string> dialogs_;
};

TEST_P(ConnectTest, ConnectsAllThreeDatabasesAndSwitchesTheirTablesOn) {
  ASSERT_TRUE(ConnectAllDatabases(false, false, false));
  EXPECT_TRUE(DBConnected);
  EXPECT_FALSE(DBConnectFailed);
  EXPECT_EQ(DBErrorCode, 0);
  EXPECT_TRUE(TriggersChecked);
  EXPECT_TRUE(Get_dm_Sys().sysDatabase.Connected());
  EXPECT_TRUE(Get_dm_Common().mainDatabase.Connected());
  EXPECT_TRUE(Get_dm_Addon().addonDatabase.Connected());
  EXPECT_TRUE(Get_dm_Sys().tables["tblSysUser"].Active());
  EXPECT_TRUE(Get_dm_Common().tables["tblMitarb"].Active());
  EXPECT_TRUE(Get_dm_PZE().tables["tblZeiten"].Active());
  EXPECT_TRUE(Get_dm_BDE().tables["tblProject"].Active());
  EXPECT_TRUE(Get_dm_ACC().tables["tblZeit_ACC"].Active());
  // The add-on database is connected, but its tables stay closed, unlike those of the other
  // modules checked here.
  for (db::Table& t : Get_dm_Addon().tables.All()) EXPECT_FALSE(t.Active()) << t.TableName();
  for (db::MemTable* t : Get_dm_Select().SelectionTables()) EXPECT_TRUE(t->Active()) << t->TableName();
  EXPECT_TRUE(Get_dm_Common().tblMemUser.Active());

  DisconnectDatabases();
  EXPECT_FALSE(DBConnected);
  EXPECT_FALSE(Get_dm_Sys().sysDatabase.Connected());
  EXPECT_FALSE(Get_dm_Common().mainDatabase.Connected());
  for (db::MemTable* t : Get_dm_Select().SelectionTables()) EXPECT_FALSE(t->Active()) << t->TableName();
  // A reconnect by the profile works on the same modules.
  EXPECT_TRUE(ConnectByProfile(true, false, false));
}

TEST_P(ConnectTest, SystemDatabaseAloneOpensNoMainTable) {
  // Set to true beforehand, so a connect that changes the switch and does not put it back fails
  // the check below.
  Profile.ShowRebuildProgress = true;
  ASSERT_TRUE(ConnectSysDatabase(false));
  EXPECT_TRUE(Profile.ShowRebuildProgress);  // restored after the call
  EXPECT_TRUE(DBConnected);
  EXPECT_TRUE(Get_dm_Sys().sysDatabase.Connected());
  EXPECT_FALSE(Get_dm_Common().mainDatabase.Connected());
  EXPECT_FALSE(Get_dm_Common().tables["tblMitarb"].Active());
  EXPECT_FALSE(Get_dm_Common().tblMemUser.Active());
  for (db::MemTable* t : Get_dm_Select().SelectionTables()) EXPECT_FALSE(t->Active()) << t->TableName();
}

TEST_P(ConnectTest, AliasPrefixNamesTheDatabases) {
  // Makes a second set of databases beside the one from SetUp. The name is prefix plus base name:
  // "test_" and "kalvex_sys" give "test_kalvex_sys". Both sets are remembered and go in TearDown.
  UsePrefix("test_");
  ASSERT_TRUE(ConnectAllDatabases(false, false, false));
  EXPECT_EQ(Get_dm_Sys().sysDatabase.AliasName(), "test_kalvex_sys");
  EXPECT_EQ(Get_dm_Common().mainDatabase.AliasName(), "test_kalvex_data");
  EXPECT_EQ(Get_dm_Addon().addonDatabase.AliasName(), "test_kalvex_addon");
  if (GetMode() == Mode::Embedded) {
    // The files lie below the data folder followed by the prefix.
    EXPECT_EQ(Get_dm_Sys().sysSession.Params().folder, StartValues.LocalDataDir + "/test_");
    EXPECT_EQ(Get_dm_Common().mainSession.Params().folder, StartValues.LocalDataDir + "/test_");
  }
}

TEST_P(ConnectTest, EmptyAliasPrefixSwitchesThePrefixOff) {
  UsePrefix("");  // databases without a prefix
  BaseIni.UseAliasPrefix = true;
  BaseIni.AliasPrefix.clear();
  if (IsPg()) {
    // The cluster is shared by parallel test programs: a name of this test's own.
    GTEST_SKIP() << "unprefixed databases exist once per cluster";
  }
  ASSERT_TRUE(ConnectAllDatabases(false, false, false));
  // The connect itself clears the flag when the prefix is empty, and the alias is then the bare
  // base name.
  EXPECT_FALSE(BaseIni.UseAliasPrefix);
  EXPECT_EQ(Get_dm_Common().mainDatabase.AliasName(), "kalvex_data");
}

TEST_P(ConnectTest, InternalLogInOnlyInTheRemoteMode) {
  Profile = WallboardProfile();
  ASSERT_TRUE(ConnectAllDatabases(false, false, false));
  // The same profile gives two results: the internal user in the remote mode, the regular one in
  // the local and embedded modes.
  const std::string expected = GetMode() == Mode::Remote ? "kalvex_internal" : "kalvex_regular";
  EXPECT_EQ(Get_dm_Common().mainSession.UserName(), expected);
  EXPECT_EQ(Get_dm_Sys().sysSession.UserName(), expected);
  // The session's name is only what the client asked for; on PostgreSQL the server must confirm it
  // for both databases.
  if (IsPg()) {
    EXPECT_EQ(CurrentUser(Get_dm_Common().mainDatabase), expected);
    EXPECT_EQ(CurrentUser(Get_dm_Sys().sysDatabase), expected);
  }
}

TEST_P(ConnectTest, RemoteSystemDatabaseTravelsOverTls) {
  if (GetMode() != Mode::Remote) GTEST_SKIP() << "TLS is the remote mode's";
  ASSERT_TRUE(ConnectAllDatabases(false, false, false));
  db::Query q(Get_dm_Sys().sysDatabase);
  // The view has one row for each server process, so the filter on the own process picks the row
  // of this very connection.
  q.SetSQL("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()");
  q.Open();
  EXPECT_TRUE(q.AsBool("ssl"));
  EXPECT_EQ(Get_dm_Sys().sysSession.Params().sslMode, "require");
}

// 1: the engine refuses the log-in (or another engine error).
TEST_P(ConnectTest, Code1WrongPassword) {
  if (!IsPg()) GTEST_SKIP() << "the embedded engine has no log-in";
  // The name continues "LocalData" and so lies in the test's home folder, which TearDown removes.
  const std::string file = StartValues.LocalDataDir + "_wrongpass";
  {
    // Both users get a wrong password for any host, port and database. The file must be closed
    // before the connect reads it, and it needs mode 0600: libpq ignores a password file open to
    // others, and the log-in would then fail for a missing password instead of a wrong one.
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("*:*:*:kalvex_regular:wrong\n*:*:*:kalvex_internal:wrong\n", f);
    std::fclose(f);
    ::chmod(file.c_str(), 0600);
  }
  ::setenv("PGPASSFILE", file.c_str(), 1);
  CaptureDialogs();
  // EXPECT and not ASSERT, so the next line puts the cluster's password file back even if the
  // connect succeeds by surprise.
  EXPECT_FALSE(ConnectAllDatabases(false, false, false));
  ::setenv("PGPASSFILE", Cluster()->passFile.c_str(), 1);
  EXPECT_TRUE(DBConnectFailed);
  EXPECT_FALSE(DBConnected);
  EXPECT_EQ(DBErrorCode, 1);
  ASSERT_EQ(dialogs_.size(), 1u);
  // rfind with position 0 looks at the start of the text only: 0 means the dialog begins with
  // these lines, anything else that it does not. The engine's own message follows and varies, so
  // the whole text cannot be compared.
  EXPECT_EQ(dialogs_[0].rfind("Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:\r"
                              "Aktivierung verweigert, Server unauffindbar\r",
                              0),
            0u)
      << dialogs_[0];
  EXPECT_NE(dialogs_[0].find("kalvex_regular"), std::string::npos) << "the engine's message follows";
}

// 2: a server below the version gate.
TEST_P(ConnectTest, Code2ServerBelowTheVersionGate) {
  std::vector<std::uint32_t> asked;
  // The gate notes each version it is asked about and refuses it. The notes show below that the
  // connect asks once and stops at the first refusal.
  SetVersionGate([&asked](std::uint32_t version) {
    asked.push_back(version);
    return version >= 99000000;  // a gate no server of today passes
  });
  CaptureDialogs();
  if (GetMode() == Mode::Embedded) {
    // The embedded engine has no gate.
    EXPECT_TRUE(ConnectAllDatabases(false, false, false));
    EXPECT_TRUE(asked.empty());
    return;
  }
  EXPECT_FALSE(ConnectAllDatabases(false, false, false));
  EXPECT_EQ(DBErrorCode, 2);
  ASSERT_EQ(asked.size(), 1u);
  // PostgreSQL reports its major version times 10000 plus the minor one, so 150000 is 15.0.
  EXPECT_GE(asked[0], 150000u);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], "Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:\r"
                         "Engine und Server-Versionen sind inkompatibel");
  // SkipVersionCheck in the INI file passes the gate of the system.
  SetVersionGate(nullptr);
  BaseIni.SkipVersionCheck = true;
  EXPECT_TRUE(ConnectAllDatabases(false, false, false));
}

// 3: the server runs no triggers; a passed test is not repeated.
TEST_P(ConnectTest, Code3TriggersSwitchedOff) {
  // Switches triggers for connections opened later, not for those already open, so each change
  // below must come before a new connect. On PostgreSQL the role "replica" keeps ordinary triggers
  // from firing; it is set on the system database alone, the only one this test connects. On the
  // embedded engine the hook does the same by way of the flag.
  auto switchTriggers = [this](bool on) {
    if (IsPg()) {
      AdminExecOn("postgres", "ALTER DATABASE " + DbName("kalvex_sys") + " SET session_replication_role = " +
                                  (on ? "DEFAULT" : "replica"));
    } else {
      db::AddSqliteConnectionHook(SwitchOffTriggers);
      sqliteTriggersOff = !on;
    }
  };
  switchTriggers(false);
  CaptureDialogs();
  EXPECT_FALSE(ConnectSysDatabase(false));
  EXPECT_EQ(DBErrorCode, 3);
  EXPECT_FALSE(TriggersChecked);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], "Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:\r"
                         "Datenbank-Trigger sind deaktiviert");
  dialogs_.clear();
  // Builds its text from the code the failed connect left behind, with the long wording. The list
  // is emptied first so that the count covers this dialog alone.
  ShowConnectError();
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], "Verbindung zur Datenbank konnte nicht hergestellt werden!\r\rServer: " + GetDBServerName() +
                             "\rUrsache: Im Datenbankserver ist die Verarbeitung von Triggern nicht aktiviert.");

  // A failed test is repeated: with triggers back the connect passes ...
  switchTriggers(true);
  DisconnectDatabases();
  EXPECT_TRUE(ConnectSysDatabase(false));
  EXPECT_TRUE(TriggersChecked);
  // ... and once passed the test is not run again in this process.
  switchTriggers(false);
  // The disconnect matters: only a new connection runs without triggers, and its success shows
  // that TriggersChecked made the connect leave out the test.
  DisconnectDatabases();
  EXPECT_TRUE(ConnectSysDatabase(false));
  // The flag lives as long as the process, so triggers must be back on before another test opens a
  // database.
  switchTriggers(true);
}

// 4: a database that does not exist (here the add-on database).
TEST_P(ConnectTest, Code4MissingDatabase) {
  // The system and main databases are still there; one missing database is enough to fail the
  // whole connect.
  DropDatabase("kalvex_addon");
  CaptureDialogs();
  EXPECT_FALSE(ConnectAllDatabases(false, false, false));
  EXPECT_EQ(DBErrorCode, 4);
  EXPECT_FALSE(DBConnected);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].rfind("Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:\r"
                              "DB-Alias zeigt auf unbekannte Datenbank",
                              0),
            0u)
      << dialogs_[0];
  dialogs_.clear();
  ShowConnectError();
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_NE(dialogs_[0].find("\rUrsache: Alias verweist auf unbekannte Datenbank."), std::string::npos);
}

// 4 also for a database file that cannot be opened: the message names the
// file and the engine's cause, not only "unknown database".
TEST_P(ConnectTest, Code4UnopenableFileNamesTheFileAndTheCause) {
  if (IsPg()) GTEST_SKIP() << "files are the embedded engine's";
  // Rebuilds the path the fixture uses, where the prefix appears twice, as folder and as start of
  // the file name: LocalData/c4711_2_/c4711_2_kalvex_data.sqlite3.
  const std::string file = StartValues.LocalDataDir + "/" + Prefix() + "/" + DbName("kalvex_data") + ".sqlite3";
  struct Case {
    const char* what;
    void (*make)(const std::string& file);
    const char* cause;
  };
  // Two different causes behind one code: 4096 bytes of "x" can be opened but carry no SQLite
  // header, while a folder cannot be opened as a file at all. The lambdas capture nothing, which
  // lets them convert to plain function pointers.
  const Case cases[] = {
      {"not a database", [](const std::string& f) { std::ofstream(f) << std::string(4096, 'x'); },
       "file is not a database"},
      {"a folder", [](const std::string& f) { std::filesystem::create_directory(f); }, "unable to open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropDatabase("kalvex_data");
    // The path must be free before make runs, since the second case creates a folder of the same
    // name.
    std::filesystem::remove_all(file);
    c.make(file);
    CaptureDialogs();
    EXPECT_FALSE(ConnectAllDatabases(false, false, false));
    EXPECT_EQ(DBErrorCode, 4);
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].rfind("Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:\r"
                                "DB-Alias zeigt auf unbekannte Datenbank\r",
                                0),
              0u)
        << dialogs_[0];
    EXPECT_NE(dialogs_[0].find(file), std::string::npos) << dialogs_[0];
    EXPECT_NE(dialogs_[0].find(c.cause), std::string::npos) << dialogs_[0];
    dialogs_.clear();
    // remove_all clears a file as well as a folder, so one line serves both cases.
    std::filesystem::remove_all(file);
  }
}

// 5: exclusive access while another session holds the database.
TEST_P(ConnectTest, Code5DatabaseHeldByAnotherSession) {
  // Own opens a session of the test's own, apart from the data modules. On PostgreSQL that open
  // session is enough to block exclusive access; the embedded engine needs the reopening in
  // exclusive mode below.
  db::Database& other = Own("kalvex_sys");
  if (!IsPg()) {
    other.Close();
    other.SetExclusive(true);
    other.Open();  // the other program holds the file exclusively
  }
  CaptureDialogs();
  EXPECT_FALSE(ConnectDatabases(true, false, false, false, true, false));
  EXPECT_EQ(DBErrorCode, 5);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].rfind("Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen:\r"
                              "Exklusiver Zugriff nicht möglich",
                              0),
            0u)
      << dialogs_[0];
  // Lets go of the database, so the same call that failed above must now pass.
  CloseOwn();
  // Alone, the exclusive connect works.
  dialogs_.clear();
  EXPECT_TRUE(ConnectDatabases(true, false, false, false, true, false)) << (dialogs_.empty() ? "" : dialogs_[0]);
}

TEST_P(ConnectTest, WithoutDialogsTheClosingMessageIsOneTraceLine) {
  DropDatabase("kalvex_sys");
  // Lines written before the connect would disturb the count.
  traces_.clear();
  EXPECT_FALSE(ConnectAllDatabases(false, false, false));
  int closing = 0;
  for (const std::string& line : traces_) {
    // In the dialogs a carriage return follows the first sentence; in the trace a space stands
    // there, which keeps the message on one line.
    if (line.rfind("Der Verbindungsaufbau ist mit folgender Meldung fehlgeschlagen: DB-Alias zeigt auf unbekannte "
                   "Datenbank",
                   0) == 0) {
      ++closing;
    }
  }
  EXPECT_EQ(closing, 1);
  // ShowConnectError shows nothing without dialogs.
  traces_.clear();
  ShowConnectError();
  EXPECT_TRUE(traces_.empty());
}

TEST_P(ConnectTest, CacheStaysOffUnlessAllThreeSwitchesAreSet) {
  BaseIni.UseCache = true;  // the INI asks, the profile does not
  // The first argument is the third switch: both cache tests pass true, the other tests false.
  // Here it and the INI setting are on and CacheWanted is left off.
  ASSERT_TRUE(ConnectAllDatabases(true, false, false));
  EXPECT_FALSE(CacheServerActive());
  EXPECT_FALSE(CacheActive);
  traces_.clear();
  DisconnectDatabases();
  // The whole list is compared: the disconnect writes both lines even though no cache was running,
  // and writes nothing else.
  EXPECT_EQ(traces_, (std::vector<std::string>{"Deaktivierung des lokalen Datenbankcache wird geprüft...",
                                                "Lokaler Datenbankcache wurde deaktiviert"}));
}

TEST_P(ConnectTest, LocalCacheHoldsTheOrderTreeWhenSwitchedOn) {
  Profile.CacheWanted = true;
  BaseIni.UseCache = true;
  // The row must be there before the connect, which fills the cache. Left 1 and right 2 leave no
  // room between them, so this is a root without children.
  Exec("kalvex_data",
       "INSERT INTO tbl_proj_level (Nummer,Bezeichnung,Set_LFT,Set_RGT,OwnerID,EbeneID) VALUES ('0','<Alle Projekte>',1,2,NULL,0)");
  ASSERT_TRUE(ConnectAllDatabases(true, false, false));
  if (GetMode() == Mode::Embedded) {
    // The embedded engine forces the cache off.
    EXPECT_FALSE(Profile.CacheWanted);
    EXPECT_FALSE(CacheActive);
    return;
  }
  EXPECT_TRUE(CacheBDE);  // Runwatch
  EXPECT_TRUE(CacheActive);
  db::Query q(CacheDatabase());
  // The count shows that the row reached the cache; a root number above 0 shows that the cache
  // database also knows the function and finds the root with it.
  q.SetSQL("SELECT COUNT(*) AS n, GetActRootRecNo() AS root FROM tbl_proj_level");
  q.Open();
  EXPECT_EQ(q.AsInt("n"), 1);
  EXPECT_GT(q.AsInt("root"), 0);
  DisconnectDatabases();
  EXPECT_FALSE(CacheActive);
  EXPECT_FALSE(CacheServerActive());
}

TEST_P(ConnectTest, SchemaPassOnlyWhenBothSwitchesAreSet) {
  UseEmptyDatabasesWithoutTables();
  Profile = SelfdeskProfile();  // keeps no copy of the user table, which is missing here
  Profile.AllowSchemaUpdate = true;
  SchemaUpdateRequested = false;
  ASSERT_TRUE(ConnectAllDatabases(false, false, false)) << ::testing::PrintToString(traces_);
  // The connect succeeds on databases without tables and, with one switch missing, creates none.
  EXPECT_FALSE(Get_dm_Common().mainDatabase.TableExists("tbl_mit"));
  EXPECT_FALSE(Get_dm_Sys().sysDatabase.TableExists("tbl_sys_user"));
  DisconnectDatabases();
  if (IsPg()) return;  // the pass itself is the schema tool's, tested there on the cluster
  // AllowSchemaUpdate is still set from above, so now both switches are on and the tables appear
  // in all three databases.
  SchemaUpdateRequested = true;
  ASSERT_TRUE(ConnectAllDatabases(false, false, true));
  EXPECT_TRUE(Get_dm_Common().mainDatabase.TableExists("tbl_mit"));
  EXPECT_TRUE(Get_dm_Sys().sysDatabase.TableExists("tbl_sys_user"));
  EXPECT_TRUE(Get_dm_Addon().addonDatabase.TableExists("tbl_addsp_feiertage"));
  EXPECT_TRUE(Get_dm_Common().tables["tblMitarb"].Active());
}

TEST_P(ConnectTest, MissingTablesStayClosedAndTheConnectGoesOn) {
  Exec("kalvex_data", "DROP TABLE tbl_stamm_kst");
  ASSERT_TRUE(ConnectAllDatabases(false, false, false));
  // Only the table that was dropped stays closed; its neighbour in the same module opens.
  EXPECT_FALSE(Get_dm_Common().tables["tblStKst"].Active());
  EXPECT_TRUE(Get_dm_Common().tables["tblMitarb"].Active());
}

KALVEX_INSTANTIATE_CONNECTION_TEST(ConnectTest);

// CustomTimeout: seconds below 1000, clamped to 30000 ... 600000; the value
// is converted once and kept.
class CustomTimeoutTest : public ConnectionTest {};

TEST_P(CustomTimeoutTest, ConvertedAtConnectAndKept) {
  struct Case {
    std::int32_t ini;
    int sessionMs;
  };
  // 45 is taken as seconds and gives 45000. 999 is still seconds, and its 999000 is cut to 600000;
  // 1000 already counts as milliseconds and is raised to 30000. 0 stands apart and gives 60000.
  for (const Case c : {Case{45, 45000}, Case{0, 60000}, Case{500, 500000}, Case{999, 600000}, Case{1000, 30000},
                       Case{25000, 30000}, Case{700000, 600000}}) {
    SCOPED_TRACE(c.ini);
    BaseIni.CustomTimeout = c.ini;
    ASSERT_TRUE(ConnectAllDatabases(false, false, false));
    EXPECT_EQ(Get_dm_Common().mainSession.Timeout(), c.sessionMs);
    EXPECT_EQ(Get_dm_Common().mainSessionPool.Params().timeoutMs, c.sessionMs);
    if (c.ini > 0) {
      EXPECT_EQ(BaseIni.CustomTimeout, c.sessionMs);
      EXPECT_EQ(CacheSession().Timeout(), c.sessionMs);
    }
    // A second connect leaves the converted value as it is.
    const std::int32_t converted = BaseIni.CustomTimeout;
    DisconnectDatabases();
    ASSERT_TRUE(ConnectAllDatabases(false, false, false));
    EXPECT_EQ(BaseIni.CustomTimeout, converted);
    EXPECT_EQ(Get_dm_Common().mainSession.Timeout(), c.sessionMs);
    DisconnectDatabases();
  }
}

// The embedded mode alone, so these cases run without a cluster.
INSTANTIATE_TEST_SUITE_P(Embedded, CustomTimeoutTest, ::testing::Values(Mode::Embedded), ModeName);

TEST(ConnectTexts, ErrorTextsOfEveryCode) {
  // Codes 0 to 5 have texts of their own; 6 and -1 stand for the values on either side, which
  // share one fallback.
  const std::vector<std::tuple<int, const char*, const char*>> cases = {
      {0, "<kein Fehler>", "Kein Fehler!?"},
      {1, "Aktivierung verweigert, Server unauffindbar",
       "Datenbankengine verweigert Start (Vermutlich Datenbankserver nicht auffindbar)."},
      {2, "Engine und Server-Versionen sind inkompatibel",
       "Datenbankengine und Datenbankserver nicht kompatibel (Server braucht Update)."},
      {3, "Datenbank-Trigger sind deaktiviert", "Im Datenbankserver ist die Verarbeitung von Triggern nicht aktiviert."},
      {4, "DB-Alias zeigt auf unbekannte Datenbank", "Alias verweist auf unbekannte Datenbank."},
      {5, "Exklusiver Zugriff nicht möglich", "Exklusiver Zugriff ist notwendig, aber nicht möglich."},
      {6, "<undefinierter Fehler>", "<unbekannt>"},
      {-1, "<undefinierter Fehler>", "<unbekannt>"},
  };
  for (const auto& [code, text, longText] : cases) {
    EXPECT_EQ(GetDBErrorText(code), text) << code;
    EXPECT_EQ(GetDBErrorLongText(code), longText) << code;
  }
}

TEST(ConnectTexts, ServerNameByMode) {
  // No fixture resets the global settings here, so the test saves them and puts them back itself.
  // EXPECT does not leave the test on failure, so the last line is reached.
  const BaseIniSettings saved = BaseIni;
  BaseIni = {};
  BaseIni.ConnectStr = "db.example";
  EXPECT_EQ(GetDBServerName(), "db.example");
  // ConnectStr stays filled throughout: Local and Embedded each take precedence over it.
  BaseIni.Local = true;
  EXPECT_EQ(GetDBServerName(), "Lokaler Datenbankserver");
  BaseIni.Local = false;
  BaseIni.Embedded = true;
  EXPECT_EQ(GetDBServerName(), "Interner Datenbankserver!?");
  BaseIni = saved;
}

}  // namespace
}  // namespace kalvex::testing
