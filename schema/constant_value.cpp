/*
 * Turns the text of a field's default into a typed constant, or throws SchemaError naming the
 * text, the field and the reason. ParseConstant chooses by field type and fills the one matching
 * member of the result; Date, Time and DateTime share serial. The readers accept a text only as a
 * whole, so trailing characters are refused rather than dropped.
 */
#include "schema/constant_value.h"

#include <charconv>
#include <cstdio>

#include "platform/utf8.h"

namespace kalvex::schema {

namespace {

[[noreturn]] void Refuse(const FieldDef& field, const std::string& text, const char* why) {
  throw SchemaError("default \"" + text + "\" of field " + field.name + ": " + why);
}

// from_chars skips no spaces and takes no plus sign, so " 5" and "+5" fail, as does a number
// beyond 64 bits.
bool ReadInt(const std::string& s, std::int64_t& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

bool ReadDate(const std::string& s, TDateTime& out) {
  int d = 0, m = 0, y = 0;
  char tail = 0;
  // The extra %c catches leftovers: "1.2.2024xx" has the right length but fills four fields
  // instead of three. The length test refuses short forms such as "1.2.2024".
  if (s.size() != 10 || std::sscanf(s.c_str(), "%2d.%2d.%4d%c", &d, &m, &y, &tail) != 3) return false;
  auto v = TryEncodeDate(y, m, d);
  if (!v) return false;
  out = *v;
  return true;
}

bool ReadTime(const std::string& s, TDateTime& out) {
  int h = 0, n = 0, sec = 0;
  char tail = 0;
  if (s.size() != 8 || std::sscanf(s.c_str(), "%2d:%2d:%2d%c", &h, &n, &sec, &tail) != 3) return false;
  auto v = TryEncodeTime(h, n, sec, 0);
  if (!v) return false;
  out = *v;
  return true;
}

}  // namespace

// The default of 0 serves the unsigned types; IntegerMax must cover the same types.
std::int64_t IntegerMin(FieldType type) {
  switch (type) {
    case FieldType::Int8: return -128;
    case FieldType::Int32: return INT32_MIN;
    case FieldType::Int64: return INT64_MIN;
    default: return 0;
  }
}

std::int64_t IntegerMax(FieldType type) {
  switch (type) {
    case FieldType::Byte: return 255;
    case FieldType::Int8: return 127;
    case FieldType::Word16: return 65535;
    case FieldType::Int32: return INT32_MAX;
    case FieldType::Int64: return INT64_MAX;
    default: return UINT32_MAX;  // Word32, AutoInc, RecRev
  }
}

ConstantValue ParseConstant(const FieldDef& field, const std::string& text) {
  ConstantValue v;
  switch (field.type) {
    case FieldType::Boolean:
      // Only True sets the flag; False leaves the result as constructed, and any other word, "1"
      // included, is refused.
      if (EqualsIgnoreCase(text, "True")) v.boolean = true;
      else if (!EqualsIgnoreCase(text, "False")) Refuse(field, text, "not a Boolean");
      return v;
    case FieldType::Byte: case FieldType::Int8: case FieldType::Word16: case FieldType::Word32:
    case FieldType::Int32: case FieldType::Int64:
      if (!ReadInt(text, v.integer)) Refuse(field, text, "not an integer");
      // Parsing is done in 64 bits, so a Byte default of "300" or "-1" reads well and is refused
      // only here. For Int64 the reader has already caught overflow.
      if (v.integer < IntegerMin(field.type) || v.integer > IntegerMax(field.type))
        Refuse(field, text, "out of the type's range");
      return v;
    case FieldType::Double: {
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v.number);
      if (text.empty() || ec != std::errc() || p != text.data() + text.size()) Refuse(field, text, "not a number");
      return v;
    }
    case FieldType::ShortString: case FieldType::NullString:
      // Counts code points, not bytes: three umlauts fit a field of 3 units although they take six
      // bytes.
      if (utf8::Length(text) > static_cast<std::size_t>(field.units)) Refuse(field, text, "longer than the field");
      v.text = text;
      return v;
    case FieldType::Date:
      if (!ReadDate(text, v.serial)) Refuse(field, text, "not a date dd.mm.yyyy");
      return v;
    case FieldType::Time:
      if (!ReadTime(text, v.serial)) Refuse(field, text, "not a time hh:nn:ss");
      return v;
    case FieldType::DateTime: {
      TDateTime d = 0, t = 0;
      // 19 is ten characters of date, one space and eight of time. The length is tested first, so
      // text[10] and both substrings exist.
      if (text.size() != 19 || text[10] != ' ' || !ReadDate(text.substr(0, 10), d) || !ReadTime(text.substr(11), t))
        Refuse(field, text, "not a date-time dd.mm.yyyy hh:nn:ss");
      v.serial = ComposeDateTime(d, t);
      return v;
    }
    default:
      // Refuse does not return, so this branch needs no result.
      Refuse(field, text, "the type takes no constant");
  }
}

}  // namespace kalvex::schema
