// Small text and file-system helpers that every other module calls.
//
// Texts are UTF-8. A "short text" holds at most 255 characters; functions
// returning one cut a longer result to 255 characters (not bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/value.h"

namespace kalvex {

inline constexpr std::size_t kShortStrMax = 255;

// The first n characters of a text (n defaults to the short-text maximum).
std::string CutShortStr(std::string_view s, std::size_t n = kShortStrMax);

// Removes leading and trailing blanks (only the blank, not tabs).
std::string TrimShortStr(std::string_view s);
// Trimmed text padded with leading "0" to width; a longer one becomes width zeros.
std::string PadLeftZero(std::string_view s, std::size_t width);
// Trimmed text without its leading zeros; "0" gives the empty text.
std::string TrimLeadingZeros(std::string_view s);

// German case mapping on code points: a-z and ä ö ü map to A-Z and Ä Ö Ü and
// back; every other character, ß included, is unchanged.
char32_t UpCaseChar(char32_t c);
char32_t LowCaseChar(char32_t c);
std::string UpCaseShortStr(std::string_view s);
std::string LowCaseShortStr(std::string_view s);

// The decimal integer of the text; 0 when it is not a valid 32-bit integer.
std::int32_t ShortStrToInt(std::string_view s);

// Fixed-point text with a decimal comma: FloatToShortStr(2.5, 2) == "2,50".
std::string FloatToShortStr(double value, std::uint8_t decimals);

// The set of characters (code points) occurring in a text.
class CharSet {
 public:
  CharSet() = default;
  bool Contains(char32_t c) const;
  bool Empty() const { return chars_.empty(); }
  void Insert(char32_t c);

 private:
  std::u32string chars_;  // sorted, unique
};
CharSet StrToCharSet(std::string_view s);

// Copies the first min(n, length) bytes of the text into the buffer, never
// splitting a character; writes no terminator. Answers the bytes written.
std::size_t ShortStrToChars(std::string_view s, char* target, std::size_t n);

// A 16-byte GUID; the null GUID stands for a missing device GUID.
using Guid = std::array<std::uint8_t, 16>;
void ClearGUID(Guid& g);
extern const Guid NullGUID;
// The registry form, 38 characters in upper case:
// "{00112233-4455-6677-8899-AABBCCDDEEFF}". The stored bytes are the
// in-memory GUID: the first three groups little-endian, the last two as they lie.
std::string GUIDToString(const Guid& g);

// The four-part file version embedded in one of our executables ("4.5.0.1").
// Throws std::runtime_error when the file carries no version.
std::string GetFileVersionStr(const std::string& fileName);

// Folders of the system by their classic ids.
inline constexpr int CSIDL_COMMON_APPDATA = 35;
inline constexpr int CSIDL_PROGRAM_FILES = 38;
// "/var/lib" for the common application data, "/opt" for the program files;
// empty for any other id.
std::string GetSpecialFolder(int csidl);

// Whether the path is a usable folder. With followLink a symbolic link counts
// as the folder it points to; without, a link is never a folder. When the
// path cannot be examined the reason goes to the trace output:
// "Fehler bei Verzeichnis <path> : " and a line naming the cause; a missing
// or malformed path answers false, any other cause (such as no permission) true.
bool DirectoryAccessible(const std::string& path, bool followLink);

}  // namespace kalvex
