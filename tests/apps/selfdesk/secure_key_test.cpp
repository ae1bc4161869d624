// The key that "/INSTALL" gives a Selfdesk.INI without a SecureKey entry.
#include "apps/selfdesk/server/secure_key.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "apps/selfdesk/server/selfdesk_ini.h"

namespace kalvex::selfdesk {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF and a missing final newline as they are on disk, so the comparisons
// below are byte for byte.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SecureKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder; what an
    // earlier run with the same id left is removed first.
    dir_ = fs::temp_directory_path() / ("kalvex_sdkey_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = SelfdeskIniPath(dir_.string());
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Truncating an existing file keeps its mode, so 0644 is set on every write: otherwise the 0600
  // left by an earlier ProvideSecureKey would satisfy the next mode check by itself.
  void Write(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    fs::permissions(path_, fs::perms(0644), fs::perm_options::replace);
  }
  fs::perms Mode() const { return fs::status(path_).permissions() & fs::perms::mask; }

  fs::path dir_;
  std::string path_;
};

TEST_F(SecureKeyTest, AFileWithoutTheEntryGetsAKeyOnlyItsOwnerCanRead) {
  const std::regex key("[0-9a-f]{64}");
  // No file: made with the section and the key.
  ASSERT_TRUE(ProvideSecureKey(path_));
  EXPECT_EQ(Mode(), fs::perms(0600));
  const std::string first = ReadSelfdeskIni(path_).secureKey;
  EXPECT_TRUE(std::regex_match(first, key)) << first;
  // The key differs from call to call, so the one read back is put into the expected text, which
  // then fixes everything around it.
  EXPECT_EQ(ReadAll(path_), "[Settings]\nSecureKey=" + first + "\n");

  // Settings kept, the key first in [Settings], the file's CR LF kept; each key new.
  Write("; Selfdesk\r\n[Settings]\r\nServerPort=8080\r\n[Other]\r\nX=1\r\n");
  ASSERT_TRUE(ProvideSecureKey(path_));
  EXPECT_EQ(Mode(), fs::perms(0600));
  const SelfdeskSettings s = ReadSelfdeskIni(path_);
  EXPECT_TRUE(std::regex_match(s.secureKey, key));
  EXPECT_NE(s.secureKey, first);
  EXPECT_EQ(s.serverPort, 8080);
  EXPECT_EQ(ReadAll(path_),
            "; Selfdesk\r\n[Settings]\r\nSecureKey=" + s.secureKey + "\r\nServerPort=8080\r\n[Other]\r\nX=1\r\n");

  // Without the section it is appended.
  Write("[Other]\nX=1");
  ASSERT_TRUE(ProvideSecureKey(path_));
  // The input ends without a line break: one must be added after "X=1", or the header would run on
  // as "X=1[Settings]".
  EXPECT_EQ(ReadAll(path_), "[Other]\nX=1\n[Settings]\nSecureKey=" + ReadSelfdeskIni(path_).secureKey + "\n");
}

TEST_F(SecureKeyTest, AnExistingEntryIsNeverTouchedAlsoAnEmptyOne) {
  // The second text shows that section and key are found whatever their case.
  for (const char* text : {"[Settings]\nSecureKey=geheim\n", "[settings]\nsecurekey=\n", "[Settings]\nSecureKey=\n"}) {
    SCOPED_TRACE(text);
    Write(text);
    EXPECT_FALSE(ProvideSecureKey(path_));
    EXPECT_EQ(ReadAll(path_), text);
    // A refused call leaves the mode alone too, so the file stays readable by others.
    EXPECT_EQ(Mode(), fs::perms(0644));
  }
}

}  // namespace
}  // namespace kalvex::selfdesk
