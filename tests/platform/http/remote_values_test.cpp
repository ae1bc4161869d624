// The wire values: types, the parameter check and the answer's field order.
#include <gtest/gtest.h>

#include "platform/http/remote_values.h"

namespace kalvex::http {
namespace {

TEST(RemoteValues, ParameterTypesAcceptOnlyTheirForm) {
  struct Case {
    ParamType type;
    const char* json;
    bool ok;
  };
  const Case cases[] = {
      {ParamType::Integer, "5", true},           {ParamType::Integer, "-5", true},
      {ParamType::Integer, "5.5", false},        {ParamType::Integer, "\"5\"", false},
      {ParamType::Integer, "4294967296", false}, {ParamType::LargeInt, "\"9007199254740993\"", true},
      {ParamType::LargeInt, "12", true},         {ParamType::LargeInt, "\"12a\"", false},
      {ParamType::LargeInt, "\"\"", false},      {ParamType::Float, "2.5", true},
      {ParamType::Float, "true", false},         {ParamType::Boolean, "false", true},
      {ParamType::Boolean, "0", false},          {ParamType::String, "\"\"", true},
      {ParamType::String, "1", false},           {ParamType::DateTime, "\"2024-02-29T00:00:00\"", true},
      {ParamType::DateTime, "\"2023-02-29T00:00:00\"", false},
      {ParamType::DateTime, "\"2024-02-29 00:00:00\"", false},
      {ParamType::DateTime, "\"2024-02-29T24:00:00\"", false},
      {ParamType::Dataset, "[{\"a\":1},{}]", true},
      {ParamType::Dataset, "[1]", false},
      {ParamType::TextArray, "[\"a\",\"\"]", true},
      {ParamType::TextArray, "[]", true},
      {ParamType::TextArray, "[\"a\",1]", false},
      {ParamType::TextArray, "\"a\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Json checked;
    const Json body = Json::parse(std::string("{\"P\":") + c.json + "}");
    EXPECT_EQ(!CheckParams(body, {Required("P", c.type)}, checked).has_value(), c.ok);
  }
}

TEST(RemoteValues, MissingOptionalTakesItsDefaultAndUnknownNamesAreDropped) {
  Json checked;
  ASSERT_FALSE(CheckParams(Json::parse(R"({"X":1,"B":null})"), {Optional("A", ParamType::Integer, 3),
                                                                  Optional("B", ParamType::String, "b")},
                           checked));
  EXPECT_EQ(checked, Json::parse(R"({"A":3,"B":"b"})"));
  const CallParams params(checked);
  EXPECT_EQ(params.AsInt("A"), 3);
  EXPECT_EQ(params.AsString("B"), "b");
  EXPECT_FALSE(params.Has("X"));
  EXPECT_TRUE(params.Rows("DS").empty());
  EXPECT_TRUE(params.Texts("SL").empty());
  EXPECT_EQ(CallParams(Json::parse(R"({"SL":["a","b"]})")).Texts("SL"), (std::vector<std::string>{"a", "b"}));
}

TEST(RemoteValues, ResultKeepsResFirstAndTheOrderOfSetting) {
  CallResult r;
  r.Set("Name", "x");
  r.AddRow()["a"] = 1;
  r.SetRes(4);
  r.SetRep(std::string("\0\1\2", 3));
  EXPECT_EQ(r.Dump(), R"({"Res":4,"Name":"x","DS":[{"a":1}],"Rep":"AAEC"})");
  EXPECT_EQ(FormatDateTimeText(*ParseDateTimeText("1999-12-31T23:59:59")), "1999-12-31T23:59:59");

  // A cleared answer is an empty record, Res included.
  r.Clear();
  EXPECT_EQ(r.Dump(), "{}");
  EXPECT_EQ(r.Res(), 0);
}

}  // namespace
}  // namespace kalvex::http
