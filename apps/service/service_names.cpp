/*
 * Decides whether a service name and a display name may be used; the first is checked byte by byte
 * against a fixed set, the second by its decoded code points.
 */
#include "apps/service/service_names.h"

#include "platform/utf8.h"

namespace kalvex {

namespace {

constexpr std::size_t kMaxServiceNameLength = 247;

bool IsUnitNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '_' || c == '.' || c == '-';
}

// U+0085, for example, is the two bytes C2 85 in UTF-8, so only the decoded value shows it as a
// control character.
bool IsControlCharacter(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

bool IsValidServiceName(const std::string& name) {
  if (name.empty() || name.size() > kMaxServiceNameLength) return false;
  if (name.front() == '.' || name.front() == '-') return false;
  for (char c : name)
    if (!IsUnitNameCharacter(c)) return false;
  return true;
}

bool IsValidDisplayName(const std::string& name) {
  if (name.empty() || name.back() == '\\') return false;
  const std::u32string decoded = utf8::Decode(name);
  // Decoding replaces every invalid byte, so only valid UTF-8 encodes back to itself.
  if (utf8::Encode(decoded) != name) return false;
  for (char32_t cp : decoded)
    if (IsControlCharacter(cp)) return false;
  return true;
}

}  // namespace kalvex
