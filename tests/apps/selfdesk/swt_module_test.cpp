// "/swt" through a real server on both engines: the terminal registry by
// session, the heartbeat, the log-ins by personnel number and by badge, and
// the registry's clean-up when a session ends.
#include <gtest/gtest.h>

#include <chrono>

#include "common/data/datamodules.h"
#include "tests/apps/selfdesk/remote_modules_fixture.h"

namespace kalvex::selfdesk {
namespace {

using http::Json;

constexpr const char* kGuid1 = "{33221100-5544-7766-8899-AABBCCDDEEFF}";
constexpr const char* kNullGuid = "{00000000-0000-0000-0000-000000000000}";

class SwtModuleTest : public testing::RemoteModulesTest {
 protected:
  // A new session of its own: the answer names it.
  std::string NewSession() { return Call("/swt/heartbeat_SWT", "{}").session; }
  Answer Connect(int termNr, const std::string& session) {
    return Call("/swt/connect_SWT", Json{{"TermNr", termNr}}.dump(), session);
  }
  Answer Drop(int termNr, const std::string& session) {
    return Call("/swt/drop_SWT", Json{{"TermNr", termNr}}.dump(), session);
  }
};

TEST_P(SwtModuleTest, OneTerminalIdentityBelongsToOneSession) {
  const std::string a = NewSession(), b = NewSession();
  ASSERT_FALSE(a.empty());
  ASSERT_NE(a, b);
  EXPECT_EQ(Connect(1, a).text, std::string(R"({"Res":0,"DevGUID":")") + kGuid1 +
                                    R"(","SWTStayOpen":true,"SWTSelect":false,"SWTForcePIN":true,)"
                                    R"("SWTTagReader":2,"SWTBCReader":5})");
  const Answer taken = Connect(1, b);
  EXPECT_EQ(taken.body["Res"], 10);
  EXPECT_EQ(taken.body["DevGUID"], kGuid1);
  // The same session again keeps its one row.
  EXPECT_EQ(Connect(1, a).body["Res"], 0);
  EXPECT_EQ(swt_.RegisteredTerminals(), 1u);

