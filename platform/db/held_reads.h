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
#pragma once

#include <string_view>

namespace kalvex::db {
class Connection;
}  // namespace kalvex::db

namespace kalvex::db::held_reads {

// Notes a statement (its text as a query holds it) read on `connection`,
// whose rows this thread holds from now on.
void Note(const Connection& connection, std::string_view sql);
// This thread holds no rows from now on.
void Clear();
// Breaks the rule (BreakRule), naming the table, when `sql` (an engine's statement
// text, run on `connection`) writes a table that a statement noted for
// that connection names.
void CheckWrite(const Connection& connection, std::string_view sql);
// The table an INSERT, UPDATE or DELETE writes, lower case and without a
// schema; empty for any other statement.
std::string_view WrittenTable(std::string_view sql, std::string& buffer);

}  // namespace kalvex::db::held_reads
