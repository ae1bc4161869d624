/*
 * Fills the test databases with employees, employment periods and devices, then runs a server with
 * two modules over them. The rows are in place before the server starts, and the server stops
 * before its traces and its folder go. The row ids kept from the inserts link supervisor, periods
 * and device identities.
 */
#include "tests/apps/selfdesk/remote_modules_fixture.h"

#include "apps/selfdesk/server/wrong_pin_guard.h"
#include "platform/db/query.h"
#include "platform/datetime.h"
#include "tests/support/schema_tables.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

namespace {

// The two engines write binary literals differently, hence the two forms. The digits are pasted
// into the statement, so hex must be plain hex digits in pairs.
void SetGuid(db::Database& db, bool pg, std::int32_t device, const std::string& hex) {
  db.ExecSQL("UPDATE tbl_stamm_device SET DevGUID = " + (pg ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'") +
             " WHERE RecNo = " + std::to_string(device));
}

}  // namespace

void RemoteModulesTest::CreateStartTables(TestDatabases& dbs) {
  CreateServerTables(dbs);
  CreateSchemaTables(dbs.data, {"tbl_mit_bzeiten", "tbl_stamm_device"});
}

void RemoteModulesTest::SetUp() {
  StartWithTables(&CreateStartTables);
  ServerDbTest::SetUp();
  // The base may have skipped the test; TearDown asks the same question, so it doesn't undo what
  // was never set up.
  if (IsSkipped()) return;
  testing::Insert(Sys(), "tbl_sys_flags", {});
  // Wrong PINs counted in an earlier test must not affect this one.
  selfdesk::LoginPinGuard().Reset();

  // PINs are stored with leading zeros to six digits, so 1234 is "001234". Huber comes first
  // because Maier's row needs this id as supervisor.
  huber_ = Insert("tbl_mit", {{"PersNr", "1001"}, {"Nachname", "Huber"}, {"Vorname", "Anna"}, {"ESS_PIN", "001234"},
                              {"ESSGeneral", true}, {"ESSSoftTerm", true}, {"ESSWebGeneral", true},
                              {"ESSRequests", true}, {"AusweisNr", 111}});
  maier_ = Insert("tbl_mit", {{"PersNr", "1002"}, {"Nachname", "Maier"}, {"Vorname", "Bernd"}, {"ESS_PIN", "000000"},
                              {"ESSGeneral", true}, {"ESSSoftTerm", true}, {"AusweisNr", 777},
                              {"Vorgesetzter", huber_}});
  berger_ = Insert("tbl_mit", {{"PersNr", "1003"}, {"Nachname", "Berger"}, {"Vorname", "Clara"},
                               {"ESS_PIN", "004321"}, {"AusweisNr", 555}});
  alt_ = Insert("tbl_mit", {{"PersNr", "1004"}, {"Nachname", "Alt"}, {"Vorname", "Dora"}, {"ESS_PIN", "001111"},
                            {"ESSGeneral", true}, {"ESSSoftTerm", true}, {"AusweisNr", 888}});
  for (std::int32_t mitID : {huber_, maier_, berger_})
    Insert("tbl_mit_bzeiten", {{"MitID", mitID}, {"Eintritt", DateValue(1, 1, 2020)}, {"Austritt", Value::Null()}});
  // The end is taken from today's date, so this employment is over by one day whenever the test
  // runs.
  Insert("tbl_mit_bzeiten",
         {{"MitID", alt_}, {"Eintritt", DateValue(1, 1, 2020)}, {"Austritt", Value::Date(Today() - 1)}});

  const std::int32_t d1 = Insert("tbl_stamm_device", {{"Nummer", 1}, {"Bezeichnung", "Halle 1"}, {"SWT_StayOpen", true},
                                                      {"SWT_PIN", true}, {"SWT_TagReader", 2}, {"SWT_BCReader", 5}});
  const std::int32_t d2 = Insert("tbl_stamm_device", {{"Nummer", 2}, {"Bezeichnung", "Halle 2"}});
  // The id isn't kept, since this device is to stay without an identity.
  Insert("tbl_stamm_device", {{"Nummer", 3}, {"Bezeichnung", "Ohne Kennung"}});
  SetGuid(Data(), IsPg(), d1, "00112233445566778899aabbccddeeff");
  SetGuid(Data(), IsPg(), d2, "ffeeddccbbaa99887766554433221100");

  server_.AddModule(common_.Module());
  server_.AddModule(swt_.Module());
  server_.SetSessionCloseHook([this](const std::string& id) { swt_.CleanupSessionGUID(id); });
  // Capturing begins before the start, so that tests can also see what the start itself traces.
  traces_.emplace();
  folder_ = StartOnFreePort(server_, "modules");
  // If this fails, googletest skips the test body but still calls TearDown.
  ASSERT_TRUE(server_.Listening());
}

void RemoteModulesTest::TearDown() {
  if (!IsSkipped()) {
    server_.StopServer();
    traces_.reset();
    std::filesystem::remove_all(folder_);
    // Drops a clock that a test may have set, so the next test doesn't run on it.
    selfdesk::LoginPinGuard().SetClock(nullptr);
    selfdesk::LoginPinGuard().Reset();
  }
  ServerDbTest::TearDown();
}

// The column name becomes part of the SQL because a parameter can only stand for a value. The two
// markers keep a missing row and a NULL apart from an empty text.
std::string RemoteModulesTest::Column(std::int32_t mitID, const std::string& column) {
  db::Query q(Data());
  q.Add("SELECT " + column + " AS v FROM tbl_mit WHERE RecNo = :id");
  q.ParamByName("id") = mitID;
  q.Open();
  return q.Eof() ? "<none>" : q.FieldByName("v").IsNull() ? "<NULL>" : q.AsString("v");
}

}  // namespace kalvex::testing
