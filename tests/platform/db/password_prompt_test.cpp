// The log-in prompt of the database client on PostgreSQL: asked only when
// the password file lacks the password; what it gave is kept for the
// process; a wrong answer or none fails the connect as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/db/db_error.h"
#include "platform/db/password_prompt.h"
#include "platform/db/session.h"
#include "tests/support/db_fixture.h"

namespace kalvex::db {
namespace {

class PasswordPromptTest : public testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    if (!IsPg()) GTEST_SKIP() << "only PostgreSQL asks for passwords";
    params_ = SessionParams();
    // The regular user's password from the cluster's password file.
    std::ifstream file(params_.passFile);
    for (std::string line; std::getline(file, line);) {
      std::vector<std::string> parts;
      std::stringstream fields(line);
      for (std::string part; std::getline(fields, part, ':');) parts.push_back(part);
      if (parts.size() == 5 && parts[3] == params_.user) password_ = parts[4];
    }
    ASSERT_FALSE(password_.empty());
    empty_ = std::filesystem::temp_directory_path() / ("kalvex_nopass_" + std::to_string(::getpid()));
    std::ofstream(empty_).close();
    std::filesystem::permissions(empty_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    params_.passFile = empty_.string();
    ForgetPromptedPasswords();
  }
  void TearDown() override {
    SetPasswordPrompt(nullptr);
    ForgetPromptedPasswords();
    if (!empty_.empty()) std::filesystem::remove(empty_);
    DbTest::TearDown();
  }
  void Connect() {
    Session session(params_);
    session.OpenDatabase(Alias("kalvex_data")).ExecRaw("SELECT 1");
  }

  ConnectionParams params_;
  std::string password_;
  std::filesystem::path empty_;
};

TEST_P(PasswordPromptTest, AskedOnceWhenThePasswordFileLacksIt) {
  EXPECT_THROW(Connect(), DbError);  // nobody to ask

  int asked = 0;
  SetPasswordPrompt([&](std::string& user, std::string& password) {
    ++asked;
    EXPECT_EQ(user, params_.user);
    password = asked == 1 ? "falsch" : password_;
    return true;
  });
  EXPECT_THROW(Connect(), DbError);  // a wrong password is not kept
  EXPECT_EQ(asked, 1);
  EXPECT_NO_THROW(Connect());
  EXPECT_EQ(asked, 2);
  EXPECT_NO_THROW(Connect());  // remembered
  EXPECT_EQ(asked, 2);

  ForgetPromptedPasswords();
  SetPasswordPrompt([](std::string&, std::string&) { return false; });  // cancelled
  EXPECT_THROW(Connect(), DbError);
}

TEST_P(PasswordPromptTest, ARefusedRememberedLogInIsAskedForAgain) {
  // What the prompt gave earlier, before the password was changed.
  const std::string host = !params_.host.empty() ? params_.host : params_.socketDir;
  detail::RememberLogin(host + ":" + std::to_string(params_.port), params_.user, params_.user, "veraltet");
  int asked = 0;
  SetPasswordPrompt([&](std::string& user, std::string& password) {
    ++asked;
    EXPECT_EQ(user, params_.user);
    password = password_;
    return true;
  });
  EXPECT_NO_THROW(Connect());
  EXPECT_EQ(asked, 1);
  EXPECT_NO_THROW(Connect());  // the new one is remembered
  EXPECT_EQ(asked, 1);
}

TEST_P(PasswordPromptTest, ALogInUnderAnotherNameIsRememberedForTheConfiguredUser) {
  const std::string configured = params_.user;
  params_.user = "kalvex_niemand";  // the INI names a user the prompt corrects
  int asked = 0;
  SetPasswordPrompt([&](std::string& user, std::string& password) {
    ++asked;
    user = configured;
    password = password_;
    return true;
  });
  EXPECT_NO_THROW(Connect());
  EXPECT_NO_THROW(Connect());
  EXPECT_EQ(asked, 1);
}

KALVEX_INSTANTIATE_DB_TEST(PasswordPromptTest);

}  // namespace
}  // namespace kalvex::db
