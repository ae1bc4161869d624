// The statements whose rows a reader on this thread holds to answer later
// asks from memory (the evaluation run's prefetch): a write on this thread
// to a table one of them reads would leave those rows stale, and the
// answers silently wrong.
//
// Rule: while such rows are held, this thread writes (INSERT, UPDATE,
// DELETE) no table the held statements name on the connection they were
// read from. Debug builds check it at every statement a connection runs
// and refuse such a write, naming the table; in Release builds Note and
// CheckWrite do nothing. (Another connection is another program's writer
// as far as the held rows go: they show what their tables held when read.)
//
// A write reaches further than the table it names: the database's triggers
// (cascading references, row stamps) write other tables in its course, so
// a DELETE on a parent empties the child tables. The layer knows no schema;
// the one above it registers which tables each write may reach
// (SetWriteReach), and a write that reaches a table a held statement names
// is refused as well, naming both tables.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalvex::db {
class Connection;
}  // namespace kalvex::db

namespace kalvex::db::held_reads {

// Notes a statement (its text as a query holds it) read on `connection`,
// whose rows this thread holds from now on.
void Note(const Connection& connection, std::string_view sql);
// This thread holds no rows from now on.
void Clear();
// The tables a write may reach through the database's triggers, besides
// the one it names, all of them at any depth: by the write's verb and
// table, "delete tbl_x" (lower case), the tables in lower case.
using WriteReach = std::unordered_map<std::string, std::vector<std::string>>;
// Registers the reach for every thread's later checks (Debug builds; it
// replaces an earlier one). Without one, only the named table counts.
void SetWriteReach(std::shared_ptr<const WriteReach> reach);
// The key of WriteReach for a write: "insert", "update" or "delete", a
// space and the table (WrittenTable); empty for any other statement.
std::string WriteReachKey(std::string_view sql);

// Breaks the rule (BreakRule), naming the table, when `sql` (an engine's statement
// text, run on `connection`) writes a table that a statement noted for
// that connection names, or one that the write reaches (naming both).
void CheckWrite(const Connection& connection, std::string_view sql);
// The table an INSERT, UPDATE or DELETE writes, lower case and without a
// schema; empty for any other statement.
std::string_view WrittenTable(std::string_view sql, std::string& buffer);

}  // namespace kalvex::db::held_reads
