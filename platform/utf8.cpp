/*
 * Walks UTF-8 byte strings one sequence at a time and converts between bytes and code points.
 * Counting, cutting and decoding all step with SequenceLength and move one byte on where it
 * answers 0, so they agree on where characters begin and always advance. Encoding goes the other
 * way, one code point after another through Append.
 */
#include "platform/utf8.h"

namespace kalvex::utf8 {

namespace {

// Length of the valid sequence at s[i], or 0 when the byte there does not
// start one.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len;
  if (b < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and bytes from 0xF5 up would pass
  // U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) len = 2;
  else if (b >= 0xE0 && b <= 0xEF) len = 3;
  else if (b >= 0xF0 && b <= 0xF4) len = 4;
  else return 0;
  // A sequence cut off by the end of the text counts as invalid; this check also keeps the loop
  // below inside s.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return len;
}

}  // namespace

std::size_t Length(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    const std::size_t len = SequenceLength(s, i);
    i += len ? len : 1;
  }
  return count;
}

std::string Left(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < s.size() && count < n; ++count) {
    const std::size_t len = SequenceLength(s, i);
    i += len ? len : 1;
  }
  return std::string(s.substr(0, i));
}

std::u32string Decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = SequenceLength(s, i);
    const auto b = static_cast<unsigned char>(s[i]);
    if (len == 0) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t cp;
    switch (len) {
      case 1: cp = b; break;
      case 2: cp = b & 0x1F; break;
      case 3: cp = b & 0x0F; break;
      default: cp = b & 0x07; break;
    }
    // Each continuation byte adds six bits: for E2 82 AC, cp goes from 0x2 to 0x82 and then to
    // 0x20AC.
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// The lead byte's high bits tell the sequence length. U+00E4 takes the two-byte branch: 0xC0 | 3
// gives C3, 0x80 | 0x24 gives A4.
void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) Append(out, cp);
  return out;
}

}  // namespace kalvex::utf8
