/*
 * Checks the basic helpers for short texts, numbers, character sets, GUIDs, special folders and
 * directory access. Most cases sit at a limit: text too long for its field, numbers outside 32
 * bits, letters of more than one byte, missing paths. The functions are called directly; only the
 * directory test needs set-up, a temporary folder and a trace sink that collects the messages.
 */
#include "common/base/basefunc.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "platform/trace.h"

namespace kalvex {
namespace {

TEST(ShortText, TrimPadAndZeros) {
  struct Case {
    const char* in;
    std::size_t width;
    const char* padded;
    const char* trimmedZeros;
  };
  // Only spaces are trimmed, so the tab stays and counts towards the width. A text longer than the
  // width is not cut but gives zeros: "2024" at width 2 becomes "00".
  const Case cases[] = {
      {" 7 ", 2, "07", "7"},    {"2024", 2, "00", "2024"}, {"", 3, "000", ""},
      {" 0042 ", 4, "0042", "42"}, {"0", 1, "0", ""},       {"\t1 ", 3, "0\t1", "\t1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadLeftZero(c.in, c.width), c.padded) << c.in;
    EXPECT_EQ(TrimLeadingZeros(c.in), c.trimmedZeros) << c.in;
  }
  EXPECT_EQ(TrimShortStr("   "), "");
  EXPECT_EQ(TrimShortStr(" a b "), "a b");
  EXPECT_EQ(CutShortStr(std::string(300, 'x')).size(), 255u);
  // The length counts characters, not bytes: "Äp" takes three bytes in UTF-8.
  EXPECT_EQ(CutShortStr("Äpfel", 2), "Äp");
}

TEST(ShortText, GermanCaseMapping) {
  EXPECT_EQ(UpCaseShortStr("straße über äöü"), "STRAßE ÜBER ÄÖÜ");
  EXPECT_EQ(LowCaseShortStr("STRAßE ÜBER ÄÖÜ"), "straße über äöü");
  // ß has no single capital letter in this mapping and stays as it is in both directions.
  EXPECT_EQ(UpCaseChar(U'ß'), U'ß');
  EXPECT_EQ(UpCaseChar(U'é'), U'é') << "only the German letters map";
  EXPECT_EQ(LowCaseChar(U'Ü'), U'ü');
}

TEST(ShortText, IntegersAndFloats) {
  EXPECT_EQ(ShortStrToInt("123"), 123);
  EXPECT_EQ(ShortStrToInt("-5"), -5);
  EXPECT_EQ(ShortStrToInt("12a"), 0);
  EXPECT_EQ(ShortStrToInt(""), 0);
  // One above the largest 32-bit value gives 0, like text that is not a number, while the smallest
  // value below still converts. A result of 0 therefore does not tell "0" from bad input.
  EXPECT_EQ(ShortStrToInt("2147483648"), 0);
  EXPECT_EQ(ShortStrToInt("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(FloatToShortStr(2.5, 2), "2,50");
  EXPECT_EQ(FloatToShortStr(-0.125, 1), "-0,1");
  EXPECT_EQ(FloatToShortStr(1234567.891, 2), "1234567,89") << "no thousands separators";
  EXPECT_EQ(FloatToShortStr(3, 0), "3");
}

TEST(ShortText, CharSetsHoldCodePoints) {
  const CharSet set = StrToCharSet("AÄb");
  EXPECT_TRUE(set.Contains(U'Ä'));
  EXPECT_TRUE(set.Contains(U'b'));
  EXPECT_FALSE(set.Contains(U'Ö')) << "umlauts share a lead byte but are different characters";
  // 0xC3 is the first UTF-8 byte of both Ä and Ö; a set of bytes would contain it.
  EXPECT_FALSE(set.Contains(0xC3));
  EXPECT_TRUE(StrToCharSet("").Empty());
}

TEST(ShortText, ShortStrToCharsNeverSplitsACharacter) {
  // The filler shows which bytes were written. "aä" takes three bytes, and only half of the ä
  // would fit into two, so the copy stops after the a.
  char buf[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  EXPECT_EQ(ShortStrToChars("aä", buf, 2), 1u);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(buf[1], '#') << "no terminator, no half character";
  EXPECT_EQ(ShortStrToChars("", buf, 4), 0u);
}

TEST(Guid, ClearAndNull) {
  Guid g;
  g.fill(7);
  ClearGUID(g);
  EXPECT_EQ(g, NullGUID);
}

TEST(Platform, FileVersionAndSpecialFolders) {
  // The test program links the version marker like every executable does.
  EXPECT_EQ(GetFileVersionStr("/proc/self/exe"), KALVEX_TEST_VERSION);
  // An existing program without the marker throws just as a missing file does.
  EXPECT_THROW(GetFileVersionStr("/bin/sh"), std::runtime_error);
  EXPECT_THROW(GetFileVersionStr("/nonexistent/file"), std::runtime_error);
  EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_APPDATA), "/var/lib");
  EXPECT_EQ(GetSpecialFolder(1), "");
}

TEST(Platform, DirectoryAccessible) {
  std::vector<std::string> lines;
  const TraceSink old = SetTraceSink([&](std::string_view l) { lines.emplace_back(l); });
  const auto dir = std::filesystem::temp_directory_path() / ("kalvex_dir_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");

  EXPECT_TRUE(DirectoryAccessible((dir / "real").string(), false));
  // The second argument decides whether a link to a folder is accepted.
  EXPECT_TRUE(DirectoryAccessible((dir / "link").string(), true));
  EXPECT_FALSE(DirectoryAccessible((dir / "link").string(), false)) << "a link is not itself a folder";
  EXPECT_TRUE(lines.empty());

  EXPECT_FALSE(DirectoryAccessible((dir / "missing").string(), true));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Fehler bei Verzeichnis " + (dir / "missing").string() + " : ");
  EXPECT_EQ(lines[1], "Pfad nicht gefunden");

  // The sink refers to the local lines, so it is replaced before they go out of scope.
  SetTraceSink(old);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kalvex
