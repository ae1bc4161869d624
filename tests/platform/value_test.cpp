#include "platform/value.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(Value, NullSafeConversionsGiveTheDefault) {
  const Value null;
  EXPECT_FALSE(VarAsBool(null));
  EXPECT_EQ(VarAsIntDef(null, -3), -3);
  EXPECT_EQ(VarAsInt(null), 0);
  EXPECT_EQ(VarAsInt64Def(null, 1LL << 40), 1LL << 40);
  EXPECT_EQ(VarAsInt64(null), 0);
}

TEST(Value, ConversionsOfEachKind) {
  EXPECT_TRUE(VarAsBool(Value(1)));
  EXPECT_FALSE(VarAsBool(Value(0)));
  EXPECT_TRUE(VarAsBool(Value("true")));
  EXPECT_EQ(VarAsInt(Value("  42")), 42);
  EXPECT_EQ(VarAsInt(Value(2.5)), 2) << "half to even";
  EXPECT_EQ(VarAsInt(Value(3.5)), 4);
  EXPECT_EQ(VarAsInt64(Value(std::int64_t{9'000'000'000})), 9'000'000'000);
  EXPECT_EQ(Value(std::string()).AsString(), "");
  EXPECT_EQ(Value::Date(EncodeDate(2024, 2, 29)).AsString(), "2024-02-29");
  EXPECT_EQ(Value("2024-02-29 12:00:00").AsDateTime(), EncodeDate(2024, 2, 29) + 0.5);
}

// A reader fills one value row after row: each set must leave the kind and
// the value it sets, whether the value held that kind, another number kind
// on the same storage (Date after Double) or a text before.
TEST(Value, SetInPlaceAgainTakesEachKind) {
  Value v;
  v.SetInteger(7);
  v.SetInteger(-8);
  EXPECT_EQ(v.Kind(), ValueKind::Integer);
  EXPECT_EQ(v.AsInt64(), -8);
  v.SetNumber(1.5);
  v.SetNumber(45000.0, ValueKind::Date);
  EXPECT_EQ(v.Kind(), ValueKind::Date);
  EXPECT_EQ(v.AsDateTime(), 45000.0);
  v.AssignText("a text longer than the short-string buffer");
  v.SetNumber(2.25, ValueKind::Time);
  EXPECT_EQ(v.Kind(), ValueKind::Time);
  EXPECT_EQ(v.AsDouble(), 2.25);
  EXPECT_EQ(v.TextIf(), nullptr);
  v.SetBool(true);
  v.SetBool(false);
  EXPECT_EQ(v.Kind(), ValueKind::Boolean);
  EXPECT_FALSE(v.AsBool());
  v.SetNull();
  v.SetNull();
  EXPECT_TRUE(v.IsNull());
  v.SetInteger(3);
  EXPECT_EQ(v, Value(3));
}

TEST(Value, WrongKindRaisesTheConversionError) {
  EXPECT_THROW(VarAsInt(Value("abc")), ValueConvertError);
  EXPECT_THROW(VarAsBool(Value("vielleicht")), ValueConvertError);
  EXPECT_THROW(VarAsInt(Value(std::int64_t{1} << 40)), ValueConvertError);
  EXPECT_THROW(Value("x").AsDateTime(), ValueConvertError);
}

}  // namespace
}  // namespace kalvex
