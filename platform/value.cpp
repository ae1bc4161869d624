/*
 * Converts a database value to the type a caller asks for, choosing by the stored kind. The inline
 * getters in the header answer the direct cases, and the Convert... methods here take the rest.
 * Texts go through the strict parsers below, which must consume the whole text apart from
 * surrounding spaces. Whatever does not convert ends in Fail, which throws, so no partly read
 * number reaches a caller.
 */
#include "platform/value.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kalvex {

namespace {

[[noreturn]] void Fail(const std::string& text, const char* target) {
  throw ValueConvertError("'" + text + "' ist kein gültiger Wert für " + target);
}

bool ParseInt64(const std::string& s, std::int64_t& out) {
  const char* b = s.c_str();
  while (*b == ' ') ++b;
  if (*b == '\0') return false;
  char* end = nullptr;
  // strtoll reports overflow only through errno and never clears it, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  const long long v = std::strtoll(b, &end, 10);
  while (*end == ' ') ++end;
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

bool ParseDouble(const std::string& s, double& out) {
  std::string t = s;
  for (char& c : t) {
    // Comma and point both serve as the decimal sign. Thousands separators do not work: "1.234,5"
    // becomes "1.234.5" and is refused.
    if (c == ',') c = '.';
  }
  const char* b = t.c_str();
  while (*b == ' ') ++b;
  if (*b == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(b, &end);
  while (*end == ' ') ++end;
  if (errno == ERANGE || *end != '\0') return false;
  out = v;
  return true;
}

std::int64_t RoundToInt64(double d, const char* target) {
  // Rounds half to even, as integer conversion of a floating value always has.
  const double r = std::nearbyint(d);
  // The upper bound is exclusive because 2^63 itself does not fit, while -2^63 does. Writing the
  // test negated also refuses NaN, for which both comparisons are false.
  if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) Fail(std::to_string(d), target);
  return static_cast<std::int64_t>(r);
}

}  // namespace

bool Value::AsBool() const {
  switch (kind_) {
    case ValueKind::Null: return false;
    case ValueKind::Boolean: return std::get<bool>(data_);
    case ValueKind::Integer: return std::get<std::int64_t>(data_) != 0;
    case ValueKind::Text:
    case ValueKind::Bytes: {
      // The words are tried before numbers and without trimming. "0,0" is false and "2" is true,
      // but an empty text throws, unlike NULL.
      const std::string& s = std::get<std::string>(data_);
      std::string lower;
      for (char c : s) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
      if (lower == "true" || lower == "t") return true;
      if (lower == "false" || lower == "f") return false;
      double d;
      if (ParseDouble(s, d)) return d != 0;
      Fail(s, "Boolean");
    }
    default: return std::get<double>(data_) != 0;
  }
}

std::int64_t Value::ConvertToInt64() const {
  switch (kind_) {
    case ValueKind::Null: return 0;
    // True is -1 here and in ConvertToDouble, not 1; compare with 0 rather than with 1.
    case ValueKind::Boolean: return std::get<bool>(data_) ? -1 : 0;
    case ValueKind::Integer: return std::get<std::int64_t>(data_);
    case ValueKind::Text:
    case ValueKind::Bytes: {
      const std::string& s = std::get<std::string>(data_);
      std::int64_t i;
      if (ParseInt64(s, i)) return i;
      double d;
      // Reached by fractions and by integers too large for ParseInt64. "12,5" becomes 12 and
      // "13,5" becomes 14 under the default rounding mode.
      if (ParseDouble(s, d)) return RoundToInt64(d, "Integer");
      Fail(s, "Integer");
    }
    default: return RoundToInt64(std::get<double>(data_), "Integer");
  }
}

std::int32_t Value::ConvertToInt32() const {
  // Goes through 64 bits first, so 3000000000 throws instead of wrapping to a negative number.
  const std::int64_t v = AsInt64();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    Fail(std::to_string(v), "Integer");
  }
  return static_cast<std::int32_t>(v);
}

double Value::ConvertToDouble() const {
  switch (kind_) {
    case ValueKind::Null: return 0;
    case ValueKind::Boolean: return std::get<bool>(data_) ? -1 : 0;
    case ValueKind::Integer: return static_cast<double>(std::get<std::int64_t>(data_));
    case ValueKind::Text:
    case ValueKind::Bytes: {
      const std::string& s = std::get<std::string>(data_);
      double d;
      if (ParseDouble(s, d)) return d;
      // Tried only after the number parser has failed, so a text that reads as a number is never
      // taken for a date.
      if (auto dt = ParseIsoDateTime(s)) return *dt;
      Fail(s, "Gleitkommazahl");
    }
    default: return std::get<double>(data_);
  }
}

// A text must be a date here; a numeric text is not tried as a serial value. Other kinds go
// through AsDouble, so NULL gives 0 and an integer counts as a serial.
TDateTime Value::ConvertToDateTime() const {
  if (kind_ == ValueKind::Text || kind_ == ValueKind::Bytes) {
    const std::string& s = std::get<std::string>(data_);
    if (auto dt = ParseIsoDateTime(s)) return *dt;
    Fail(s, "Datum/Zeit");
  }
  return AsDouble();
}

std::string Value::AsString() const {
  switch (kind_) {
    case ValueKind::Null: return {};
    case ValueKind::Boolean: return std::get<bool>(data_) ? "True" : "False";
    case ValueKind::Integer: return std::to_string(std::get<std::int64_t>(data_));
    case ValueKind::Text:
    case ValueKind::Bytes: return std::get<std::string>(data_);
    case ValueKind::Double: {
      char buf[40];
      // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3. The text may
      // therefore not restore the exact double.
      std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(data_));
      return buf;
    }
    case ValueKind::Date: return FormatIsoDate(std::get<double>(data_));
    case ValueKind::Time: return FormatIsoTime(std::get<double>(data_));
    case ValueKind::DateTime: return FormatIsoDateTime(std::get<double>(data_));
  }
  return {};
}

}  // namespace kalvex
