/*
 * Rewrites and splits SQL text with a small scanner instead of a full parser. Both SplitScript and
 * TranslateStatement walk the text from left to right and first ask SkipOpaque whether a literal,
 * quoted name, comment or dollar-quoted body starts at the current position. Such a run is passed
 * over whole, so a semicolon, colon or hash inside it has no effect. What remains is read by
 * character and word, with the identifier tests deciding where names begin and end.
 */
#include "platform/db/sql_text.h"

#include <cctype>

namespace kalvex::db {

namespace {

// Bytes from 0x80 up count as letters, so names with UTF-8 characters stay in one piece. The cast
// is needed because isalpha is undefined for negative char values.
bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
}

// Length of the quoted, commented or dollar-quoted run starting at pos, or 0
// when pos starts none. A run without its end reaches the end of the text.
std::size_t SkipOpaque(std::string_view s, std::size_t pos) {
  const char c = s[pos];
  const std::size_t n = s.size();
  if (c == '\'' || c == '"') {
    std::size_t i = pos + 1;
    while (i < n) {
      if (s[i] == c) {
        // A doubled quote stands for one quote inside the run and does not end it. In 'it''s' the
        // pair at 3 and 4 is stepped over, the quote at 6 closes, and the length is 7.
        if (i + 1 < n && s[i + 1] == c) {
          i += 2;
          continue;
        }
        return i + 1 - pos;
      }
      ++i;
    }
    return n - pos;
  }
  if (c == '-' && pos + 1 < n && s[pos + 1] == '-') {
    const std::size_t e = s.find('\n', pos);
    return (e == std::string_view::npos ? n : e) - pos;
  }
  if (c == '/' && pos + 1 < n && s[pos + 1] == '*') {
    const std::size_t e = s.find("*/", pos + 2);
    return (e == std::string_view::npos ? n : e + 2) - pos;
  }
  // A dollar sign right after an identifier character belongs to that name, as in a$b, and opens
  // no body.
  if (c == '$' && (pos == 0 || !IsIdentChar(s[pos - 1]))) {
    std::size_t i = pos + 1;
    if (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) return 0;  // $1 parameter
    while (i < n && IsIdentChar(s[i]) && s[i] != '$') ++i;
    if (i >= n || s[i] != '$') return 0;
    // The tag includes both dollar signs, so only the same tag ends the body. For $f$ x $f$ the
    // tag is 3 long, the search from 3 finds it at 6, and the length is 9. A bare $$ works the
    // same way.
    const std::string_view tag = s.substr(pos, i + 1 - pos);
    const std::size_t e = s.find(tag, i + 1);
    return (e == std::string_view::npos ? n : e + tag.size()) - pos;
  }
  return 0;
}

bool OnlyBlankOrComments(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    // Limited to the comment starters, because SkipOpaque would also skip literals and quoted
    // names, which are content. A lone minus or slash gives 0 and counts as content too.
    if ((s[i] == '-' || s[i] == '/') && SkipOpaque(s, i) > 0) {
      i += SkipOpaque(s, i);
      continue;
    }
    return false;
  }
  return true;
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 characters stay intact.
std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> SplitScript(std::string_view script) {
  std::vector<std::string> out;
  std::size_t start = 0;
  std::size_t i = 0;
  bool firstWordSeen = false;
  bool isCreate = false;
  int depth = 0;  // open BEGIN/CASE blocks inside a CREATE statement
  auto finish = [&](std::size_t end) {
    const std::string_view stmt = script.substr(start, end - start);
    if (!OnlyBlankOrComments(stmt)) out.push_back(Trim(stmt));
    // Steps over the separator; the word and block state starts afresh for the next statement.
    start = end + 1;
    firstWordSeen = false;
    isCreate = false;
    depth = 0;
  };
  while (i < script.size()) {
    const char c = script[i];
    if (const std::size_t skip = SkipOpaque(script, i)) {
      i += skip;
      continue;
    }
    if (IsIdentStart(c) && (i == 0 || !IsIdentChar(script[i - 1]))) {
      std::size_t e = i;
      while (e < script.size() && IsIdentChar(script[e])) ++e;
      const std::string word = AsciiLower(script.substr(i, e - i));
      if (!firstWordSeen) {
        firstWordSeen = true;
        isCreate = word == "create";
      } else if (isCreate) {
        // In CREATE TRIGGER ... BEGIN SELECT CASE ... END; END; the depth goes 1, 2, 1, 0, so only
        // the last semicolon splits. Outside CREATE nothing is counted, and a plain BEGIN; remains
        // a statement of its own.
        if (word == "begin" || word == "case") ++depth;
        else if (word == "end" && depth > 0) --depth;
      }
      i = e;
      continue;
    }
    if (c == ';' && depth == 0) {
      finish(i);
    }
    ++i;
  }
  // Takes a last statement without a semicolon. After a final semicolon start equals the size and
  // nothing is left.
  if (start < script.size()) finish(script.size());
  return out;
}

std::string MemTableSqlName(std::string_view name) {
  // The double hash is tested first, since such a name also passes the single-hash test.
  if (name.size() > 2 && name[0] == '#' && name[1] == '#') return "kxm_" + AsciiLower(name.substr(2));
  if (name.size() > 1 && name[0] == '#') return "kxt_" + AsciiLower(name.substr(1));
  return std::string(name);
}

// For PostgreSQL, "a = :Id AND b = :id::int AND c = :x" becomes "a = $1 AND b = $1::int AND c =
// $2", with the names id and x.
PreparedText TranslateStatement(std::string_view s, Engine engine) {
  PreparedText out;
  out.sql.reserve(s.size() + 8);
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (const std::size_t skip = SkipOpaque(s, i)) {
      out.sql.append(s.substr(i, skip));
      i += skip;
      continue;
    }
    // Both colons are consumed together; otherwise the second one in ::int would start a parameter
    // named int.
    if (c == ':' && i + 1 < n && s[i + 1] == ':') {
      out.sql.append("::");
      i += 2;
      continue;
    }
    if (c == ':' && i + 1 < n && IsIdentStart(s[i + 1]) && (i == 0 || !IsIdentChar(s[i - 1]))) {
      // IsIdentChar accepts a dollar sign, but a parameter name ends before one.
      std::size_t e = i + 1;
      while (e < n && IsIdentChar(s[e]) && s[e] != '$') ++e;
      const std::string name = AsciiLower(s.substr(i + 1, e - i - 1));
      std::size_t index = 0;
      while (index < out.paramNames.size() && out.paramNames[index] != name) ++index;
      if (index == out.paramNames.size()) out.paramNames.push_back(name);
      out.sql.push_back(engine == Engine::PostgreSQL ? '$' : '?');
      out.sql.append(std::to_string(index + 1));
      i = e;
      continue;
    }
    if (c == '#' && (i == 0 || !IsIdentChar(s[i - 1]))) {
      std::size_t b = i + 1;
      if (b < n && s[b] == '#') ++b;
      // A hash without a name behind it, as in a # 3, is copied unchanged below.
      if (b < n && IsIdentStart(s[b])) {
        std::size_t e = b;
        while (e < n && IsIdentChar(s[e])) ++e;
        out.sql.append(MemTableSqlName(s.substr(i, e - i)));
        i = e;
        continue;
      }
    }
    out.sql.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace kalvex::db