  EXPECT_EQ(Drop(1, b).body["Res"], 7);  // not b's
  EXPECT_EQ(Drop(1, a).text, std::string(R"({"Res":0,"DevGUID":")") + kGuid1 + R"("})");
  EXPECT_EQ(Connect(1, b).body["Res"], 0);
  EXPECT_EQ(swt_.RegisteredTerminals(), 1u);
}

TEST_P(SwtModuleTest, UnknownTerminalOrNoIdentityAnswers16) {
  const std::string a = NewSession();
  for (int termNr : {3, 9, 0}) {
    EXPECT_EQ(Connect(termNr, a).text, std::string(R"({"Res":16,"DevGUID":")") + kNullGuid +
                                           R"(","SWTStayOpen":false,"SWTSelect":false,"SWTForcePIN":false,)"
                                           R"("SWTTagReader":0,"SWTBCReader":0})")
        << termNr;
    EXPECT_EQ(Drop(termNr, a).body["Res"], 16) << termNr;
  }
  EXPECT_EQ(swt_.RegisteredTerminals(), 0u);
  // A heartbeat without a registration answers 0.
  EXPECT_EQ(Call("/swt/heartbeat_SWT", "{}", a).text, R"({"Res":0})");
}

TEST_P(SwtModuleTest, WithoutDatabaseConnectAndDropAnswerNoField) {
  const std::string a = NewSession();
  Get_dm_Common().mainSessionPool.SetActive(false);
  EXPECT_EQ(Connect(1, a).text, "{}");
  EXPECT_EQ(Drop(1, a).text, "{}");
  EXPECT_EQ(Call("/swt/login_SWT", R"({"PNr":"1001"})").body["Res"], 4);
  EXPECT_EQ(Call("/swt/tagid_SWT", R"({"TagID":777})").body["Res"], 17);
  EXPECT_EQ(swt_.RegisteredTerminals(), 0u);
}

TEST_P(SwtModuleTest, LoginByPersonnelNumberAsksThePinOnlyWhenForced) {
  auto login = [this](const std::string& params) { return Call("/swt/login_SWT", params).body; };
  EXPECT_EQ(login(R"({"PNr":"1001"})")["Res"], 0);
  EXPECT_EQ(login(R"({"PNr":"1001","ForcePIN":false,"PIN":5})")["Res"], 0);
  EXPECT_EQ(login(R"({"PNr":"1001","ForcePIN":true,"PIN":5})")["Res"], 3);
  EXPECT_EQ(login(R"({"PNr":"1001","ForcePIN":true})")["Res"], 3);
  EXPECT_EQ(login(R"({"PNr":"1001","ForcePIN":true,"PIN":1234})")["Res"], 0);
  EXPECT_EQ(login(R"({"PNr":"1002"})")["Res"], 0);  // no PIN set, not asked
  EXPECT_EQ(login(R"({"PNr":"1003"})")["Res"], 18);
  const Json unknown = login(R"({"PNr":"9999"})");
  EXPECT_EQ(unknown["Res"], 4);
  EXPECT_EQ(unknown["PNr"], "9999");
  EXPECT_EQ(unknown["NN"], "unbekannt");
  EXPECT_EQ(login(R"({"PNr":"1004"})")["Res"], 4);  // former employee
}

TEST_P(SwtModuleTest, LoginByBadge) {
  auto tag = [this](const std::string& params) { return Call("/swt/tagid_SWT", params).body; };
  const Json maier = tag(R"({"TagID":777,"ForcePIN":true})");  // ForcePIN is not used
  EXPECT_EQ(maier["Res"], 0);
  EXPECT_EQ(maier["TagID"], 777);
  EXPECT_EQ(maier["PNr"], "1002");
  EXPECT_EQ(maier["fVorgPsv"], true);
  EXPECT_EQ(tag(R"({"TagID":"111"})")["fVorgAct"], true);  // a large integer may come as text

  EXPECT_EQ(tag(R"({"TagID":555})")["Res"], 18);
  EXPECT_EQ(tag(R"({"TagID":888})")["Res"], 2);  // employed until yesterday
  EXPECT_EQ(Call("/swt/tagid_SWT", R"({"TagID":123})").text,
            R"({"Res":17,"TagID":0,"PNr":"","NN":"","VN":"","fGen":false,"fSWT":false,"fBDE":false,)"
            R"("fAusw":false,"fEinsatz":false,"fAntr":false,"fWebGen":false,"fWebSWT":false,"fWebAusw":false,)"
            R"("fWebAntr":false,"fVorgAct":false,"fVorgPsv":false})");

  SetFlag("BlockESSLogin", true);
  const Json blocked = tag(R"({"TagID":777})");
  EXPECT_EQ(blocked["Res"], 12);
  EXPECT_EQ(blocked["NN"], "Maier");
  EXPECT_EQ(Call("/swt/login_SWT", R"({"PNr":"1001"})").body["Res"], 12);
}

TEST_P(SwtModuleTest, AnEndingSessionGivesUpItsFirstRegistration) {
  const std::string a = NewSession(), b = NewSession();
  EXPECT_EQ(Connect(1, a).body["Res"], 0);
  EXPECT_EQ(Connect(2, a).body["Res"], 0);
  // Both sessions end: a's first row goes, its second stays; b had none.
  server_.Server()->Sessions().SweepExpired(std::chrono::steady_clock::now() + std::chrono::seconds(31));
  EXPECT_EQ(swt_.RegisteredTerminals(), 1u);
  const std::string c = NewSession();
  EXPECT_EQ(Connect(1, c).body["Res"], 0);
  EXPECT_EQ(Connect(2, c).body["Res"], 10);
  // Sessions of "/swt" live 30 s after their last call.
  EXPECT_EQ(server_.Server()->Sessions().SweepExpired(std::chrono::steady_clock::now() + std::chrono::seconds(25)), 0u);
}

// A terminal that connects without a session registers under the new ID;
// that session is stored at once, so its end still gives up the
// registration.
TEST_P(SwtModuleTest, ConnectWithoutSessionKeepsTheNewOne) {
  const Answer first = Connect(1, "");
  EXPECT_EQ(first.body["Res"], 0);
  EXPECT_EQ(server_.Server()->SessionCount(), 1u);
  EXPECT_EQ(Connect(1, NewSession()).body["Res"], 10);
  server_.Server()->Sessions().SweepExpired(std::chrono::steady_clock::now() + std::chrono::seconds(31));
  EXPECT_EQ(swt_.RegisteredTerminals(), 0u);
}

KALVEX_INSTANTIATE_DB_TEST(SwtModuleTest);

}  // namespace
}  // namespace kalvex::selfdesk
