/*
 * Checks what IniFile makes of INI text and files: lookup by section and key with the caller's
 * default for what is absent, number and boolean conversion, quotes and a byte order mark. The
 * first three tests parse literals through FromText; the last uses the path constructor on real
 * files.
 */
#include "platform/ini_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvex {
namespace {

TEST(IniFile, SectionsAndKeysIgnoreCaseAndFirstOccurrenceWins) {
  // The blanks around the equals sign and before \r\n are dropped, and the later connectstr, the
  // same key in other case, does not replace db.example.
  const IniFile ini = IniFile::FromText(
      "; comment\n[Database]\r\nConnectStr = db.example \r\nconnectstr=second\n[SETTINGS]\nUseNoSkins=1\n");
  EXPECT_EQ(ini.ReadString("database", "CONNECTSTR", "x"), "db.example");
  EXPECT_TRUE(ini.ReadBool("Settings", "usenoskins", false));
  EXPECT_EQ(ini.ReadString("Database", "Missing", "def"), "def");
  EXPECT_FALSE(ini.HasKey("Settings", "ConnectStr"));
}

TEST(IniFile, IntegersAndBooleans) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  // 99 is the default passed below, so it marks text refused as a whole: 12abc does not give 12.
  // Decimal ends at 2147483647, while hex may fill all 32 bits, so $FFFFFFFF reads as -1.
  const Case cases[] = {
      {"42", 42},      {" -7", -7},         {"$1F", 31},   {"0x10", 16},        {"abc", 99},
      {"", 99},        {"12abc", 99},       {"2147483647", 2147483647}, {"2147483648", 99},
      {"70000", 70000}, {"$FFFFFFFF", -1}, {"1.5", 99},
  };
  for (const Case& c : cases) {
    const IniFile ini = IniFile::FromText(std::string("[S]\nK=") + c.text + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 99), c.expected) << c.text;
  }
  const IniFile ini = IniFile::FromText("[S]\nA=0\nB=5\nC=yes\n");
  EXPECT_FALSE(ini.ReadBool("S", "A", true));
  EXPECT_TRUE(ini.ReadBool("S", "B", false));
  EXPECT_TRUE(ini.ReadBool("S", "C", true)) << "not an integer gives the default";
  EXPECT_FALSE(ini.ReadBool("S", "C", false));
}

TEST(IniFile, QuotedValuesAndBom) {
  // The mark must be skipped for [S] to count as a section; quotes go, the blanks inside them
  // stay.
  const IniFile ini = IniFile::FromText("\xEF\xBB\xBF[S]\nA=\" spaced \"\nB='x'\n");
  EXPECT_EQ(ini.ReadString("S", "A", ""), " spaced ");
  EXPECT_EQ(ini.ReadString("S", "B", ""), "x");
}

TEST(IniFile, MissingFileIsEmptyUnreadableFileIsAnError) {
  const auto dir = std::filesystem::temp_directory_path() / ("kalvex_ini_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const IniFile missing((dir / "none.ini").string());
  EXPECT_EQ(missing.ReadInteger("S", "K", 5), 5);

  EXPECT_THROW(IniFile(dir.string()), IniFileError) << "a directory is not an INI file";

  if (::geteuid() != 0) {  // root reads every file regardless of its mode
    const auto locked = dir / "locked.ini";
    std::ofstream(locked) << "[S]\nK=1\n";
    ::chmod(locked.c_str(), 0);
    EXPECT_THROW(IniFile(locked.string()), IniFileError);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kalvex
