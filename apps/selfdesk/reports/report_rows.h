// A query's rows as plain records, so that a report builder can walk
// masters and details without moving cursors: each builder reads every
// table once, in its walk order, and groups the details by their key.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/value.h"

namespace kalvex::selfdesk {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Rows {
  std::vector<std::string> names;
  std::vector<std::vector<Value>> values;
  // Column numbers by lower-cased name, made by ReadRows; a builder asks
  // for tens of fields per row, so the look-up must not walk the names.
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index;
  // The names asked for so far, as written, with their column (npos: none):
  // a builder asks for the same few names on every row, so each is folded
  // and hashed once per table and then found by comparing its bytes.
  mutable std::vector<std::pair<std::string, std::size_t>> resolved;
  // The entry of resolved tried first: the one after the last found, as a
  // builder asks for its names in the same order on every row. Only a
  // guess: its name is compared like any other before it is taken.
  mutable std::size_t nextResolved = 0;

  std::size_t Column(std::string_view name) const;

  std::size_t Count() const { return values.size(); }
  const Value& Get(std::size_t row, std::string_view name) const;
  double D(std::size_t row, std::string_view name) const;
  std::int64_t I(std::size_t row, std::string_view name) const;
  bool B(std::size_t row, std::string_view name) const;
  std::string S(std::size_t row, std::string_view name) const;
  // Dates and times as serial values; NULL as 0.
  TDateTime T(std::size_t row, std::string_view name) const { return D(row, name); }
  bool IsNull(std::size_t row, std::string_view name) const { return Get(row, name).IsNull(); }
};

// All rows of an opened query (copied: the query keeps them).
Rows ReadRows(db::Query& query);
// All rows of an opened query, taken over without a copy; closes the query.
Rows TakeRows(db::Query& query);
// All rows of a memory table in its walk order; with columns only those
// (a comma list) and the walk keys (WalkKeys), so that a builder copies no
// field it never prints. The rows are read unsorted and put in order here
// (SortRows): the server's sort of a month of sections wanted more time
// than the reading itself, most of it in memory it took afresh for every
// sort, where ordering the rows already in memory costs a small share.
Rows ReadRows(db::Database& db, const db::MemTableDef& def, const std::string& columns = "*");

// Orders rows by the values of the key columns, the first key first, as an
// ORDER BY on them does: numbers, dates and times by value, NULL before
// every value when nullsFirst, else after; rows of equal keys keep their
// order. The keys are never texts (Debug check): a text's order is the
// collation's, which only the engine knows.
void SortRows(std::vector<std::vector<Value>>& rows, const std::vector<std::size_t>& keys, bool nullsFirst);

using RowGroups = std::map<std::int64_t, std::vector<std::size_t>>;
// The row numbers by the value of an integer field, each group in row order.
RowGroups Group(const Rows& rows, std::string_view field);
// The rows of one key (none: an empty list), without a copy.
const std::vector<std::size_t>& Of(const RowGroups& groups, std::int64_t key);

}  // namespace kalvex::selfdesk
