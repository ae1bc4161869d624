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
// ReturnArenaTop frees a block large enough to make glibc look at the
// calling thread's arena top, which it then trims down to its pad. Where
// the process set the threshold itself (NoteTrimThreshold) it is lowered
// for that moment, under a lock, and set back right after (a large free on
// another thread meanwhile trims that arena's top too, which costs its
// next large read a few page faults, no more); glibc's own threshold, or one the environment set, stands as it is:
// there the free only brings the look that a thread arena otherwise gets
// when a large enough block happens to be freed in it (a flood's last
// connections, freed in small pieces, may leave its top above the
// threshold untrimmed).
#pragma once

#include <cstddef>

namespace kalvex {

// The process has set the trim threshold (M_TRIM_THRESHOLD) to bytes.
void NoteTrimThreshold(std::size_t bytes);

// On the calling thread: its arena's free top back to the system, down to
// glibc's pad.
void ReturnArenaTop();

}  // namespace kalvex
