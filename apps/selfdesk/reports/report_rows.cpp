/*
 * Turns a query's result into rows in memory and answers look-ups by column name from them.
 * ReadRows and TakeRows both build the lower-cased name index, without which Column finds nothing.
 * The typed getters go through Get and Column. Column writes its cache even on a const Rows,
 * without a lock, so one Rows must not be read by two threads at once.
 */
#include "apps/selfdesk/reports/report_rows.h"

#include <algorithm>
#include <cctype>

#include "apps/selfdesk/reports/temp_pze_tables.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/debug_check.h"

namespace kalvex::selfdesk {

namespace {

// In bytes; a longer name counts as no column, even if the query has one.
constexpr std::size_t kMaxName = 64;

}  // namespace

namespace {

// The entry of resolved asked as name, searched from the start.
std::size_t ResolvedEntry(const std::vector<std::pair<std::string, std::size_t>>& resolved, std::string_view name) {
  // A plain walk comparing bytes, so spellings that differ in case get entries of their own; the
  // size of resolved means not found.
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    if (resolved[i].first == name) return i;
  }
  return resolved.size();
}

}  // namespace

// Tries the guess, then the names already asked for, then the index. With A, B, C asked on every
// row, the first row adds three entries and leaves nextResolved at 3; on the second row A is
// searched and sets it to 1, after which B and C are hits at the guess.
std::size_t Rows::Column(std::string_view name) const {
  if (nextResolved < resolved.size() && resolved[nextResolved].first == name) {
    KALVEX_CHECK_RULE(ResolvedEntry(resolved, name) == nextResolved, "Rows: the guessed name is the one a search finds");
    return resolved[nextResolved++].second;
  }
  if (const std::size_t i = ResolvedEntry(resolved, name); i < resolved.size()) {
    nextResolved = i + 1;
    return resolved[i].second;
  }
  std::size_t column = std::string_view::npos;
  if (name.size() <= kMaxName) {
    char lower[kMaxName];
    for (std::size_t i = 0; i < name.size(); ++i) {
      // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
      // undefined.
      lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    const auto it = index.find(std::string_view(lower, name.size()));
    if (it != index.end()) column = it->second;
  }
  // A name without a column is kept too, as npos, so that later rows do not fold and hash it
  // again.
  resolved.emplace_back(std::string(name), column);
  nextResolved = resolved.size();
  return column;
}

// A missing column reads like a NULL field, but row is not checked and must be below Count().
const Value& Rows::Get(std::size_t row, std::string_view name) const {
  static const Value null;
  const std::size_t column = Column(name);
  return column == std::string_view::npos ? null : values[row][column];
}

double Rows::D(std::size_t row, std::string_view name) const {
  const Value& v = Get(row, name);
  return v.IsNull() ? 0 : v.AsDouble();
}

std::int64_t Rows::I(std::size_t row, std::string_view name) const { return VarAsInt64Def(Get(row, name), 0); }
bool Rows::B(std::size_t row, std::string_view name) const { return VarAsBool(Get(row, name)); }
std::string Rows::S(std::size_t row, std::string_view name) const { return Get(row, name).AsString(); }

namespace {

void IndexNames(Rows& rows) {
  for (std::size_t i = 0; i < rows.names.size(); ++i) {
    std::string lower;
    for (char c : rows.names[i]) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    rows.index.emplace(lower, i);  // the first of equal names wins
  }
}

}  // namespace

Rows ReadRows(db::Query& q) {
  Rows rows;
  for (int i = 0; i < q.FieldCount(); ++i) rows.names.push_back(q.FieldName(i));
  IndexNames(rows);
  for (q.First(); !q.Eof(); q.Next()) {
    std::vector<Value>& row = rows.values.emplace_back();
    row.reserve(rows.names.size());
    for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.Field(i));
  }
  // Leaves the query on its first row again for a caller that walks it afterwards.
  q.First();
  return rows;
}

