// The values of a remote-function call on the wire.
//
// A call is "POST /module/function" with a JSON object of named parameters;
// the answer is a JSON object whose first field is always "Res". The types:
//   Integer   a JSON number without fraction, 32 bits
//   LargeInt  a number without fraction or a decimal string, 64 bits
//   Float     any JSON number
//   String    a JSON string
//   Boolean   true or false
//   DateTime  a local date-time text "YYYY-MM-DDTHH:MM:SS"
//   Dataset   an array of objects (rows of named fields, "DS")
//   TextArray an array of strings (text lines, "SL")
// A report ("Rep") goes out as base64 text.
//
// Each function declares its parameters (ParamSpec); CheckParams tests a
// request body against them before anything runs, and fills in the default
// of an optional parameter that is missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/datetime.h"

namespace kalvex::http {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

enum class ParamType { Integer, LargeInt, Float, String, Boolean, DateTime, Dataset, TextArray };

struct ParamSpec {
  std::string name;
  ParamType type = ParamType::String;
  bool optional = false;
  Json defaultValue;  // taken by a missing optional parameter
};

inline ParamSpec Required(std::string name, ParamType type) { return {std::move(name), type, false, Json()}; }
inline ParamSpec Optional(std::string name, ParamType type, Json defaultValue) {
  return {std::move(name), type, true, std::move(defaultValue)};
}

// "2024-02-29T13:05:09" (local time, seconds cut).
std::string FormatDateTimeText(TDateTime value);
// The serial value of such a text; nullopt for any other form or an invalid
// date or time.
std::optional<TDateTime> ParseDateTimeText(std::string_view text);

std::string Base64Encode(std::string_view bytes);

// Tests the body against the declarations. On success answers nullopt and
// the checked parameters (defaults filled in, unknown names dropped);
// otherwise an English message naming the parameter.
std::optional<std::string> CheckParams(const Json& body, const std::vector<ParamSpec>& specs, Json& checked);

// The checked parameters of one call, read by name.
class CallParams {
 public:
  CallParams() = default;
  explicit CallParams(Json values) : values_(std::move(values)) {}

  bool Has(std::string_view name) const;
  std::int32_t AsInt(std::string_view name) const;
  std::int64_t AsInt64(std::string_view name) const;
  double AsDouble(std::string_view name) const;
  std::string AsString(std::string_view name) const;
  bool AsBool(std::string_view name) const;
  TDateTime AsDateTime(std::string_view name) const;
  // The rows of a Dataset parameter; an empty array when missing.
  const Json& Rows(std::string_view name) const;
  // The lines of a TextArray parameter; none when missing.
  std::vector<std::string> Texts(std::string_view name) const;
  const Json& Values() const { return values_; }
  // Hands the values back; the object is then only fit to be let go.
  Json Release() { return std::exchange(values_, Json()); }

 private:
  const Json* Find(std::string_view name) const;
  Json values_ = Json::object();
};

// The answer of one call: "Res" first, then the fields in the order they are
// set. Setting a field again keeps its place.
class CallResult {
 public:
  CallResult() { fields_["Res"] = 0; }

  void SetRes(int code) { fields_["Res"] = code; }
  // 0 also for an answer cleared of every field.
  int Res() const {
    const auto it = fields_.find("Res");
    return it == fields_.end() ? 0 : it->get<int>();
  }
  // Drops every field, "Res" included: the answer of a call that could not
  // even start its work (a list without a database) is an empty record.
  void Clear() { fields_ = OrderedJson::object(); }
  template <typename T>
  void Set(const std::string& name, T&& value) {
    fields_[name] = std::forward<T>(value);
  }
  void SetDateTime(const std::string& name, TDateTime value) { fields_[name] = FormatDateTimeText(value); }
  void SetRep(std::string_view bytes) { fields_["Rep"] = Base64Encode(bytes); }
  // Appends an empty row to the dataset field (created on first use).
  OrderedJson& AddRow(const std::string& dataset = "DS");
  const OrderedJson& Fields() const { return fields_; }
  std::string Dump() const { return fields_.dump(); }

 private:
  OrderedJson fields_;
};

}  // namespace kalvex::http
