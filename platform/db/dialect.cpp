/*
 * Produces the SQL fragments that differ between the engines and holds the helpers that make both
 * behave alike. The Dialect methods only build text from the expressions and names they are given,
 * unescaped, and run nothing; the caller puts the result into a statement. The one state shared
 * across the process is the flag for PostgreSQL's German collation, which connects report into and
 * GermanSortKey reads each time it builds a key.
 */
#include "platform/db/dialect.h"

#include <atomic>

#include "platform/utf8.h"

namespace kalvex::db {

namespace {

// A-Z and the umlauts; ß and everything else stay (the German short-text rule).
char32_t LowerGerman(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
  // The small umlauts lie 0x20 above the capitals, as in ASCII: U+00C4 becomes U+00E4.
  if (c == U'\u00C4' || c == U'\u00D6' || c == U'\u00DC') return c + 0x20;
  return c;
}

}  // namespace

std::string FoldGerman(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {  // fast path for ASCII
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
      ++i;
      continue;
    }
    // The lead byte tells the length of the character: 0xC3 announces two bytes, 0xE2 three. A
    // stray continuation byte counts as one, so the loop moves on in any case.
    std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // A character cut off at the end of the text must not reach past it.
    if (i + len > text.size()) len = text.size() - i;
    const std::u32string cps = utf8::Decode(text.substr(i, len));
    if (cps.size() == 1 && cps[0] != U'\uFFFD') {
      utf8::Append(out, LowerGerman(cps[0]));
    } else {
      out.append(text.substr(i, len));  // keep bytes that are no valid character
    }
    i += len;
  }
  return out;
}

std::string Dialect::Now() const {
  return engine_ == Engine::SQLite ? "kx_now()" : "LOCALTIMESTAMP(3)";
}

std::string Dialect::Today() const {
  return engine_ == Engine::SQLite ? "kx_today()" : "CURRENT_DATE";
}

std::string Dialect::CombineDateTime(std::string_view dateExpr, std::string_view timeExpr) const {
  std::string out = "(";
  out.append(dateExpr).append(" + ").append(timeExpr).append(")");
  return out;
}

std::string Dialect::FirstRowOnly() const { return " LIMIT 1"; }

std::string Dialect::Fold(std::string_view expr) const {
  std::string out = "kx_fold(";
  out.append(expr).append(")");
  return out;
}

std::string Dialect::SortKey(std::string_view expr, bool descending) const {
  std::string out(expr);
  out.append(descending ? " DESC NULLS LAST" : " NULLS FIRST");
  return out;
}

namespace {
std::atomic<bool> pgGermanCollation{true};
}  // namespace

bool PgGermanCollationAvailable() { return pgGermanCollation.load(std::memory_order_relaxed); }
// Works one way: once a server lacks the collation, a later one that has it does not set the flag
// back, so keys stay usable on every server connected to. Relaxed order is enough, as the flag
// guards no other data.
void NotePgGermanCollation(bool available) {
  if (!available) pgGermanCollation.store(false, std::memory_order_relaxed);
}

std::string Dialect::GermanSortKey(std::string_view expr, bool descending) const {
  std::string out(expr);
  if (engine_ == Engine::SQLite) {
    out.append(" COLLATE ").append(kSqliteGermanCollation);
  } else if (PgGermanCollationAvailable()) {
    out.append(" COLLATE \"").append(kPgGermanCollation).append("\"");
  }
  out.append(descending ? " DESC NULLS LAST" : " NULLS FIRST");
  return out;
}

std::string Dialect::InsertIgnoringDuplicates(std::string_view table, std::string_view columns,
                                              std::string_view select) const {
  // The engines put the clause in different places: SQLite after INSERT, PostgreSQL at the very
  // end, behind the select.
  std::string out = engine_ == Engine::SQLite ? "INSERT OR IGNORE INTO " : "INSERT INTO ";
  out.append(table).append(" (").append(columns).append(") ").append(select);
  if (engine_ == Engine::PostgreSQL) out.append(" ON CONFLICT DO NOTHING");
  return out;
}

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ColumnBytes(const Value& value, Engine engine) {
  if (value.IsNull()) return {};
  const std::string* own = value.TextIf() != nullptr ? value.TextIf() : value.BytesIf();
  std::string text = own != nullptr ? *own : value.AsString();
  // Only PostgreSQL's hex form is decoded: "\x4142" becomes the two bytes "AB". On SQLite the same
  // characters are the content itself and must stay.
  if (engine != Engine::PostgreSQL || text.size() < 2 || text[0] != '\\' || text[1] != 'x')
    return text;
  std::string bytes;
  bytes.reserve((text.size() - 2) / 2);
  for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
    const int hi = HexDigitValue(text[i]);
    const int lo = HexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return text;  // not the hex form: the text as it is
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

std::string Dialect::ResetIdentity(std::string_view table, std::string_view column) const {
  if (engine_ == Engine::SQLite) return {};
  const std::string t(table);
  const std::string c(column);
  std::string lowerColumn;
  // pg_get_serial_sequence takes the column name literally, without the folding that unquoted
  // names get elsewhere in SQL, so "RecNo" has to be passed as "recno".
  for (char ch : c) lowerColumn.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
  // With false as its third argument, setval makes the given number the next one handed out: a
  // largest key of 41 leads to 42, and an empty table, where MAX is NULL, starts at 1.
  return "SELECT setval(pg_get_serial_sequence('" + t + "', '" + lowerColumn + "'), COALESCE(MAX(" + c +
         "), 0) + 1, false) FROM " + t;
}

}  // namespace kalvex::db
