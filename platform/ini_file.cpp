/*
 * Turns INI text into one flat map from folded section and key to value. The path constructor and
 * FromText both feed Parse, which fills the map; lookups go through Find, which builds its key
 * with the same MakeKey, so both sides trim and fold alike. Values stay text: ReadInteger parses
 * them anew at each call, and ReadBool builds on it.
 */
#include "platform/ini_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>

namespace kalvex {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// The separator keeps the two parts distinct: without it, section "ab" with key "c" would collide
// with section "a" and key "bc".
std::string MakeKey(std::string_view section, std::string_view key) {
  std::string k = Lower(Trim(section));
  k.push_back('\x1F');
  k += Lower(Trim(key));
  return k;
}

}  // namespace

// Writes out only on success. The sign comes before the prefix, so "-$10" gives -16 while "$-10"
// fails.
bool ParseIniInteger(std::string_view text, std::int32_t& out) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix without digits, such as "-" or "0x", ends here.
  if (i >= text.size()) return false;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * base + digit;
    // Hexadecimal may spell the full 32-bit pattern (such as $FFFFFFFF = -1).
    const std::int64_t limit = base == 16 ? 0xFFFFFFFFLL : 0x80000000LL;
    // Checking after each digit keeps value far from 64-bit overflow. The decimal limit is one
    // above the largest int32 so that "-2147483648" reaches the negation; without the sign, the
    // final range check refuses it.
    if (value > limit) return false;
  }
  if (base == 16 && value > std::numeric_limits<std::int32_t>::max()) {
    value -= 0x100000000LL;
  }
  // Negation follows the 32-bit wrap: "-$FFFFFFFF" gives 1, while "-$80000000" becomes 2147483648
  // and is refused.
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  out = static_cast<std::int32_t>(value);
  return true;
}

IniFile::IniFile(const std::string& path) : path_(path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;  // a missing file is an empty one
    throw IniFileError("INI-Datei " + path + " kann nicht gelesen werden: " + std::strerror(errno));
  }
  // Opening a directory as a stream can succeed on Linux, so it is refused by its mode.
  if (S_ISDIR(st.st_mode)) {
    throw IniFileError("INI-Datei " + path + " kann nicht gelesen werden: ist ein Verzeichnis");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw IniFileError("INI-Datei " + path + " kann nicht gelesen werden: " + std::strerror(errno));
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    throw IniFileError("INI-Datei " + path + " kann nicht gelesen werden");
  }
  Parse(buffer.str());
}

IniFile IniFile::FromText(std::string_view text) {
  IniFile ini;
  ini.Parse(text);
  return ini;
}

void IniFile::Parse(std::string_view text) {
  // Left in place, the UTF-8 byte order mark would hide a '[' or ';' at the start of the first
  // line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Keys before the first header are stored under the empty section name.
  std::string section;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = Trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      // Without a closing bracket the rest of the line is the name; text after a bracket is
      // ignored.
      section = std::string(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view value = Trim(line.substr(eq + 1));
    // The size test keeps a lone quote, which is both front and back, as a value. Blanks inside
    // the quotes survive, since trimming came earlier.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    values_.try_emplace(MakeKey(section, line.substr(0, eq)), value);  // the first one wins
  }
}

const std::string* IniFile::Find(std::string_view section, std::string_view key) const {
  const auto it = values_.find(MakeKey(section, key));
  return it == values_.end() ? nullptr : &it->second;
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const { return Find(section, key) != nullptr; }

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const std::string* v = Find(section, key);
  return v ? *v : std::string(def);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const {
  const std::string* v = Find(section, key);
  std::int32_t out;
  if (v && ParseIniInteger(*v, out)) return out;
  return def;
}

// Text such as "true" is no integer and therefore gives def.
bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

}  // namespace kalvex
