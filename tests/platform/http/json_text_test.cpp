// The answer's text written by the road is byte for byte what the library's
// dump() writes, and is refused where dump() refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/http/json_text.h"

namespace kalvex::http {
namespace {

std::string TextOf(const OrderedJson& value) {
  std::string out;
  AppendJsonText(out, value);
  return out;
}

TEST(JsonText, WritesWhatDumpWrites) {
  OrderedJson nested = OrderedJson::object();
  nested["Res"] = 0;
  nested["List"] = {"Arzt", "Behörde", "Dienstgang", ""};
  nested["DS"] = OrderedJson::array({OrderedJson{{"Name", "Müller"}, {"Stunden", 7.5}}, OrderedJson::object()});
  nested["Leer"] = OrderedJson::array();
  const OrderedJson cases[] = {
      nullptr,
      true,
      false,
      0,
      -1,
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::uint64_t>::max(),
      0.1,
      1.0,
      -2.5e-7,
      1e21,
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      "",
      "plain text 123 ~",
      "quote \" and backslash \\ and slash /",
      "tab\tnew line\nreturn\rback\bfeed\f",
      std::string("nul \0 and \x01 \x1f", 14),
      "\x7f",
      "Straße Öl ü € 𝄞",
      OrderedJson::object(),
      OrderedJson::array(),
      OrderedJson{{"z", 1}, {"a", 2}, {"key \"quoted\"", "Ä"}},
      nested,
      OrderedJson::binary({1, 2, 3}),
  };
  for (const OrderedJson& value : cases) EXPECT_EQ(TextOf(value), value.dump()) << value.dump();
}

TEST(JsonText, RefusesInvalidUtf8AsDumpDoes) {
  for (const std::string& bad : {std::string("\xff"), std::string("ab\xc3"), std::string("\xc3\x28"),
                                std::string("\xed\xa0\x80")}) {
    OrderedJson value = OrderedJson::object();
    value["Name"] = bad;
    EXPECT_THROW(value.dump(), OrderedJson::type_error);
    EXPECT_THROW(TextOf(value), OrderedJson::type_error);
    OrderedJson key = OrderedJson::object();
    key[bad] = 1;
    EXPECT_THROW(TextOf(key), OrderedJson::type_error);
  }
}

}  // namespace
}  // namespace kalvex::http
