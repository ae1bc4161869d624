// "/common" through a real server and the cpp-httplib client on both
// engines: the log-in and its fields by check code, the blocks, the
// wrong-PIN guard, the PIN change and the three lists.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <string>

#include "apps/selfdesk/server/wrong_pin_guard.h"
#include "common/base/global_state.h"
#include "common/data/datamodules.h"
#include "platform/db/query.h"
#include "tests/apps/selfdesk/remote_modules_fixture.h"
#include "tests/support/german_names.h"

namespace kalvex::selfdesk {
namespace {

using http::Json;

class CommonModuleTest : public testing::RemoteModulesTest {
 protected:
  Json Login(const std::string& pnr, int pin, bool web = false) {
    return Call("/common/login", Json{{"WebCl", web}, {"PNr", pnr}, {"PIN", pin}}.dump()).body;
  }
  Json ChgPin(const std::string& pnr, int oldPin, int newPin) {
    return Call("/common/chgpin", Json{{"PNr", pnr}, {"oldPIN", oldPin}, {"newPIN", newPin}}.dump()).body;
  }
};

constexpr const char* kHuberRights =
    R"("PNr":"1001","NN":"Huber","VN":"Anna","fGen":true,"fSWT":true,"fBDE":false,"fAusw":false,)"
    R"("fEinsatz":false,"fAntr":true,"fWebGen":true,"fWebSWT":false,"fWebAusw":false,"fWebAntr":false,)";

TEST_P(CommonModuleTest, LoginFieldsFollowTheCheckCode) {
  EXPECT_EQ(Call("/common/login", R"({"PNr":"1001","PIN":1234})").text,
            std::string(R"({"Res":0,)") + kHuberRights + R"("fVorgAct":true,"fVorgPsv":false})");
  // A wrong PIN still names the employee; fVorgAct only on success.
  EXPECT_EQ(Call("/common/login", R"({"PNr":"1001","PIN":1235})").text,
            std::string(R"({"Res":3,)") + kHuberRights + R"("fVorgAct":false,"fVorgPsv":false})");
  EXPECT_EQ(Call("/common/login", R"({"PNr":"9999","PIN":1})").text,
            R"({"Res":4,"PNr":"9999","NN":"unbekannt","VN":"unbekannt","fGen":false,"fSWT":false,"fBDE":false,)"
            R"("fAusw":false,"fEinsatz":false,"fAntr":false,"fWebGen":false,"fWebSWT":false,"fWebAusw":false,)"
            R"("fWebAntr":false,"fVorgAct":false,"fVorgPsv":false})");

  struct Case {
    const char* what;
    std::string pnr;
    int pin;
    bool web;
    int res;
    const char* nn;
  };
  for (const Case& c : {Case{"former employee", "1004", 1111, false, 4, "unbekannt"},
                        Case{"no self-service right", "1003", 4321, false, 2, "Berger"},
                        Case{"no web right", "1002", 0, true, 14, "Maier"},
                        Case{"no PIN set: PIN 0 is wrong", "1002", 0, false, 3, "Maier"},
                        Case{"web client with web right", "1001", 1234, true, 0, "Huber"}}) {
    const Json answer = Login(c.pnr, c.pin, c.web);
    EXPECT_EQ(answer["Res"], c.res) << c.what;
    EXPECT_EQ(answer["NN"], c.nn) << c.what;
  }
  EXPECT_EQ(Login("1002", 0)["fVorgPsv"], true);
}

TEST_P(CommonModuleTest, BlocksAnswerTheirCodeWithTheFields) {
  SetFlag("BlockWebLogin", true);
  EXPECT_EQ(Login("1001", 1234, true)["Res"], 15);
  EXPECT_EQ(Login("9999", 1, true)["Res"], 15);  // whatever the employee
  EXPECT_EQ(Login("1001", 1234, false)["Res"], 0);  // desk clients are not affected

  SetFlag("BlockESSLogin", true);
  const Json blocked = Login("1001", 1234);
  EXPECT_EQ(blocked["Res"], 12);
  EXPECT_EQ(blocked["NN"], "Huber");
  EXPECT_EQ(blocked["fVorgAct"], true);
  // No flag blocks the PIN change.
  EXPECT_EQ(ChgPin("1001", 1234, 4321)["Res"], 0);
}

TEST_P(CommonModuleTest, FiveWrongPinsLockTheLoginForSixtySeconds) {
  auto now = std::chrono::steady_clock::now();
  LoginPinGuard().SetClock([&now] { return now; });
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Login("1001", 1)["Res"], 3);
  // Locked: the right PIN is refused without being looked at, also by chgpin.
  EXPECT_EQ(Login("1001", 1234)["Res"], 3);
  EXPECT_EQ(ChgPin("1001", 1234, 42)["Res"], 3);
  EXPECT_TRUE(Traced("locked out for 60 s after 5 wrong PINs"));
  EXPECT_TRUE(Traced("refused, locked after 5 wrong PINs"));

