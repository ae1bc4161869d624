/*
 * Turns the JSON values of a call into the declared types and back. CheckParams holds the body
 * against the declarations through Matches and copies accepted values, or defaults, into a new
 * object. A CallParams built on that object looks values up by name through Find and converts them
 * with the helpers that tested them, LargeIntOf and ParseDateTimeText. A missing value reads as
 * zero, false or empty and not as an error, so the check has to come first.
 */
#include "platform/http/remote_values.h"

#include <openssl/evp.h>

#include <charconv>
#include <cstdio>
#include <limits>

namespace kalvex::http {

namespace {

// Refuses the empty text and signs; from_chars alone would take "-1" as a month.
bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// For text that IsDigits has accepted, here four digits at most, so from_chars can neither fail
// nor overflow.
int Digits(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

std::optional<std::int64_t> LargeIntOf(const Json& v) {
  if (v.is_number_integer()) {
    // The parser keeps non-negative numbers as unsigned; 9223372036854775808 would turn negative
    // in the conversion below.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return v.get<std::int64_t>();
  }
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  std::int64_t out = 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (s.empty()) return std::nullopt;
  auto [ptr, ec] = std::from_chars(first, last, out);
  // The whole string must be the number: "12x" leaves ptr at the x, and a value beyond 64 bits
  // sets ec.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return out;
}

bool Matches(const Json& v, ParamType type) {
  switch (type) {
    case ParamType::Integer:
      // 1.0 is held as a floating-point number and fails here, although its value is whole.
      if (!v.is_number_integer()) return false;
      if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX);
      return v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX;
    case ParamType::LargeInt:
      return LargeIntOf(v).has_value();
    case ParamType::Float:
      return v.is_number();
    case ParamType::String:
      return v.is_string();
    case ParamType::Boolean:
      return v.is_boolean();
    case ParamType::DateTime:
      return v.is_string() && ParseDateTimeText(v.get_ref<const std::string&>()).has_value();
    case ParamType::Dataset:
      if (!v.is_array()) return false;
      // Only the rows' kind is tested; the fields inside them reach the handler unchecked.
      for (const Json& row : v)
        if (!row.is_object()) return false;
      return true;
    case ParamType::TextArray:
      if (!v.is_array()) return false;
      for (const Json& line : v)
        if (!line.is_string()) return false;
      return true;
  }
  return false;
}

const char* TypeName(ParamType type) {
  switch (type) {
    case ParamType::Integer: return "an integer";
    case ParamType::LargeInt: return "a large integer";
    case ParamType::Float: return "a number";
    case ParamType::String: return "a string";
    case ParamType::Boolean: return "a Boolean";
    case ParamType::DateTime: return "a date-time \"YYYY-MM-DDTHH:MM:SS\"";
    case ParamType::Dataset: return "an array of objects";
    case ParamType::TextArray: return "an array of strings";
  }
  return "?";
}

// Static, so that Rows can answer a reference that outlives its own call.
const Json& EmptyArray() {
  static const Json empty = Json::array();
  return empty;
}

}  // namespace

std::string FormatDateTimeText(TDateTime value) {
  const CivilDate d = DecodeDate(value);
  const CivilTime t = DecodeTime(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute, t.second);
  return buf;
}

std::optional<TDateTime> ParseDateTimeText(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
  const std::string_view parts[] = {s.substr(0, 4), s.substr(5, 2), s.substr(8, 2),
                                    s.substr(11, 2), s.substr(14, 2), s.substr(17, 2)};
  for (std::string_view p : parts)
    if (!IsDigits(p)) return std::nullopt;
  const auto date = TryEncodeDate(Digits(parts[0]), Digits(parts[1]), Digits(parts[2]));
  const int hour = Digits(parts[3]);
  // Hour 24 is refused whatever TryEncodeTime would say of it: midnight is written as 00:00:00 of
  // the following day.
  const auto time = hour == 24 ? std::nullopt : TryEncodeTime(hour, Digits(parts[4]), Digits(parts[5]), 0);
  if (!date || !time) return std::nullopt;
  return ComposeDateTime(*date, *time);
}

std::string Base64Encode(std::string_view bytes) {
  // Four characters for every three bytes begun: 4 bytes give 4 * ((4 + 2) / 3) = 8. The zero that
  // EVP_EncodeBlock writes after them falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Stops at the first fault in declaration order; checked may then be half filled and is of use
// only after nullopt.
std::optional<std::string> CheckParams(const Json& body, const std::vector<ParamSpec>& specs, Json& checked) {
  if (!body.is_object()) return std::string("The request body must be a JSON object");
  checked = Json::object();
  for (const ParamSpec& spec : specs) {
    const auto it = body.find(spec.name);
    // A null counts as missing: it takes the default or, for a required parameter, gives the
    // error.
    if (it == body.end() || it->is_null()) {
      if (!spec.optional) return "Missing parameter " + spec.name;
      // The default does not pass through Matches; a null one makes Has answer false later.
      checked[spec.name] = spec.defaultValue;
      continue;
    }
    if (!Matches(*it, spec.type)) return "Parameter " + spec.name + " must be " + TypeName(spec.type);
    // Kept as sent: a LargeInt given as "12" stays a string until AsInt64 converts it.
    checked[spec.name] = *it;
  }
  return std::nullopt;
}

const Json* CallParams::Find(std::string_view name) const {
  const auto it = values_.find(name);
  return it == values_.end() || it->is_null() ? nullptr : &*it;
}

bool CallParams::Has(std::string_view name) const { return Find(name) != nullptr; }

std::int32_t CallParams::AsInt(std::string_view name) const {
  const Json* v = Find(name);
  // The 32-bit range was tested only for a parameter declared Integer. A LargeInt sent as "12"
  // reads as 0 here and as 12 through AsInt64.
  return v && v->is_number() ? v->get<std::int32_t>() : 0;
}

std::int64_t CallParams::AsInt64(std::string_view name) const {
  const Json* v = Find(name);
  if (!v) return 0;
  return LargeIntOf(*v).value_or(0);
}

double CallParams::AsDouble(std::string_view name) const {
  const Json* v = Find(name);
  return v && v->is_number() ? v->get<double>() : 0.0;
}

std::string CallParams::AsString(std::string_view name) const {
  const Json* v = Find(name);
  if (!v) return {};
  // Other kinds come out as their JSON text, so 12 reads as "12" and an array as its whole
  // notation.
  return v->is_string() ? v->get<std::string>() : v->dump();
}

bool CallParams::AsBool(std::string_view name) const {
  const Json* v = Find(name);
  return v && v->is_boolean() && v->get<bool>();
}

TDateTime CallParams::AsDateTime(std::string_view name) const {
  const Json* v = Find(name);
  if (!v || !v->is_string()) return 0;
  return ParseDateTimeText(v->get_ref<const std::string&>()).value_or(0);
}

const Json& CallParams::Rows(std::string_view name) const {
  const Json* v = Find(name);
  return v && v->is_array() ? *v : EmptyArray();
}

std::vector<std::string> CallParams::Texts(std::string_view name) const {
  std::vector<std::string> lines;
  for (const Json& line : Rows(name))
    if (line.is_string()) lines.push_back(line.get<std::string>());
  return lines;
}

OrderedJson& CallResult::AddRow(const std::string& dataset) {
  OrderedJson& rows = fields_[dataset];
  if (!rows.is_array()) rows = OrderedJson::array();
  rows.push_back(OrderedJson::object());
  // Fill the row before the next AddRow on the same dataset: push_back may move the rows and leave
  // this reference dangling.
  return rows.back();
}

}  // namespace kalvex::http
