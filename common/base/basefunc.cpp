/*
 * Cuts, trims, pads, maps and converts short texts, and answers questions about GUIDs, program
 * versions and folders. The text functions share one cut that counts characters: trimming ends in
 * it, padding and zero stripping start from the trimmed text, and case mapping cuts before it
 * maps. No call leaves state behind for the next. Failures are told in different ways: number
 * parsing answers 0, the version lookup throws, and the folder check writes to the trace.
 */
#include "common/base/basefunc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

#include "common/base/german_format.h"
#include "platform/trace.h"
#include "platform/utf8.h"

#ifndef KALVEX_FILE_VERSION
#define KALVEX_FILE_VERSION "0.0.0.0"
#endif

namespace kalvex {

// Every executable linked with this module carries this marker; the version
// lookup finds it in the file, wherever the linker placed it.
extern const char kFileVersionMarker[];
[[gnu::used]] const char kFileVersionMarker[] = "KALVEX-FILE-VERSION:" KALVEX_FILE_VERSION ";";

const Guid NullGUID{};

std::string CutShortStr(std::string_view s, std::size_t n) { return utf8::Left(s, n); }

// Trims before it cuts, so leading blanks don't use up the limit: 300 blanks and an "A" give "A".
std::string TrimShortStr(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return CutShortStr(s.substr(b, e - b + 1));
}

std::string PadLeftZero(std::string_view s, std::size_t width) {
  const std::string t = TrimShortStr(s);
  const std::size_t len = utf8::Length(t);
  // Must precede the subtraction below, which is unsigned and would wrap. With width 3, " 7 "
  // gives "007" and "1234" gives "000".
  if (len > width) return std::string(width, '0');
  return std::string(width - len, '0') + t;
}

std::string TrimLeadingZeros(std::string_view s) {
  const std::string t = TrimShortStr(s);
  const auto b = t.find_first_not_of('0');
  return b == std::string::npos ? std::string() : t.substr(b);
}

char32_t UpCaseChar(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
  switch (c) {
    case U'ä': return U'Ä';
    case U'ö': return U'Ö';
    case U'ü': return U'Ü';
    default: return c;
  }
}

char32_t LowCaseChar(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
  switch (c) {
    case U'Ä': return U'ä';
    case U'Ö': return U'ö';
    case U'Ü': return U'ü';
    default: return c;
  }
}

namespace {
// Works on code points because an umlaut takes two bytes in UTF-8. f maps one character to one, so
// the result stays within the limit set by the cut.
template <typename F>
std::string MapChars(std::string_view s, F f) {
  std::u32string cps = utf8::Decode(CutShortStr(s));
  std::transform(cps.begin(), cps.end(), cps.begin(), f);
  return utf8::Encode(cps);
}
}  // namespace

std::string UpCaseShortStr(std::string_view s) { return MapChars(s, UpCaseChar); }
std::string LowCaseShortStr(std::string_view s) { return MapChars(s, LowCaseChar); }

// Leading blanks and one sign are accepted; a trailing blank is not a digit, so "12 " gives 0, as
// does a lone "-".
std::int32_t ShortStrToInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return 0;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
    // The limit is one above the largest int32, so that "-2147483648" gets through; the test after
    // the sign is applied rejects the positive 2147483648. Testing at each digit keeps v from
    // overflowing however long the text is.
    if (v > 2147483648LL) return 0;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return 0;
  return static_cast<std::int32_t>(v);
}

std::string FloatToShortStr(double value, std::uint8_t decimals) {
  return CutShortStr(FormatFixed(value, decimals, GermanFormatSettings));
}

bool CharSet::Contains(char32_t c) const { return std::binary_search(chars_.begin(), chars_.end(), c); }

// Inserts at the sorted position, since Contains searches by halves; a character already there
// changes nothing.
void CharSet::Insert(char32_t c) {
  const auto it = std::lower_bound(chars_.begin(), chars_.end(), c);
  if (it == chars_.end() || *it != c) chars_.insert(it, c);
}

CharSet StrToCharSet(std::string_view s) {
  CharSet set;
  for (char32_t c : utf8::Decode(s)) set.Insert(c);
  return set;
}

std::size_t ShortStrToChars(std::string_view s, char* target, std::size_t n) {
  // Left counts characters while n is a buffer size in bytes, so the loop drops whole characters
  // until the bytes fit. "äöü" with n = 3 shrinks from 6 bytes to 4 to 2, and only "ä" is copied.
  std::string part = utf8::Left(s, n);
  while (part.size() > n) part = utf8::Left(part, utf8::Length(part) - 1);
  std::memcpy(target, part.data(), part.size());
  return part.size();
}

void ClearGUID(Guid& g) { g.fill(0); }

std::string GUIDToString(const Guid& g) {
  // Data1 (4 bytes), Data2 and Data3 (2 each) little-endian, then Data4.
  static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  static const char hex[] = "0123456789ABCDEF";
  std::string text = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    // i is the place in the printed text, order[i] the stored byte: a GUID beginning with the
    // bytes 33 22 11 00 prints "00112233".
    const std::uint8_t b = g[static_cast<std::size_t>(order[i])];
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text + "}";
}

std::string GetFileVersionStr(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("Datei " + fileName + " kann nicht gelesen werden");
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::string kPrefix = "KALVEX-FILE-VERSION:";
  // A hit may be the bare prefix, such as the literal above in a program that contains this
  // function. The search therefore goes on until a hit is followed by digits and exactly three
  // dots up to a semicolon.
  for (std::size_t pos = content.find(kPrefix); pos != std::string::npos; pos = content.find(kPrefix, pos + 1)) {
    const std::size_t start = pos + kPrefix.size();
    const std::size_t end = content.find(';', start);
    if (end == std::string::npos || end - start > 23) continue;
    const std::string version = content.substr(start, end - start);
    if (version.find_first_not_of("0123456789.") == std::string::npos &&
        std::count(version.begin(), version.end(), '.') == 3) {
      return version;
    }
  }
  throw std::runtime_error("Datei " + fileName + " enthält keine Versionsinformation");
}

std::string GetSpecialFolder(int csidl) {
  switch (csidl) {
    case CSIDL_COMMON_APPDATA: return "/var/lib";
    case CSIDL_PROGRAM_FILES: return "/opt";
    default: return {};
  }
}

bool DirectoryAccessible(const std::string& path, bool followLink) {
  struct stat st {};
  const int rc = followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  // lstat describes the link itself, which is no directory, so without followLink a link answers
  // false. An existing path that is no folder does so without a trace line.
  if (rc == 0) return S_ISDIR(st.st_mode);
  // Saved before the first Trace call, which may overwrite errno.
  const int err = path.empty() ? ENOENT : errno;
  Trace("Fehler bei Verzeichnis " + path + " : ");
  switch (err) {
    case ENOENT: Trace("Pfad nicht gefunden"); return false;
    case ENOTDIR: Trace("Ungültiger Pfad"); return false;
    case ENAMETOOLONG: Trace("Ungültiger Dateiname"); return false;
    case ELOOP: Trace("Ungültiger Pfad"); return false;
    case EIO: Trace("nicht bereit"); return false;
    default: Trace("unbekannter Fehler : " + std::to_string(err)); return true;
  }
}

}  // namespace kalvex
