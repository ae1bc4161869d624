/*
 * Checks that lengths and cuts go by character and not by byte: "Müller" has six characters in
 * seven bytes.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(Utf8, LengthAndLeftCountCharacters) {
  EXPECT_EQ(utf8::Length("Müller"), 6u);
  EXPECT_EQ(utf8::Left("Müller", 2), "Mü");
  EXPECT_EQ(utf8::Left("Ärger€", 6), "Ärger€");
  EXPECT_EQ(utf8::Left("Ärger€", 5), "Ärger");
  EXPECT_EQ(utf8::Length("\xFF" "a"), 2u) << "an invalid byte counts as one";
  EXPECT_EQ(utf8::Encode(utf8::Decode("Grüße €")), "Grüße €");
}

}  // namespace
}  // namespace kalvex
