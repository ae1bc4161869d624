// The free top of a thread's own allocator arena, given back on request.
//
// glibc gives every thread that allocates much an arena of its own.
// malloc_trim returns the whole free pages inside every arena, but the top
// of the main arena only: a thread arena's top (the free end that its
// freed blocks run together into) shrinks only when a free there finds it
// above the trim threshold. A process that raised the threshold to keep
// freed memory for its next large read (platform/db/kept_heap.h) therefore
// also keeps, resident, whatever top its other threads' floods left: a
// server's I/O threads kept some 50 MB each after a flood of uploads, and
// malloc_trim gave none of it back.
//
// ReturnArenaTop lowers the threshold for a moment and frees a block large
// enough to make glibc look at the calling thread's arena top, which it
// then trims; the threshold is set back before anything else may use it.
// It does so only where the process set the threshold itself
// (NoteTrimThreshold): glibc's own threshold trims the tops as blocks are
// freed already, and one the environment set stands as set.
#pragma once

#include <cstddef>

namespace kalvex {

// The process has set the trim threshold (M_TRIM_THRESHOLD) to bytes.
void NoteTrimThreshold(std::size_t bytes);

// On the calling thread: its arena's free top back to the system, down to
// glibc's pad. False when the threshold is not the process's own (nothing
// done).
bool ReturnArenaTop();

}  // namespace kalvex
