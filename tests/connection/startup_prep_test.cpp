// The start-up preparation on a fresh installation in each mode: the default
// rows and the device seeds, nothing twice, nothing changed, a failing insert
// that leaves only its own row missing, a transaction the engine rolled
// back that ends the seeding, a failing read that reaches the program, and
// the display board's short form.
#include <map>

#include "connection/devices.h"
#include "connection/db_connect.h"
#include "common/data/datamodules.h"
#include "common/base/global_state.h"
#include "model/settings/mandant.h"
#include "connection/startup_connect.h"
#include "connection/startup_prep.h"
#include "model/settings/system_flags.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "tests/connection/connection_fixture.h"

namespace kalvex::testing {
namespace {

// Runs the program's connect and preparation, then looks at the result through connections of the
// test's own. Those see committed rows, so a seeding transaction left open would show up as
// missing rows.
class StartupPrepTest : public ConnectionTest {
 protected:
  void ConnectAndPrepare() {
    // A failed ASSERT leaves this helper but not the test that called it: InitSystemData is
    // skipped and the test's later checks still run.
    ASSERT_TRUE(ConnectByProfile(true, false, false)) << ::testing::PrintToString(traces_);
    InitSystemData();
  }

  // Row counts of every table the preparation and the device seeding fill.
  std::map<std::string, std::int64_t> Counts() {
    std::map<std::string, std::int64_t> out;
    // The tables are listed per database because Count needs the database's base name. A table
    // added to the seeding belongs here and in kFullSet, as the two maps are compared whole.
    for (const char* t : {"tbl_sys_flags", "tbl_sys_settings", "tbl_sys_devmanuf", "tbl_sys_devices", "tbl_sys_user"}) {
      out[t] = Count("kalvex_sys", t);
    }
    for (const char* t : {"tbl_mandant", "tbl_settings", "tbl_options", "tbl_settings_bde", "tbl_proj_level",
                          "tbl_stamm_ebene"}) {
      out[t] = Count("kalvex_data", t);
    }
    return out;
  }

