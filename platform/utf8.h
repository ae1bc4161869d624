// UTF-8 helpers. Text is UTF-8 everywhere; length limits count characters
// (code points), never bytes, so a cut never splits a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvex::utf8 {

// Number of code points. Bytes that do not start a valid sequence count as one each.
std::size_t Length(std::string_view s);

// The first n code points of s.
std::string Left(std::string_view s, std::size_t n);

// Decodes the code points of s (an invalid byte becomes U+FFFD).
std::u32string Decode(std::string_view s);

// Encodes code points as UTF-8.
std::string Encode(std::u32string_view s);
void Append(std::string& out, char32_t cp);

}  // namespace kalvex::utf8
