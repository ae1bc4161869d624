// Reads whose size the caller bounds: taken whole on PostgreSQL, and handed
// to a sink row by row on both engines.
//
//   {
//     db::BoundedReadScope bounded;
//     batch.Open();   // the rows of at most 500 employees
//   }
//
// PostgreSQL hands every result over row by row, each row freed once it is
// decoded, so that a large read is never held whole twice (libpq's text
// and the values). That costs a libpq result per row, with the column
// descriptions copied into each (a large read without parameters goes by
// COPY instead, one row's text at a time: pg_copy_read.cpp). A reader that knows its result is bounded
// (a chunk of a batch, not a whole table) takes it in one piece inside this
// scope: libpq then holds it whole while it is decoded, which is fine for a
// bounded read and far cheaper per row. An unbounded read must not run
// inside the scope. Scopes nest; the scope belongs to the thread. SQLite
// reads row by row anyway; only a scope's sink matters to it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace kalvex::db {

// Takes the rows of a bounded read one by one: the result's column names
// and the row, whose storage is reused for the next row (take it over with
// std::move to keep it).
using RowSink = std::function<void(const std::vector<std::string>& names, std::vector<Value>& row)>;

class BoundedReadScope {
 public:
  BoundedReadScope();
  // With a sink, the rows of a read are handed to it as they are decoded
  // (PostgreSQL: of the result taken whole; SQLite: as they are stepped),
  // in place of the result's rows (the result keeps its column names), so
  // that they are never held as rows of values besides what the sink keeps.
  // The sink runs outside the scope: a statement it sends is read as
  // without it. On SQLite a read that fails midway has handed its earlier
  // rows over already; the caller drops what its sink made of them.
  explicit BoundedReadScope(const RowSink& sink);
  ~BoundedReadScope();
  BoundedReadScope(const BoundedReadScope&) = delete;
  BoundedReadScope& operator=(const BoundedReadScope&) = delete;

 private:
  const RowSink* outerSink_;
};

// The most rows one libpq result of this thread held since the last reset:
// 1 while every read went row by row, more once a bounded read came whole.
std::size_t PgLargestResultRows();
void ResetPgLargestResultRows();

// How many reads of this thread went by COPY on PostgreSQL (a large read
// without parameters, pg_copy_read.cpp) since the last reset.
std::size_t PgCopyReads();
void ResetPgCopyReads();

}  // namespace kalvex::db