  now += std::chrono::seconds(60);
  EXPECT_EQ(Login("1001", 1234)["Res"], 0);

  // A right PIN clears the count: four wrong, one right, four wrong is no lock.
  for (int i = 0; i < 4; ++i) Login("1001", 1);
  EXPECT_EQ(Login("1001", 1234)["Res"], 0);
  for (int i = 0; i < 4; ++i) Login("1001", 1);
  EXPECT_EQ(Login("1001", 1234)["Res"], 0);
  // The old PIN of chgpin counts alike.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ChgPin("1001", 9, 42)["Res"], 3);
  EXPECT_EQ(Login("1001", 1234)["Res"], 3);
}

// The whole row as text by lower-cased column name ("<NULL>" for NULL).
std::map<std::string, std::string> Row(db::Database& data, std::int32_t recNo) {
  db::Query q(data);
  q.SetSQL("SELECT * FROM tbl_mit WHERE RecNo = " + std::to_string(recNo));
  q.Open();
  std::map<std::string, std::string> row;
  for (int i = 0; i < q.FieldCount(); ++i) {
    std::string name = q.FieldName(i);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    row[name] = q.Field(i).IsNull() ? "<NULL>" : q.Field(i).AsString();
  }
  return row;
}

TEST_P(CommonModuleTest, ChangePinWritesThePinAlone) {
  // Hours that are no whole minutes, NULL dates, a DefaultWP that is not the
  // plan's week rule and an ACC_PIN that is no number: a write of the whole
  // row from the record would change every one of them.
  Data().ExecSQL(
      "UPDATE tbl_mit SET ACC_PIN = '12a', FixSollwert = 7.99, Wegezeit = 0.26, MonDiff = 1.234, "
      "DefaultWP = 5, UrlSalDat = NULL, Geburtsdatum = NULL WHERE RecNo = " +
      std::to_string(huber_));
  std::map<std::string, std::string> before = Row(Data(), huber_);
  ASSERT_EQ(before.at("urlsaldat"), "<NULL>");
  EXPECT_EQ(Call("/common/chgpin", R"({"PNr":"1001","oldPIN":1234,"newPIN":42})").text, R"({"Res":0,"PNr":"1001"})");
  std::map<std::string, std::string> after = Row(Data(), huber_);
  const std::string pin = "ess_pin";
  EXPECT_EQ(after.at(pin), "000042");
  // The triggers' own stamps of every change move on as they should.
  for (const char* column : {"ess_pin", "lastchangetime", "lockhelper"}) {
    before.erase(column);
    after.erase(column);
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(Login("1001", 42)["Res"], 0);

  EXPECT_EQ(ChgPin("1004", 1111, 42)["Res"], 2);  // former employee
  EXPECT_EQ(ChgPin("1003", 4321, 42)["Res"], 2);  // no right
  EXPECT_EQ(ChgPin("1001", 43, 44)["Res"], 3);
  EXPECT_EQ(ChgPin("1002", 0, 44)["Res"], 3);  // no PIN set
  const Json unknown = ChgPin("9999", 1, 2);
  EXPECT_EQ(unknown["Res"], 4);
  EXPECT_FALSE(unknown.contains("PNr"));
}

TEST_P(CommonModuleTest, NewPinOutsideSixDigitsIsRefusedAndNothingWritten) {
  Data().ExecSQL("UPDATE tbl_mit SET ACC_PIN = '12a' WHERE RecNo = " + std::to_string(huber_));
  for (int newPin : {0, -5, 1000000}) {
    EXPECT_EQ(ChgPin("1001", 1234, newPin)["Res"], 7) << newPin;
    EXPECT_EQ(Column(huber_, "ESS_PIN"), "001234") << newPin;
    EXPECT_EQ(Column(huber_, "ACC_PIN"), "12a") << newPin;
  }
  EXPECT_EQ(ChgPin("1001", 1234, 999999)["Res"], 0);
  EXPECT_EQ(Column(huber_, "ESS_PIN"), "999999");
}

TEST_P(CommonModuleTest, Lists) {
  ResetGehtgrundNamen();
  GehtgrundNamen[0] = "Pause";
  GehtgrundNamen[29] = "Arzt";
  const Json gg = Call("/common/gglist", "{}").body;
  EXPECT_EQ(gg["Res"], 0);
  ASSERT_EQ(gg["List"].size(), 30u);
  EXPECT_EQ(gg["List"][0], "Pause");
  EXPECT_EQ(gg["List"][29], "Arzt");

  const std::int32_t urlaub = Insert("tbl_stamm_fehlgr", {{"Nummer", 10}, {"Bezeichnung", "Urlaub"},
                                                          {"Bez_Kurz", "U"}, {"Art", 0}});
  EXPECT_EQ(Call("/common/agdata", "{}").text,
            R"({"Res":0,"DS":[{"RecNo":)" + std::to_string(urlaub) +
                R"(,"Nummer":10,"Bezeichnung":"Urlaub","Bez_Kurz":"U","Art":0}]})");

  // By surname, the former employee and those without rights included;
  // equal surnames by RecNo.
  const std::int32_t huber2 = Insert("tbl_mit", {{"PersNr", "1005"}, {"Nachname", "Huber"}, {"Vorname", "Zoe"}});
  auto persNrs = [this](const std::string& params) {
    std::vector<std::string> list;
    const Json answer = Call("/common/madata", params).body;
    for (const Json& row : answer["DS"]) list.push_back(row["PersNr"]);
    return list;
  };
  using List = std::vector<std::string>;
  EXPECT_EQ(persNrs("{}"), (List{"1004", "1003", "1001", "1005", "1002"}));
  EXPECT_EQ(persNrs(R"({"ChkESS":true})"), (List{"1004", "1001", "1002"}));
  EXPECT_EQ(persNrs(R"({"ChkESS":true,"ChkSWT":true})"), (List{"1004", "1001", "1002"}));
  Data().ExecSQL("UPDATE tbl_mit SET ESSSoftTerm = " + std::string(IsPg() ? "false" : "0") +
                 " WHERE RecNo = " + std::to_string(maier_));
  EXPECT_EQ(persNrs(R"({"ChkSWT":true})"), (List{"1004", "1001"}));
  const Json row = Call("/common/madata", "{}").body["DS"][3];
  EXPECT_EQ(row.dump(), R"({"Nachname":"Huber","PersNr":"1005","RecNo":)" + std::to_string(huber2) +
                            R"(,"Vorname":"Zoe"})");
}

// The employee list in German order, the same on both engines; equal
// surnames by RecNo.
TEST_P(CommonModuleTest, EmployeeListInGermanOrder) {
  const std::vector<std::string> names = testing::NamesToInsert();
  std::map<std::string, std::string> persNrOf;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string persNr = "G" + std::to_string(100 + i);
    Insert("tbl_mit", {{"PersNr", persNr}, {"Nachname", names[i]}, {"Vorname", "X"}});
    persNrOf[names[i]] = persNr;
  }
  const std::string twin = "G999";
  Insert("tbl_mit", {{"PersNr", twin}, {"Nachname", "Abel"}, {"Vorname", "Y"}});
  std::vector<std::string> expected;
  for (const std::string& name : testing::kNamesInGermanOrder) {
    expected.push_back(persNrOf[name]);
    if (name == "Abel") expected.push_back(twin);
  }
  std::vector<std::string> got;
  const Json answer = Call("/common/madata", "{}").body;
  for (const Json& row : answer["DS"]) {
    const std::string persNr = row["PersNr"];
    if (persNr.rfind("G", 0) == 0) got.push_back(persNr);
  }
  EXPECT_EQ(got, expected);
}

TEST_P(CommonModuleTest, WithoutDatabaseListsAnswerEmptyAndLoginFour) {
  Get_dm_Common().mainSessionPool.SetActive(false);
  EXPECT_EQ(Call("/common/agdata", "{}").text, R"({"Res":0,"DS":[]})");
  EXPECT_EQ(Call("/common/madata", "{}").text, R"({"Res":0,"DS":[]})");
  EXPECT_EQ(Login("1001", 1234)["Res"], 4);
  EXPECT_EQ(ChgPin("1001", 1234, 5)["Res"], 4);
}

KALVEX_INSTANTIATE_DB_TEST(CommonModuleTest);

}  // namespace
}  // namespace kalvex::selfdesk
