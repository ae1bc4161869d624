#include "platform/http/json_text.h"

#include <charconv>
#include <string_view>

namespace kalvex::http {

namespace {

// Printable ASCII other than the quote and the backslash: a byte that
// dump() writes as it is.
bool Plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

void AppendString(std::string& out, const std::string& text) {
  for (const char c : text) {
    if (!Plain(static_cast<unsigned char>(c))) {
      // Escapes and UTF-8 are the library's to get right.
      out += OrderedJson(text).dump();
      return;
    }
  }
  out += '"';
  out += text;
  out += '"';
}

template <typename Number>
void AppendInteger(std::string& out, Number n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

}  // namespace

void AppendJsonText(std::string& out, const OrderedJson& value) {
  switch (value.type()) {
    case OrderedJson::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, field] : value.get_ref<const OrderedJson::object_t&>()) {
        if (!first) out += ',';
        first = false;
        AppendString(out, key);
        out += ':';
        AppendJsonText(out, field);
      }
      out += '}';
      return;
    }
    case OrderedJson::value_t::array: {
      out += '[';
      bool first = true;
      for (const OrderedJson& element : value) {
        if (!first) out += ',';
        first = false;
        AppendJsonText(out, element);
      }
      out += ']';
      return;
    }
    case OrderedJson::value_t::string:
      return AppendString(out, value.get_ref<const std::string&>());
    case OrderedJson::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case OrderedJson::value_t::number_integer:
      return AppendInteger(out, value.get<std::int64_t>());
    case OrderedJson::value_t::number_unsigned:
      return AppendInteger(out, value.get<std::uint64_t>());
    case OrderedJson::value_t::null:
      out += "null";
      return;
    default:
      // Floating-point numbers (shortest form, "null" for what JSON cannot
      // hold), binary values and the rest.
      out += value.dump();
      return;
  }
}

}  // namespace kalvex::http
