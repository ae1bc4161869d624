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

// Sums as the journal and the balance texts add them up, before they are
// printed: each must come out as the clerk adds it by hand.
double Sum(double value, int times) {
  double sum = 0;
  for (int i = 0; i < times; ++i) sum += value;
  return sum;
}

TEST(ServerTexts, FixedTwoDecimalsTakeFifteenDigitsThenRoundHalfAwayFromZero) {
  const std::pair<double, const char*> cases[] = {
      {1234.5, "1234,50"},
      {-0.005, "-0,01"},
      {1234567.891, "1234567,89"},
      {12.125, "12,13"},  // exact in binary: a tie, away from zero
      {1.005, "1,01"},    // 1.00499999... in binary, 1.005 at fifteen digits
      {-12.125, "-12,13"},
      {2.675, "2,68"},
      {-1e-15, "0,00"},              // no "-0,00"
      {0.1 - 0.4 + 0.3, "0,00"},     // a sum that cancels out
      {-0.004, "0,00"},
      {Sum(0.1, 10) - 1.0, "0,00"},  // 0.99999999999999989 - 1
      {99.995, "100,00"},            // the carry runs through every digit
      {0, "0,00"},
      {1e15, "1,00000000000000E+15"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatToStrFixed2(value), text) << value;
}

TEST(ServerTexts, HoursAndMinutesRoundTheWholeValueToMinutes) {
  const std::pair<double, const char*> cases[] = {
      {1.5, "1:30"},
      {-0.25, "-0:15"},
      {-1.5, "-1:30"},
      {2, "2:00"},
      {0, "0:00"},
      {10.25, "10:15"},
      {7.75, "7:45"},
      {0.999, "1:00"},           // 59.94 minutes carry into the hour
      {-0.001, "0:00"},          // rounds to no minutes: no sign
      {-0.99999, "-1:00"},
      {Sum(7.6, 20), "152:00"},  // twenty days of 7.6 h
      {Sum(8.1, 10), "81:00"},
      {Sum(0.1, 3) - 0.3, "0:00"},
      {1.0 / 120, "0:00"},       // half a minute: to even
      {3.0 / 120, "0:02"},       // one and a half minutes: to even
      {-1.0 / 120, "0:00"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(HoursToHourMinText(value), text) << value;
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
