/*
 * Splits a Host value at its closing bracket or first colon and checks each piece character by
 * character, on views, without copying. ValidHostField picks the literal or the name check by the
 * first character; both ways then meet at the port. No state is kept between calls.
 */
#include "platform/http/host_field.h"

namespace kalvex::http {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsNameChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':                                                   // unreserved
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':  // sub-delims
    case ';': case '=':
      return true;
    default:
      return false;
  }
}

// A name, percent escapes allowed.
bool ValidName(std::string_view name) {
  // An empty name passes, so an empty field and ":80" are both accepted.
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%') {
      // Both digits must lie inside the name: "%4" has size 2 and fails at i = 0, "%41" has size 3
      // and goes on.
      if (i + 2 >= name.size()) return false;
      if (!IsHex(name[i + 1]) || !IsHex(name[i + 2])) return false;
      i += 2;
    } else if (!IsNameChar(name[i])) {
      return false;
    }
  }
  return true;
}

// Inside the brackets: an IPv6 address, or a future literal "v<hex>.<...>".
bool ValidLiteral(std::string_view literal) {
  if (literal.empty()) return false;
  if (literal[0] == 'v' || literal[0] == 'V') {
    const std::size_t dot = literal.find('.');
    // A dot at 1 means no hex digits after the "v"; a dot at the end means nothing follows it.
    if (dot == std::string_view::npos || dot == 1 || dot + 1 == literal.size()) return false;
    for (std::size_t i = 1; i < dot; ++i)
      if (!IsHex(literal[i])) return false;
    for (std::size_t i = dot + 1; i < literal.size(); ++i)
      if (!IsNameChar(literal[i]) && literal[i] != ':') return false;
    return true;
  }
  for (const char c : literal)
    if (!IsHex(c) && c != ':' && c != '.') return false;
  return literal.find(':') != std::string_view::npos;
}

}  // namespace

bool ValidHostField(std::string_view value) {
  std::string_view host = value;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos || !ValidLiteral(host.substr(1, close - 1))) return false;
    host.remove_prefix(close + 1);
    if (host.empty()) return true;
    if (host.front() != ':') return false;
  } else {
    const std::size_t colon = host.find(':');
    // With no colon, substr up to npos takes the whole value.
    if (!ValidName(host.substr(0, colon))) return false;
    if (colon == std::string_view::npos) return true;
    // The colon stays in front, as after a bracket, so the digit loop starts at 1; "a:1:2" fails
    // there on its second colon.
    host.remove_prefix(colon);
  }
  // ":" and the port's digits, which may be none.
  for (std::size_t i = 1; i < host.size(); ++i)
    if (host[i] < '0' || host[i] > '9') return false;
  return true;
}

}  // namespace kalvex::http
