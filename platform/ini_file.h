// A small reader for INI files with the semantics the settings files were
// written for: sections and keys match without regard to case, the first
// occurrence of a key wins, lines starting with ';' are comments, values are
// trimmed and may be quoted. Integers accept decimal and hexadecimal ("$1F",
// "0x1F"); anything else gives the caller's default.
//
// A missing file reads as an empty one. A file that exists but cannot be read
// (no permission, a directory) raises IniFileError.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalvex {

class IniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  IniFile() = default;
  // Reads the file at once; throws IniFileError when it exists but cannot be read.
  explicit IniFile(const std::string& path);

  static IniFile FromText(std::string_view text);

  bool HasKey(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  // Booleans are integers in the file: 0 is false, any other integer true.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  const std::string& Path() const { return path_; }

 private:
  void Parse(std::string_view text);
  const std::string* Find(std::string_view section, std::string_view key) const;

  std::string path_;
  // Key: lower-cased "section\x1Fkey"; folding is ASCII, as the keys are.
  std::map<std::string, std::string> values_;
};

// Parses an integer the way the settings files expect: optional blanks,
// optional sign, decimal digits or hexadecimal with "$" or "0x"; the value
// must fit 32 bits. Returns false when the text is not such a number.
bool ParseIniInteger(std::string_view text, std::int32_t& out);

}  // namespace kalvex
