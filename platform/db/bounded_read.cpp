/*
 * Keeps one thread's read mode in thread-local variables that scope objects save on construction
 * and put back on destruction, so engines can ask for it without a parameter. Scopes must
 * therefore close in reverse order, on the thread that opened them.
 */
#include "platform/db/bounded_read.h"

#include "platform/db/bounded_read_state.h"

namespace kalvex::db {

namespace {

// Open BoundedReadScopes of this thread, the sink of the innermost, and the
// most rows a result held.
thread_local int boundedReads = 0;
thread_local const RowSink* rowSink = nullptr;
thread_local std::size_t largestResultRows = 0;
thread_local std::size_t copyReads = 0;

}  // namespace

// A scope without a sink hides an outer scope's sink until it closes.
BoundedReadScope::BoundedReadScope() : outerSink_(rowSink) {
  ++boundedReads;
  rowSink = nullptr;
}
BoundedReadScope::BoundedReadScope(const RowSink& sink) : outerSink_(rowSink) {
  ++boundedReads;
  // Only the address is kept, so the sink must outlive the scope.
  rowSink = &sink;
}
BoundedReadScope::~BoundedReadScope() {
  --boundedReads;
  rowSink = outerSink_;
}

std::size_t PgLargestResultRows() { return largestResultRows; }
void ResetPgLargestResultRows() { largestResultRows = 0; }
std::size_t PgCopyReads() { return copyReads; }
void ResetPgCopyReads() { copyReads = 0; }

namespace bounded_read {

bool Open() { return boundedReads > 0; }
const RowSink* Sink() { return boundedReads > 0 ? rowSink : nullptr; }
void NoteResultRows(std::size_t rows) {
  if (rows > largestResultRows) largestResultRows = rows;
}

void NoteCopyRead() { ++copyReads; }

Outside::Outside() : reads_(boundedReads), sink_(rowSink) {
  // Zero rather than one less, so that Open answers false however deep the scopes nest.
  boundedReads = 0;
  rowSink = nullptr;
}
Outside::~Outside() {
  boundedReads = reads_;
  rowSink = sink_;
}

}  // namespace bounded_read
}  // namespace kalvex::db
