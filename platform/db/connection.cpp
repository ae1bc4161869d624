/*
 * Holds what both engines share: process-wide numbering, reuse of a result's memory, and the text
 * test behind the temporary-table flag. A statement's text is judged by MakesNoTempTable; where
 * the flag stays unset, debug builds let CheckNoTempTables ask the engine's catalog whether that
 * was right. Both counters are atomic, so concurrent callers draw different numbers.
 */
#include "platform/db/connection.h"

#include <array>
#include <atomic>
#include <cctype>
#include <utility>

#include "platform/db/db_error.h"
#include "platform/db/statement_clock.h"

namespace kalvex::db {

// Counting starts at 1, so 0 is never handed out at first use.
std::uint64_t NewObjectSerial() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

namespace {

// The second argument must already be upper case, as only the first is folded.
bool SameWord(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(word[i])) != upper[i]) return false;
  }
  return true;
}

// Whether the text holds INTO as a word (PostgreSQL's SELECT ... INTO TEMP).
bool HoldsInto(std::string_view sql) {
  for (std::size_t i = 0; i + 4 <= sql.size(); ++i) {
    if (!SameWord(sql.substr(i, 4), "INTO")) continue;
    // An underscore or quote also ends a word, so a column named x_into counts as a match; that
    // costs at most a needless reset.
    const bool before = i == 0 || !std::isalnum(static_cast<unsigned char>(sql[i - 1]));
    const bool after = i + 4 == sql.size() || !std::isalnum(static_cast<unsigned char>(sql[i + 4]));
    if (before && after) return true;
  }
  return false;
}

}  // namespace

bool NamesDistinct(const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (SameColumnName(names[i], names[j])) return false;
    }
  }
  return true;
}

std::uint64_t NewNamesTag(const std::vector<std::string>& names) {
  static std::atomic<std::uint64_t> last{0};
  // The shift frees the lowest bit for kDistinctNames: the first call yields 2, or 3 when the
  // names are distinct, and the second 4 or 5.
  const std::uint64_t tag = (last.fetch_add(1, std::memory_order_relaxed) + 1) << 1;
  return NamesDistinct(names) ? tag | kDistinctNames : tag;
}

void ClearFilledResult(ResultSet& rs) {
  constexpr std::size_t kKeptRows = 64;
  // Tests capacity, not size, because a result now short may still own the memory of an earlier
  // large one.
  if (rs.rows.capacity() > kKeptRows) {
    rs = ResultSet{};
    return;
  }
  rs.namesTag = 0;
  rs.names.clear();
  // A spare row that still owns memory is kept, and the row is then freed with the others.
  if (rs.rows.size() == 1 && rs.spareRow.capacity() == 0) rs.spareRow = std::move(rs.rows.front());
  rs.rows.clear();
  rs.rowsAffected = 0;
  rs.hasRows = false;
}

void Connection::CheckNoTempTables() {
  // Asked through Execute, as one of the connection's own statements: it
  // is not counted as the caller's, and makes no table itself.
  const char* sql = GetEngine() == Engine::SQLite
                        ? "SELECT 1 FROM sqlite_temp_schema WHERE type = 'table' LIMIT 1"
                        : "SELECT 1 FROM pg_class WHERE relnamespace = pg_my_temp_schema() AND relkind IN ('r', 'p') "
                          "LIMIT 1";
  // Execute may advance this thread's statement count, so it is put back below, after a failed
  // query too.
  const std::int64_t counted = statement_clock_detail::threadClock.statements;
  ResultSet found;
  try {
    Execute(sql, {}, found, 0, false);
  } catch (const DbError&) {
    found.rows.clear();  // a connection that does not answer holds nothing for the next caller
  }
  statement_clock_detail::threadClock.statements = counted;
  KALVEX_CHECK_RULE(found.rows.empty(),
                    "Connection: a connection that holds a temporary table knows that it may hold one");
}

bool Connection::MakesNoTempTable(std::string_view sql) {
  // A second statement after a ";" could be anything.
  if (sql.find(';') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start]))) ++start;
  std::size_t end = start;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  const std::string_view word = sql.substr(start, end - start);
  static constexpr std::array<std::string_view, 5> kReadOrWrite = {"SELECT", "INSERT", "UPDATE", "DELETE", "VALUES"};
  for (std::string_view known : kReadOrWrite) {
    // INTO is looked for only after SELECT, since INSERT INTO names an existing target.
    if (SameWord(word, known)) return known != "SELECT" || !HoldsInto(sql);
  }
  // An unknown first word, such as WITH or a leading comment, counts as one that may make a table.
  return false;
}

}  // namespace kalvex::db