namespace {

// Compares whole items: in "A,BC" the items are "A" and "BC", and the start at 5, past the size of
// 4, ends the loop.
bool Listed(const std::string& columns, const std::string& name) {
  std::size_t start = 0;
  while (start <= columns.size()) {
    const std::size_t end = std::min(columns.find(',', start), columns.size());
    const std::string_view item(columns.data() + start, end - start);
    if (db::SameColumnName(item, name)) return true;
    start = end + 1;
  }
  return false;
}

// -1, 0 or 1 as a is ordered before, with or after b.
int CompareKey(const Value& a, const Value& b, bool nullsFirst) {
  if (a.IsNull() || b.IsNull()) {
    if (a.IsNull() && b.IsNull()) return 0;
    // With nullsFirst a NULL in a gives -1 and one in b gives 1; without it the signs swap.
    return a.IsNull() == nullsFirst ? -1 : 1;
  }
  KALVEX_CHECK_RULE(a.Kind() != ValueKind::Text && b.Kind() != ValueKind::Text && a.Kind() != ValueKind::Bytes &&
                        b.Kind() != ValueKind::Bytes,
                    "SortRows: a key is a number, a date or a time, never a text");
  // Integers are compared as such, because a double no longer tells neighbours apart above 2^53.
  if (a.Kind() == ValueKind::Integer && b.Kind() == ValueKind::Integer) {
    const std::int64_t x = a.AsInt64(), y = b.AsInt64();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const double x = a.AsDouble(), y = b.AsDouble();
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

void SortRows(std::vector<std::vector<Value>>& rows, const std::vector<std::size_t>& keys, bool nullsFirst) {
  std::stable_sort(rows.begin(), rows.end(), [&](const std::vector<Value>& a, const std::vector<Value>& b) {
    for (std::size_t k : keys) {
      if (const int c = CompareKey(a[k], b[k], nullsFirst); c != 0) return c < 0;
    }
    return false;
  });
}

Rows ReadRows(db::Database& db, const db::MemTableDef& def, const std::string& columns) {
  const std::vector<std::string> keys = WalkKeys(def);
  std::string select = columns;
  if (columns != "*") {
    // Walk keys not asked for are appended behind the columns: "MitID,Datum" with the key RecNo is
    // read as "MitID,Datum,RecNo".
    for (const std::string& key : keys) {
      if (!Listed(columns, key)) select += "," + key;
    }
  }
  db::Query q(db);
  q.SetSQL("SELECT " + select + " FROM " + def.name);
  q.Open();
  Rows rows = TakeRows(q);
  std::vector<std::size_t> keyColumns;
  for (const std::string& key : keys) {
    keyColumns.push_back(rows.Column(key));
    KALVEX_CHECK_RULE(keyColumns.back() != std::string_view::npos, "ReadRows: every walk key is read");
  }
  // The same order as WalkOrder's ORDER BY, NULLs first.
  SortRows(rows.values, keyColumns, true);
  return rows;
}

Rows TakeRows(db::Query& q) {
  db::ResultSet result = q.TakeResult();
  Rows rows;
  rows.names = result.names;
  rows.values = std::move(result.rows);
  IndexNames(rows);
  return rows;
}

// The groups hold positions in rows.values, so sort the rows before grouping; a later sort would
// leave the positions pointing at other rows.
RowGroups Group(const Rows& rows, std::string_view field) {
  RowGroups groups;
  for (std::size_t i = 0; i < rows.values.size(); ++i) groups[rows.I(i, field)].push_back(i);
  return groups;
}

// The list belongs to groups, or is one shared empty list, so groups must outlive the reference.
const std::vector<std::size_t>& Of(const RowGroups& groups, std::int64_t key) {
  static const std::vector<std::size_t> none;
  auto it = groups.find(key);
  return it == groups.end() ? none : it->second;
}

}  // namespace kalvex::selfdesk
