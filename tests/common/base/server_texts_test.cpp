// The self-service server's small texts.
#include <gtest/gtest.h>

#include "common/base/basefunc.h"
#include "common/base/global_state.h"
#include "common/base/server_texts.h"

namespace kalvex {
namespace {

TEST(ServerTexts, PaddingAndCuttingCountCharacters) {
  EXPECT_EQ(PadRightStr("abc", 5), "abc  ");
  EXPECT_EQ(PadRightStr("abc", 2), "ab");
  EXPECT_EQ(PadRightStr("äöü", 2), "äö");
  EXPECT_EQ(PadRightStr("ä", 3), "ä  ");
  EXPECT_EQ(PadRightStr("abc", 0), "");
  EXPECT_EQ(CharsToShortStr("a\0b", 3), std::string("a\0b", 3));
}

TEST(ServerTexts, NumbersAndHours) {
  EXPECT_EQ(FloatToStrFixed2(1234.5), "1234,50");
  EXPECT_EQ(FloatToStrFixed2(-0.005), "-0,01");
  EXPECT_EQ(FloatToStrFixed2(1234567.891), "1234567,89");
  const std::pair<double, const char*> hours[] = {
      {1.5, "1:30"}, {-0.25, "-0:15"}, {-1.5, "-1:30"}, {2, "2:00"}, {0.999, "0:60"}, {-0.001, "-0:00"},
      {0, "0:00"},   {10.25, "10:15"},
  };
  for (const auto& [value, text] : hours) EXPECT_EQ(HoursToHourMinText(value), text) << value;
}

TEST(ServerTexts, KindsActionsAndCauses) {
  GehtgrundNamen[0] = "Arzt";
  GehtgrundNamen[29] = "Behörde";
  EXPECT_EQ(GetBuchungsArtText(0), "Arzt");
  EXPECT_EQ(GetBuchungsArtText(29), "Behörde");
  EXPECT_EQ(GetBuchungsArtText(30), "<unbekannt>");
  EXPECT_EQ(GetBuchungsArtText('K'), "Kommen");
  EXPECT_EQ(GetBuchungsArtText('k'), "<unbekannt>");
  EXPECT_EQ(GetBuchungsArtText('R'), "Rüsten");
  ResetGehtgrundNamen();
  EXPECT_EQ(GetChgActionText(2), "Löschung");
  EXPECT_EQ(GetChgActionText(3), "<unbekannt>");
  EXPECT_EQ(GetChgCauseText(0), "<nicht ausgefüllt>");
  EXPECT_EQ(GetChgCauseText(3), "Erfassung lückenhaft/vergessen");
  EXPECT_EQ(GetChgCauseText(-1), "<unbekannt>");
}

TEST(ServerTexts, GuidTextIsTheRegistryForm) {
  Guid g{};
  for (std::size_t i = 0; i < g.size(); ++i) g[i] = static_cast<std::uint8_t>(i * 17);
  EXPECT_EQ(GUIDToString(g), "{33221100-5544-7766-8899-AABBCCDDEEFF}");
  EXPECT_EQ(GUIDToString(NullGUID), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(GUIDToString(g).size(), 38u);
}

}  // namespace
}  // namespace kalvex
