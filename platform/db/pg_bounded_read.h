// Reads whose size the caller bounds, taken whole on PostgreSQL.
//
//   {
//     db::BoundedReadScope bounded;
//     batch.Open();   // the rows of at most 500 employees
//   }
//
// PostgreSQL hands every result over row by row, each row freed once it is
// decoded, so that a large read is never held whole twice (libpq's text
// and the values). That costs a libpq result per row, with the column
// descriptions copied into each. A reader that knows its result is bounded
// (a chunk of a batch, not a whole table) takes it in one piece inside this
// scope: libpq then holds it whole while it is decoded, which is fine for a
// bounded read and far cheaper per row. An unbounded read must not run
// inside the scope. Scopes nest; the scope belongs to the thread. SQLite
// reads row by row anyway and ignores it.
#pragma once

#include <cstddef>

namespace kalvex::db {

class BoundedReadScope {
 public:
  BoundedReadScope();
  ~BoundedReadScope();
  BoundedReadScope(const BoundedReadScope&) = delete;
  BoundedReadScope& operator=(const BoundedReadScope&) = delete;
};

// The most rows one libpq result of this thread held since the last reset:
// 1 while every read went row by row, more once a bounded read came whole.
std::size_t PgLargestResultRows();
void ResetPgLargestResultRows();

}  // namespace kalvex::db
