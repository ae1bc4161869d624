// Clients, basic settings, system flags and options on both engines: each
// record written by its insert and read back field for field.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "model/settings/basic_settings.h"
#include "model/settings/basic_settings_columns.h"
#include "model/settings/global_options.h"
#include "model/settings/global_options_columns.h"
#include "common/base/global_state.h"
#include "model/settings/mandant.h"
#include "model/settings/system_flags.h"
#include "model/settings/system_flags_columns.h"
#include "platform/db/query.h"
#include "tests/model/settings/column_walkers.h"
#include "tests/model/settings/settings_test_db.h"

namespace kalvex::testing {
namespace {

// Writes settings records through their insert functions, finds the row again and compares what
// the read returns, with the engine supplied as the test parameter. Each test first creates the
// tables it touches, in Sys() or Data(), and relies on the connection state the fixture has set.
// The column walkers join the two halves of a round trip: a Filler puts values into the record, a
// Dumper renders the written and the read one, and the two dumps are compared. Plain SQL steps in
// where a test needs a state the insert does not give, such as an out-of-range number or a row
// changed behind the loaded flags.
class SettingsRecordsTest : public SettingsDbTest {};

TEST_P(SettingsRecordsTest, ClientsAreFoundByNummerAndNeedAConnection) {
  CreateSchemaTables(Data(), {"tbl_mandant"});
  tMandant m{1, "Standard"};
  ASSERT_TRUE(InsertMandant(m));
  m = {7, "Filiale Süd"};
  ASSERT_TRUE(InsertMandant(m));

  // The lookup turns the client number into the record number by which the row is read. 0 means
  // not found, so the assertion stops the test before a pointless read.
  const std::int32_t recNo = GetMandantRecNoByNummer(7);
  ASSERT_NE(recNo, 0);
  // The record starts with values that differ from the row, so a read that returned true without
  // filling it would be noticed.
  tMandant read{0, "<unknown>"};
  ASSERT_TRUE(ReadMandant(read, recNo));
  EXPECT_EQ(read.Nummer, 7);
  EXPECT_EQ(read.Bezeichnung, "Filiale Süd");

  EXPECT_EQ(GetMandantRecNoByNummer(0), 0);
  EXPECT_EQ(GetMandantRecNoByNummer(-1), 0);
  EXPECT_EQ(GetMandantRecNoByNummer(99), 0);
  EXPECT_FALSE(ReadMandant(read, 0));
  EXPECT_FALSE(ReadMandant(read, 9999));
  EXPECT_EQ(read.Nummer, 7);  // unchanged by the misses

  // Without a connection nothing is asked.
  DBConnected = false;
  EXPECT_EQ(GetMandantRecNoByNummer(7), 0);
  EXPECT_FALSE(ReadMandant(read, recNo));
  // The flag is global and has to be set back before the test goes on to the database.
  DBConnected = true;

  // Nummer is not unique: a second client 7 is added, not refused.
  ASSERT_TRUE(InsertMandant(tMandant{7, "Doppelt"}));
  EXPECT_EQ(QueryInt(Data(), "SELECT COUNT(*) FROM tbl_mandant WHERE Nummer = 7"), 2);
}

TEST_P(SettingsRecordsTest, BasicSettingsRoundTrip) {
  CreateSchemaTables(Sys(), {"tbl_sys_settings"});
  CreateSchemaTables(Data(), {"tbl_mandant"});
  ASSERT_TRUE(InsertMandant(tMandant{1, "Standard"}));
  const std::int32_t mandant = GetMandantRecNoByNummer(1);

  for (bool odd : {true, false}) {
    tBasicSettings written;
    written.Clear();
    Filler filler(odd);
    VisitBasicSettingsColumns(written, filler);
    // EncryptMode is set by hand after the filler has run: the read turns numbers such as 2 or -1
    // into 0, and a filled value of that kind would make the two dumps differ.
    written.EncryptMode = odd ? 1 : 0;
    // The table is emptied in each pass, so the read can only find the row that this pass inserts.
    Exec(Sys(), "DELETE FROM tbl_sys_settings");
    // The insert takes the record number of the client, while the read below takes the client
    // number 1. That is why this test needs a client row as well as the settings table.
    ASSERT_TRUE(InsertBasicSettings(written, mandant));

    tBasicSettings read;
    ASSERT_TRUE(ReadBasicSettingsByMandant(read, 1));
    EXPECT_EQ(read.MandID, mandant);
    auto visit = [](const tBasicSettings& s, Dumper& d) { VisitBasicSettingsColumns(s, d); };
    EXPECT_EQ(Dump(read, visit), Dump(written, visit));
    EXPECT_NE(read.LastChangeTime, 0);
  }

  // The defaults of a cleared record survive the trip.
  tBasicSettings cleared;
  cleared.Clear();
  EXPECT_EQ(cleared.MandID, 1);
  Exec(Sys(), "DELETE FROM tbl_sys_settings");
  ASSERT_TRUE(InsertBasicSettings(cleared, mandant));
  tBasicSettings read;
  ASSERT_TRUE(ReadBasicSettingsByMandant(read, 1));
  EXPECT_TRUE(read.CloneDBEncrypt);
  EXPECT_TRUE(read.CloneDBDataOnly);
  EXPECT_TRUE(read.CloneDBOverwrite);
  EXPECT_FALSE(read.EmpTwoStep);
  EXPECT_EQ(read.EncryptMode, 0);
}

TEST_P(SettingsRecordsTest, EncryptModeOutOfRangeReadsAsZero) {
  CreateSchemaTables(Sys(), {"tbl_sys_settings"});
  const struct {
    std::int32_t stored;
    std::int32_t read;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {-1, 0}, {1000, 0}};
  for (const auto& c : cases) {
    Exec(Sys(), "DELETE FROM tbl_sys_settings");
    // The number goes in by SQL, so it reaches the column without passing through
    // InsertBasicSettings.
    Exec(Sys(), "INSERT INTO tbl_sys_settings (MandID, EncryptMode) VALUES (1, :p1)", {Value(c.stored)});
    tBasicSettings s;
    // 77 is expected by none of the cases. A read that left the field alone would fail even where
    // 0 is the right answer.
    s.EncryptMode = 77;
    // The row is looked up by the value in its MandID column, so no client table is needed here.
    ASSERT_TRUE(ReadBasicSettings(s, GetBasicSettingsRecNo(1)));
    EXPECT_EQ(s.EncryptMode, c.read) << "stored " << c.stored;
  }
}

TEST_P(SettingsRecordsTest, BasicSettingsMissesLeaveTheRecordAlone) {
  CreateSchemaTables(Sys(), {"tbl_sys_settings"});
  CreateSchemaTables(Data(), {"tbl_mandant"});
  ASSERT_TRUE(InsertMandant(tMandant{2, "Ohne Einstellungen"}));
  tBasicSettings s;
  // 42 is a marker: it must still be there after three failed reads and one refused insert.
  s.MandID = 42;
  EXPECT_FALSE(ReadBasicSettingsByMandant(s, 0));
  EXPECT_FALSE(ReadBasicSettingsByMandant(s, 2));  // client without a row
  EXPECT_FALSE(ReadBasicSettingsByMandant(s, 3));  // no such client
  EXPECT_FALSE(InsertBasicSettings(s, 0));
  EXPECT_EQ(s.MandID, 42);
}

TEST_P(SettingsRecordsTest, SystemFlagsRoundTrip) {
  CreateSchemaTables(Sys(), {"tbl_sys_flags"});
  for (bool odd : {true, false}) {
    tSystemFlags written;
    Filler filler(odd);
    VisitSystemFlagsColumns(written, filler);
    // The lookup of the flags row takes no key and returns the first row. Without the delete, the
    // second pass would compare its record with the row of the first pass.
    Exec(Sys(), "DELETE FROM tbl_sys_flags");
    ASSERT_TRUE(InsertSystemFlags(written));
    tSystemFlags read;
    ASSERT_TRUE(ReadSystemFlags(read, GetSystemFlagsRecNo()));
    auto visit = [](const tSystemFlags& s, Dumper& d) { VisitSystemFlagsColumns(s, d); };
    EXPECT_EQ(Dump(read, visit), Dump(written, visit));
  }
}

TEST_P(SettingsRecordsTest, SystemFlagsChangeDetection) {
  CreateSchemaTables(Sys(), {"tbl_sys_flags"});

  // Empty table: nothing to read, the cleared flags stay.
  EXPECT_EQ(GetSystemFlagsRecNo(), 0);
  EXPECT_FALSE(ReadSystemFlags(SystemFlags, 0));
  EXPECT_FALSE(SystemFlagsChanged());
  RefreshSystemFlags();
  EXPECT_FALSE(SystemFlags.BlockESSLogin);
  EXPECT_EQ(SystemFlags.LastChangeTime, 0);

  // One row: read once; an unchanged stamp does not re-read, even when the
  // record differs from the row.
  tSystemFlags first;
  first.BlockESSLogin = true;
  ASSERT_TRUE(InsertSystemFlags(first));
  const std::int32_t firstRecNo = GetSystemFlagsRecNo();
  EXPECT_TRUE(SystemFlagsChanged());
  RefreshSystemFlags();
  EXPECT_TRUE(SystemFlags.BlockESSLogin);
  // The stamp of the first row is kept, to tell later which row a refresh has read.
  const TDateTime loaded = SystemFlags.LastChangeTime;
  EXPECT_GT(loaded, 0);
  // The record is made to differ from its row on purpose: a refresh that did read would turn the
  // flag back to true.
  SystemFlags.BlockESSLogin = false;
  EXPECT_FALSE(SystemFlagsChanged());
  RefreshSystemFlags();
  EXPECT_FALSE(SystemFlags.BlockESSLogin);

  // A second row, and later a change of it, re-read the first row only. The
  // stamps have millisecond resolution: let the clock move on first.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  tSystemFlags second;
  second.ForceMainAppLogout = true;
  ASSERT_TRUE(InsertSystemFlags(second));
  EXPECT_EQ(GetSystemFlagsRecNo(), firstRecNo);
  // The new row alone counts as a change, although the first row is as it was. The check looks
  // beyond the row that the refresh then reads.
  EXPECT_TRUE(SystemFlagsChanged());
  RefreshSystemFlags();
  EXPECT_TRUE(SystemFlags.BlockESSLogin);        // the first row, read again
  EXPECT_FALSE(SystemFlags.ForceMainAppLogout);  // the second row's flags are never read
  // The record carries the stamp of the row it came from, not the newer one of the second row.
  EXPECT_EQ(SystemFlags.LastChangeTime, loaded);

  // The same probe as before: only another read of the first row can set this flag again.
  SystemFlags.BlockESSLogin = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The condition leaves the first row out, so the flag set here must not show up in the loaded
  // record.
  Exec(Sys(), "UPDATE tbl_sys_flags SET ForceESSReload = :p1 WHERE RecNo <> :p2",
       {Value(true), Value(firstRecNo)});
  EXPECT_TRUE(SystemFlagsChanged());
  RefreshSystemFlags();
  EXPECT_TRUE(SystemFlags.BlockESSLogin);
  EXPECT_FALSE(SystemFlags.ForceESSReload);
}

TEST_P(SettingsRecordsTest, OptionsDefaultsAndRoundTrip) {
  CreateSchemaTables(Data(), {"tbl_mandant", "tbl_options"});
  ASSERT_TRUE(InsertMandant(tMandant{1, "Standard"}));
  const std::int32_t mandant = GetMandantRecNoByNummer(1);

  tGlobalOptions cleared;
  cleared.Clear();
  ASSERT_TRUE(InsertGlobalOptions(cleared, mandant));
  EXPECT_FALSE(InsertGlobalOptions(cleared, mandant));  // one row per client
  tGlobalOptions read;
  ASSERT_TRUE(ReadGlobalOptionsByMandant(read, 1));
  EXPECT_EQ(read.Mandant, mandant);
  // A cleared record is not all zero: Opt_08 is true and Opt_52 is 80, and both have to survive
  // the insert.
  EXPECT_TRUE(read.Opt_08);
  EXPECT_FALSE(read.Opt_73);
  EXPECT_EQ(read.Opt_52, 80);
  EXPECT_EQ(read.Opt_23, 0);
  {
    // These columns are checked in the row itself, to see that the insert stores values rather
    // than NULL. The second argument -1 differs from the expected 0, so a fallback could not pass
    // for a stored zero.
    db::Query q(Data());
    q.Add("SELECT * FROM tbl_options");
    q.Open();
    EXPECT_FALSE(q.AsBool("Opt_90"));
    EXPECT_FALSE(q.FieldByName("Opt_100").IsNull());
    EXPECT_EQ(q.AsDouble("Opt_105"), 0.0);
    EXPECT_EQ(q.AsInt("Opt_110", -1), 0);
    EXPECT_FALSE(q.FieldByName("Opt_115").IsNull());
    EXPECT_EQ(q.AsDateTime("Opt_120", -1), 0.0);
  }

  for (bool odd : {true, false}) {
    tGlobalOptions written;
    Filler filler(odd);
    VisitGlobalOptionsColumns(written, filler);
    // A client can have one options row only, as the refused insert above shows, so the old row
    // must go before the next one is written.
    Exec(Data(), "DELETE FROM tbl_options");
    ASSERT_TRUE(InsertGlobalOptions(written, mandant));
    tGlobalOptions back;
    ASSERT_TRUE(ReadGlobalOptions(back, GetGlobalOptionsRecNo(mandant)));
    auto visit = [](const tGlobalOptions& s, Dumper& d) { VisitGlobalOptionsColumns(s, d); };
    EXPECT_EQ(Dump(back, visit), Dump(written, visit));
  }
}

TEST_P(SettingsRecordsTest, OptionHoursBecomeMinutes) {
  CreateSchemaTables(Data(), {"tbl_options"});
  // The columns hold hours and the record minutes: 7.5 * 60 = 450. The other value is half a
  // minute, the tie between 0 and 1, where rounding half up would give 1. It is bound as a
  // parameter so that it is not shortened to a decimal literal.
  Exec(Data(), "INSERT INTO tbl_options (Mandant, Opt_23, Opt_24) VALUES (5, 7.5, :p1)", {Value(0.5 / 60)});
  tGlobalOptions o;
  ASSERT_TRUE(ReadGlobalOptions(o, GetGlobalOptionsRecNo(5)));
  EXPECT_EQ(o.Opt_23, 450);
  EXPECT_EQ(o.Opt_24, 0);  // half a minute rounds to even
  o.Opt_23 = 450;
  Exec(Data(), "DELETE FROM tbl_options");
  // The way back divides again: 450 minutes are stored as 7.5 hours.
  ASSERT_TRUE(InsertGlobalOptions(o, 5));
  db::Query q(Data());
  q.Add("SELECT Opt_23 FROM tbl_options");
  q.Open();
  EXPECT_DOUBLE_EQ(q.AsDouble("Opt_23"), 7.5);
  // A client number without client row answers false without the options table.
  EXPECT_FALSE(ReadGlobalOptionsByMandant(o, 0));
}

// The tests above are parameterized and run only through this instantiation.
KALVEX_INSTANTIATE_DB_TEST(SettingsRecordsTest);

}  // namespace
}  // namespace kalvex::testing
