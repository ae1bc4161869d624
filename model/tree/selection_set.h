// The set form of AddToSelection: the rows of one SELECT appended to a
// selection table in one statement on the table's own connection, so that a
// whole subtree or all employees of a plant cost one round trip instead of
// one per row.
//
// The outcome is the walk's, row for row: the rows go in in the source's
// order; a value the table holds already, or one that came earlier in the
// source, is skipped and uses no sort number; the others are numbered on
// from the table's row count + 1 without a gap. The unique indices still
// have the last word: a row they refuse is skipped, not an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvex {

namespace db {
class MemTable;
class Query;
}  // namespace db

// What the caller knows of the source and the table, to spare the statement
// work whose answer is known: values that never repeat need no grouping, an
// emptied table no look-up of what it holds.
enum class SourceValues { MayRepeat, Distinct };
enum class TableState { MayHoldRows, Empty };

// The source is a SELECT naming two columns: v, the value to append (NULL
// counts as 0), and k, the order in which the walk would meet its rows (for
// a value that comes more than once, its smallest k is its place; equal keys
// go by value). Distinct promises non-NULL values that never repeat; into an
// Empty table such values go in with a plain INSERT, so a repeat would be
// an error there. `q` is
// a query on the table's database that carries the source's parameters; its
// text is replaced. Answers the rows appended. Errors reach the caller.
std::int64_t AddSelectToSelection(db::MemTable& table, db::Query& q, std::string_view source,
                                  SourceValues values = SourceValues::MayRepeat,
                                  TableState state = TableState::MayHoldRows);

// Whether the table holds exactly the rows that emptying it and appending
// the source (Distinct values, see above) would leave in it: the same
// values with the same sort numbers. One statement, which writes nothing: a
// selection refilled on a timer with what it already holds keeps its rows,
// where emptying and refilling it costs a delete, an insert and the upkeep
// of its unique indices. In two steps, so that a caller can send the
// statement along with other reads: its text into q (q carries the source's
// parameters; nothing runs yet), then its answer with q opened: the rows
// held when the table holds those rows, -1 when it does not.
void SetRowsHeldQuery(db::MemTable& table, db::Query& q, std::string_view source);
std::int64_t RowsHeldAnswer(db::Query& q);

// Whether the SELECT returns a row, run with q's parameters (q's text is
// replaced): for the callers that answer whether the source found anything
// when nothing new came of it.
bool SourceHasRows(db::Query& q, std::string_view source);

// The number of rows the SELECT returns, run with q's parameters (q's text
// is replaced).
std::int64_t SourceRowCount(db::Query& q, std::string_view source);

}  // namespace kalvex