  // Hands back an open query standing on its first row, so a caller can read a single value in one
  // expression or loop until Eof.
  db::Query Select(const std::string& base, const std::string& sql) {
    db::Query q(Own(base));
    q.SetSQL(sql);
    q.Open();
    return q;
  }
};

// What a complete preparation leaves behind. The zero for tbl_sys_user is a check too: the
// preparation must not create a user. The 17 devices are the ones listed one by one in the first
// test.
const std::map<std::string, std::int64_t> kFullSet = {
    {"tbl_sys_flags", 1},  {"tbl_sys_settings", 1}, {"tbl_sys_devmanuf", 5},  {"tbl_sys_devices", 17},
    {"tbl_sys_user", 0},   {"tbl_mandant", 1},      {"tbl_settings", 1},      {"tbl_options", 1},
    {"tbl_settings_bde", 1}, {"tbl_proj_level", 1}, {"tbl_stamm_ebene", 2},
};

// Checks the contents of the default rows and the links between them, then starts a second time to
// show that the row counts stay the same.
TEST_P(StartupPrepTest, EmptyDatabaseGetsEachDefaultRowOnce) {
  ConnectAndPrepare();
  EXPECT_EQ(Counts(), kFullSet);

  db::Query flags = Select("kalvex_sys", "SELECT * FROM tbl_sys_flags");
  for (const char* flag : {"BlockMainAppLogin", "BlockAppClientLogin", "BlockESSLogin", "BlockESSJournal",
                           "BlockESSRoster", "BlockWebLogin", "ForceMainAppLogout", "ForceAppClientLogout",
                           "ForceESSLogout", "ForceESSReload"}) {
    EXPECT_FALSE(flags.AsBool(flag)) << flag;
  }
  db::Query client = Select("kalvex_data", "SELECT RecNo, Nummer, Bezeichnung FROM tbl_mandant");
  EXPECT_EQ(client.AsInt("Nummer"), 1);
  EXPECT_EQ(client.AsString("Bezeichnung"), "Standard");
  // The other tables refer to the client by its RecNo, not by its Nummer. The number is fixed at
  // 1, while the RecNo is read here and compared with each reference below.
  const std::int32_t clientRecNo = client.AsInt("RecNo");
  EXPECT_EQ(Select("kalvex_sys", "SELECT MandID FROM tbl_sys_settings").AsInt("MandID"), clientRecNo);
  EXPECT_EQ(Select("kalvex_data", "SELECT Mandant FROM tbl_settings").AsInt("Mandant"), clientRecNo);
  EXPECT_EQ(Select("kalvex_data", "SELECT Mandant FROM tbl_options").AsInt("Mandant"), clientRecNo);
  EXPECT_EQ(Select("kalvex_data", "SELECT Mandant FROM tbl_settings_bde").AsInt("Mandant"), clientRecNo);
  db::Query root = Select("kalvex_data", "SELECT Nummer, Bezeichnung, Set_LFT, Set_RGT FROM tbl_proj_level");
  EXPECT_EQ(root.AsString("Bezeichnung"), "<Alle Projekte>");
  // The project levels form a nested set. A root without children spans 1 to 2; a first child
  // would take 2 and 3 and move the root's right edge to 4.
  EXPECT_EQ(root.AsInt("Set_LFT"), 1);
  EXPECT_EQ(root.AsInt("Set_RGT"), 2);
  db::Query levels = Select("kalvex_data", "SELECT Nummer, Bezeichnung FROM tbl_stamm_ebene ORDER BY Nummer");
  // Looks at the lower of the two levels; that there are two is already covered by the comparison
  // with kFullSet.
  EXPECT_EQ(levels.AsInt("Nummer"), 1);
  EXPECT_EQ(levels.AsString("Bezeichnung"), "Projekt");

  // The device makers with their numbers, the devices in seed order.
  db::Query makers = Select("kalvex_sys", "SELECT RecNo, Bezeichnung FROM tbl_sys_devmanuf ORDER BY RecNo");
  // The RecNo is part of the expectation because DevManuf in the device rows refers to it. The
  // entry for devices without a maker has the fixed number 255, so the numbers are not simply
  // counted up.
  std::vector<std::pair<int, std::string>> makerRows;
  for (; !makers.Eof(); makers.Next()) makerRows.emplace_back(makers.AsInt("RecNo"), makers.AsString("Bezeichnung"));
  EXPECT_EQ(makerRows, (std::vector<std::pair<int, std::string>>{{1, "Terminalwerk GmbH Nordhausen"},
                                                                 {2, "Zeitdaten Systeme GmbH Bergheim (bis 2005)"},
                                                                 {3, "Zutrittstechnik GmbH Langen"},
                                                                 {4, "Lesertechnik mbH Esslingen"},
                                                                 {255, "Nicht zutreffend"}}));
  // Sorting by RecNo gives the order of insertion, which differs from the order of the type
  // numbers: 9 stands between 5 and 6, and 7 comes after 32.
  db::Query devices = Select("kalvex_sys", "SELECT DevType, Bez, DevManuf, Notizen FROM tbl_sys_devices ORDER BY RecNo");
  std::vector<std::pair<int, int>> deviceRows;
  for (; !devices.Eof(); devices.Next()) {
    deviceRows.emplace_back(devices.AsInt("DevType"), devices.AsInt("DevManuf"));
    // The stored name is compared with the lookup function, so this shows that the two agree;
    // fixed texts are checked in the DeviceTypes test.
    EXPECT_EQ(devices.AsString("Bez"), GetDevTypeName(devices.AsInt("DevType")));
  }
  EXPECT_EQ(deviceRows, (std::vector<std::pair<int, int>>{{1, 1},   {2, 1},   {3, 1},  {4, 1},   {5, 1},   {9, 1},
                                                          {6, 1},   {30, 1},  {31, 1}, {8, 1},   {32, 1},  {7, 4},
                                                          {41, 4},  {11, 2},  {12, 2}, {21, 255}, {22, 255}}));
  // The loop above ended at Eof, so the query goes back to the first row, the device of type 1,
  // before its notes are read.
  devices.First();
  EXPECT_EQ(devices.AsString("Notizen"), GetDevTypeHint(1));  // ends in CR LF as stored

  // The records hold client 1's configuration.
  EXPECT_EQ(CurrentMandant.Nummer, 1);
  EXPECT_EQ(CurrentMandant.Bezeichnung, "Standard");
  EXPECT_TRUE(Get_dm_Sys().sysDatabase.Connected()) << "Runwatch keeps its system database";

  // A second start inserts nothing.
  DisconnectDatabases();
  // The whole start is repeated, connect included, because the devices are seeded by the connect
  // and the other rows by InitSystemData.
  ConnectAndPrepare();
  EXPECT_EQ(Counts(), kFullSet);
}

// Changes rows between two starts and expects the second start to load the changed values into the
// program's records instead of writing the defaults again.
TEST_P(StartupPrepTest, ExistingRowsAreLeftAsTheyAre) {
  ConnectAndPrepare();
  Exec("kalvex_data", "UPDATE tbl_mandant SET Bezeichnung = 'Firma'");
  Exec("kalvex_sys", "UPDATE tbl_sys_flags SET BlockESSLogin = TRUE");
  DisconnectDatabases();
  // Overwrites the record in memory, so that the name found after the second start must have been
  // read from the database and is no leftover of the first start.
  CurrentMandant.Bezeichnung = "<unknown>";
  ConnectAndPrepare();
  EXPECT_EQ(Counts(), kFullSet);
  EXPECT_EQ(CurrentMandant.Bezeichnung, "Firma");
  // The flag was set in the table alone, so finding it here shows both that the row was kept and
  // that it was loaded.
  EXPECT_TRUE(SystemFlags.BlockESSLogin);

  // A client with three levels keeps them.
  Exec("kalvex_data", "INSERT INTO tbl_stamm_ebene (Nummer, Bezeichnung) VALUES (3, 'Schritt')");
  DisconnectDatabases();
  ConnectAndPrepare();
  // Two default levels and the added one. A seeding that inserted its defaults again would give 5,
  // and one that reset the table would give 2.
  EXPECT_EQ(Count("kalvex_data", "tbl_stamm_ebene"), 3);
}

TEST_P(StartupPrepTest, DisplayBoardSkipsProductionDataAndClosesTheSystemDatabase) {
  // The profile is switched before the connect, so that both the connect and InitSystemData run
  // under the display board's rules.
  Profile = WallboardProfile();
  ASSERT_TRUE(ConnectAllDatabases(false, false, false));
  InitSystemData();
  // Starts from the full set and sets the two tables that this profile leaves empty to zero, so
  // the remaining tables are still checked for their usual rows.
  std::map<std::string, std::int64_t> expected = kFullSet;
  expected["tbl_settings_bde"] = 0;
  expected["tbl_proj_level"] = 0;
  EXPECT_EQ(Counts(), expected);
  // Counts reads through the test's own connections, so it neither needs nor reopens the program's
  // system database, whose state is checked here.
  EXPECT_FALSE(Get_dm_Sys().sysDatabase.Connected());
  EXPECT_TRUE(Get_dm_Common().mainDatabase.Connected());
  EXPECT_TRUE(DBConnected);
  EXPECT_EQ(CurrentMandant.Bezeichnung, "Standard");
}

// A trigger refuses the insert into tbl_settings. The other tables must still get their rows,
// those seeded after the failure included.
TEST_P(StartupPrepTest, FailingInsertLeavesOnlyItsOwnRowMissing) {
  // The engines need different triggers: PostgreSQL calls a function that raises, while SQLite
  // raises in the trigger body. In PostgreSQL an error blocks the rest of its transaction until a
  // rollback, at least to a savepoint, so the rows seeded afterwards show that the failure was
  // confined.
  if (IsPg()) {
    Exec("kalvex_data",
         "CREATE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$");
    Own("kalvex_data").ExecRaw("CREATE TRIGGER refuse_settings BEFORE INSERT ON tbl_settings FOR EACH ROW EXECUTE FUNCTION refuse_row()");
  } else {
    // RAISE(ABORT) undoes the failing statement and leaves the transaction open. That is the
    // difference from the ROLLBACK in the next test, which ends the transaction.
    Own("kalvex_data").ExecRaw(
        "CREATE TRIGGER refuse_settings BEFORE INSERT ON tbl_settings BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  ConnectAndPrepare();
  std::map<std::string, std::int64_t> expected = kFullSet;
  expected["tbl_settings"] = 0;
  EXPECT_EQ(Counts(), expected);
}

// SQLite rolls back the whole transaction, the seeding lock with it, when
// an insert raises ROLLBACK (as it does on a full disk or an I/O error).
// The steps after it must not go on one by one outside the lock: they
// fail, the preparation reaches the program with the error, nothing of the
// main database's seeding is stored, and the next start seeds it whole.
TEST_P(StartupPrepTest, ATransactionTheEngineRolledBackEndsTheSeeding) {
  // In PostgreSQL a failed statement leaves the transaction open in an error state until the
  // client rolls back, so this case cannot arise there.
  if (IsPg()) GTEST_SKIP() << "the engine's own rollback of the whole transaction is SQLite's";
  Own("kalvex_data").ExecRaw(
      "CREATE TRIGGER lose_settings BEFORE INSERT ON tbl_settings BEGIN SELECT RAISE(ROLLBACK, 'lost'); END");
  // Connects directly instead of through ConnectAndPrepare, because the preparation has to run
  // inside EXPECT_THROW.
  ASSERT_TRUE(ConnectByProfile(true, false, false)) << ::testing::PrintToString(traces_);
  EXPECT_THROW(InitSystemData(), db::DbError);
  // The engine has already ended the transaction on its own, and the program's database object
  // must not go on reporting one as open.
  EXPECT_FALSE(Get_dm_Common().mainDatabase.InTransaction());
  for (const char* t : {"tbl_mandant", "tbl_settings", "tbl_options", "tbl_settings_bde", "tbl_proj_level"}) {
    EXPECT_EQ(Count("kalvex_data", t), 0) << t;
  }

  // Without the trigger the same call succeeds on the connection that is still open, so the lost
  // transaction has not left the connection unusable.
  Own("kalvex_data").ExecRaw("DROP TRIGGER lose_settings");
  InitSystemData();
  EXPECT_EQ(Counts(), kFullSet);
}

TEST_P(StartupPrepTest, AReadThatFailsReachesTheProgram) {
  // The connect opens the table; reading the names from it fails.
  Exec("kalvex_data", "ALTER TABLE tbl_stamm_gehtgr RENAME COLUMN Bezeichnung TO Bezeichnung_alt");
  // The qualified name is needed: inside the test the fixture's member ConnectAndPrepare hides the
  // program's function. That function takes the connect step as a callable and is expected to pass
  // the read error on to its caller.
  EXPECT_THROW(kalvex::ConnectAndPrepare([] { return ConnectByProfile(true, false, false); }), db::DbError);
}

TEST_P(StartupPrepTest, LeaveReasonNamesReplaceTheirPlaceholders) {
  // Inserted before the connect, because the names are loaded during the start. The Nummer is the
  // index into GehtgrundNamen: row 3 replaces entry 3, and entries without a row keep their number
  // with two digits and "unbelegt".
  Exec("kalvex_data", "INSERT INTO tbl_stamm_gehtgr (Nummer, Bezeichnung) VALUES (3, 'Arzt')");
  ConnectAndPrepare();
  EXPECT_EQ(GehtgrundNamen[3], "Arzt");
  EXPECT_EQ(GehtgrundNamen[2], "02: unbelegt");
  EXPECT_EQ(GehtgrundNamen[29], "29: unbelegt");
}

// One row of a type outside the seeds is enough to keep the device seeds away. The makers are
// decided separately and still get their five rows.
TEST_P(StartupPrepTest, DeviceTableWithAnyRowIsNotSeeded) {
  Exec("kalvex_sys", "INSERT INTO tbl_sys_devices (DevType, Bez, DevManuf) VALUES (100, 'Interner Leser', 255)");
  // Connecting the system database is sufficient here; InitSystemData is not called, so the
  // seeding of devices and makers belongs to the connect.
  ASSERT_TRUE(ConnectSysDatabase(false));
  EXPECT_EQ(Count("kalvex_sys", "tbl_sys_devices"), 1);
  EXPECT_EQ(Count("kalvex_sys", "tbl_sys_devmanuf"), 5);
}

KALVEX_INSTANTIATE_CONNECTION_TEST(StartupPrepTest);

TEST(DefaultZeitraum, MonthUpToYesterday) {
  // This test does not use the connection fixture, so it saves the global profile itself and puts
  // it back at the end.
  const ProgramProfile saved = Profile;
  Profile = RunwatchProfile();
  struct Case {
    tObDate today, from, to;
  };
  // The month is that of yesterday, not of today. On 1.3.2024 yesterday is 29.2., which gives 1.2.
  // to 29.2. in a leap year; on 1.1.2025 the period falls into December of the year before; on
  // 17.6.2025 it runs from 1.6. to 16.6.
  for (const Case& c : {Case{{1, 3, 2024}, {1, 2, 2024}, {29, 2, 2024}}, Case{{1, 1, 2025}, {1, 12, 2024}, {31, 12, 2024}},
                        Case{{17, 6, 2025}, {1, 6, 2025}, {16, 6, 2025}}}) {
    InitDefaultZeitraum(c.today);
    EXPECT_EQ(DefaultZeitraum.From, c.from) << c.today.GetDateStr();
    EXPECT_EQ(DefaultZeitraum.To, c.to) << c.today.GetDateStr();
  }
  // Application 3 ends the period today.
  Profile.ApplicationID = 3;
  // Only the end moves: the start still comes from yesterday's month, so on 1.3.2024 the period
  // runs from 1.2. to 1.3. and covers more than one month.
  InitDefaultZeitraum(tObDate(1, 3, 2024));
  EXPECT_EQ(DefaultZeitraum.From, tObDate(1, 2, 2024));
  EXPECT_EQ(DefaultZeitraum.To, tObDate(1, 3, 2024));
  // The checks above are EXPECTs, which do not leave the test when they fail, so the profile is
  // restored even then.
  Profile = saved;
}

TEST(DeviceTypes, NamesAndHints) {
  // Numbers without a device type, in a gap or beyond the known ones, give empty texts and no
  // error.
  EXPECT_EQ(GetDevTypeName(10), "");
  EXPECT_EQ(GetDevTypeHint(10), "");
  EXPECT_EQ(GetDevTypeName(200), "");
  EXPECT_EQ(GetDevTypeHint(200), "");
  EXPECT_EQ(GetDevTypeName(105), "KYO Oneloc (ZK-Knoten)");
  EXPECT_EQ(GetDevTypeHint(105), "EVO Oneloc (ZK-Knoten)");
  EXPECT_EQ(GetDevTypeHint(1),
            "Diesen Gerätetyp haben wir zuletzt getestet mit Firmware Version 4.01.09.19.PZE bzw. Version "
            "4.02.05.53.PZE.\r\n\r\nDaher sollten Sie die gleiche oder eine neuere Firmware einsetzen, da nicht "
            "sichergestellt ist, daß bei älteren Firmware-Versionsständen die gleiche Funktionalität gegeben ist.\r\n");
  EXPECT_EQ(GetDevTypeHint(5), GetDevTypeHint(1));
  EXPECT_EQ(GetDevTypeHint(31), GetDevTypeHint(30));
  // rfind with position 0 tries the start of the text alone, so a result of 0 means "begins with".
  // The rest of the long hint is not compared.
  EXPECT_EQ(GetDevTypeHint(9).rfind("ACHTUNG: Zur Zeit noch NICHT von Kalvex freigegeben!\r\n\r\nDiesen Gerätetyp "
                                    "haben wir zuletzt getestet mit Firmware Version 4.02.05.53.ZK.\r\n\r\n",
                                    0),
            0u);
  EXPECT_EQ(GetDevTypeHint(11).rfind("Die letzte mit Kalvex-Produkten verwendbare Firmware ist \"ecoREAL V3.30\".\r\n\r\n"
                                     "Die Verwendbarkeit",
                                     0),
            0u);
  EXPECT_EQ(GetDevTypeHint(7), "TS-RW36/38 125KHz Transponderleser für HITAG, Unique etc.");

  // The notes as lines; stored, each line ends in CR LF.
  tSysDevice device;
  // The hint of type 7 has no line end of its own; it becomes a single line, and the stored form
  // gains the CR LF.
  SetSysDeviceDefaults(7, 4, device);
  EXPECT_EQ(device.Notizen, std::vector<std::string>{"TS-RW36/38 125KHz Transponderleser für HITAG, Unique etc."});
  EXPECT_EQ(device.NotizenText(), "TS-RW36/38 125KHz Transponderleser für HITAG, Unique etc.\r\n");
  // The same record is filled again on purpose: had the line of type 7 stayed, there would be 6
  // lines instead of 5.
  SetSysDeviceDefaults(11, 2, device);
  EXPECT_EQ(device.Notizen.size(), 5u);  // first line, blank, two paragraphs with a blank between
  EXPECT_EQ(device.NotizenText(), GetDevTypeHint(11));
  EXPECT_EQ(device.Bez, "ecoREAL");
  EXPECT_EQ(device.DevManuf, 2);
}

}  // namespace
}  // namespace kalvex::testing
