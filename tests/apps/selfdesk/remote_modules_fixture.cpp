#include "tests/apps/selfdesk/remote_modules_fixture.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "apps/selfdesk/server/wrong_pin_guard.h"
#include "platform/db/query.h"
#include "platform/datetime.h"
#include "tests/apps/selfdesk/free_port_server.h"
#include "tests/support/schema_tables.h"
#include "tests/support/test_values.h"

namespace kalvex::testing {

namespace {

void SetGuid(db::Database& db, bool pg, std::int32_t device, const std::string& hex) {
  db.ExecSQL("UPDATE tbl_stamm_device SET DevGUID = " + (pg ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'") +
             " WHERE RecNo = " + std::to_string(device));
}

}  // namespace

void RemoteModulesTest::SetUp() {
  ServerDbTest::SetUp();
  if (IsSkipped()) return;
  CreateSchemaTables(Data(), {"tbl_mit_bzeiten", "tbl_stamm_device"});
  testing::Insert(Sys(), "tbl_sys_flags", {});
  selfdesk::LoginPinGuard().Reset();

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
  Insert("tbl_mit_bzeiten",
         {{"MitID", alt_}, {"Eintritt", DateValue(1, 1, 2020)}, {"Austritt", Value::Date(Today() - 1)}});

  const std::int32_t d1 = Insert("tbl_stamm_device", {{"Nummer", 1}, {"Bezeichnung", "Halle 1"}, {"SWT_StayOpen", true},
                                                      {"SWT_PIN", true}, {"SWT_TagReader", 2}, {"SWT_BCReader", 5}});
  const std::int32_t d2 = Insert("tbl_stamm_device", {{"Nummer", 2}, {"Bezeichnung", "Halle 2"}});
  Insert("tbl_stamm_device", {{"Nummer", 3}, {"Bezeichnung", "Ohne Kennung"}});
  SetGuid(Data(), IsPg(), d1, "00112233445566778899aabbccddeeff");
  SetGuid(Data(), IsPg(), d2, "ffeeddccbbaa99887766554433221100");

  server_.AddModule(common_.Module());
  server_.AddModule(swt_.Module());
  server_.SetSessionCloseHook([this](const std::string& id) { swt_.CleanupSessionGUID(id); });
  previousSink_ = SetTraceSink([this](std::string_view line) {
    std::lock_guard<std::mutex> lock(traceMutex_);
    traces_.emplace_back(line);
  });
  folder_ = StartOnFreePort(server_, "modules");
  ASSERT_TRUE(server_.Listening());
}

void RemoteModulesTest::TearDown() {
  if (!IsSkipped()) {
    server_.StopServer();
    SetTraceSink(previousSink_);
    std::filesystem::remove_all(folder_);
    selfdesk::LoginPinGuard().SetClock(nullptr);
    selfdesk::LoginPinGuard().Reset();
  }
  ServerDbTest::TearDown();
}

RemoteModulesTest::Answer RemoteModulesTest::Call(const std::string& path, const std::string& params,
                                                  const std::string& session) {
  httplib::Client client("127.0.0.1", server_.Port());
  client.set_read_timeout(20, 0);
  httplib::Headers headers{{"Authorization", "Bearer k1"}};
  if (!session.empty()) headers.emplace(http::kSessionHeader, session);
  const auto res = client.Post(path, headers, params, "application/json");
  Answer answer;
  if (!res) return answer;
  answer.status = res->status;
  answer.text = res->body;
  answer.body = http::Json::parse(res->body, nullptr, false);
  answer.session = res->get_header_value(http::kSessionHeader);
  return answer;
}

bool RemoteModulesTest::Traced(const std::string& text) {
  std::lock_guard<std::mutex> lock(traceMutex_);
  for (const std::string& line : traces_)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

void RemoteModulesTest::SetFlag(const char* column, bool value) {
  // A new stamp needs the clock past the last one's millisecond.
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  db::Query q(Sys());
  q.Add(std::string("UPDATE tbl_sys_flags SET ") + column + " = :v");
  q.ParamByName("v") = value;
  q.ExecSQL();
}

std::string RemoteModulesTest::Column(std::int32_t mitID, const std::string& column) {
  db::Query q(Data());
  q.Add("SELECT " + column + " AS v FROM tbl_mit WHERE RecNo = :id");
  q.ParamByName("id") = mitID;
  q.Open();
  return q.Eof() ? "<none>" : q.FieldByName("v").IsNull() ? "<NULL>" : q.AsString("v");
}

}  // namespace kalvex::testing
