// The thread's open BoundedReadScopes, as the engines read them.
#pragma once

#include <cstddef>

#include "platform/db/bounded_read.h"

namespace kalvex::db::bounded_read {

// Whether a BoundedReadScope is open on this thread.
bool Open();
// The sink of the innermost open scope, or null.
const RowSink* Sink();
// Notes how many rows one result held (for PgLargestResultRows).
void NoteResultRows(std::size_t rows);
// Notes a read by COPY (for PgCopyReads).
void NoteCopyRead();

// Leaves the thread's scopes for a while: what a sink sends is read as
// without them.
class Outside {
 public:
  Outside();
  ~Outside();
  Outside(const Outside&) = delete;
  Outside& operator=(const Outside&) = delete;

 private:
  int reads_;
  const RowSink* sink_;
};

}  // namespace kalvex::db::bounded_read
