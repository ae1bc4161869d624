// The allocator keeps the memory a large read gave back, for the next one.
//
// A read through the layer holds all its rows at once (Query::Open reads
// them completely): about 250 bytes a row, 25 MB for 100 000 rows. glibc
// gives such memory back to the system when it is freed (it trims its heap
// whenever more than a threshold is free at the top, and maps blocks over
// 128 KB, the rows' array among them, on their own) and the next read
// faults every page in again. On a virtual machine a page fault costs tens
// of microseconds, and the faults were most of a large read's time (the
// scan of db_bench beside the fastest raw read: docs/benchmarks.md).
//
// So the process keeps up to kKeptHeapBytes free at its heap's top and
// maps only blocks of at least kMappedBlockBytes on their own. The bound
// is that of a page's reads at a large plant: on SQLite Runwatch's order
// page of 50 000 nodes holds more than 64 MB of rows (its result rows read
// with all their columns), and with 64 MB kept every such read faulted its
// rows in again, three to five times the raw read's time. Its peak
// stays what the reads need; its resident size after a large read stays
// near that peak until the process asks for a trim (malloc_trim). The
// setting is process-wide and made once, at the first database opened;
// where the environment sets the allocator's thresholds itself
// (GLIBC_TUNABLES, MALLOC_TRIM_THRESHOLD_, MALLOC_MMAP_THRESHOLD_) they
// stand.
#pragma once

#include <cstddef>

namespace kalvex::db {

inline constexpr std::size_t kKeptHeapBytes = 256u << 20;
inline constexpr std::size_t kMappedBlockBytes = 32u << 20;  // glibc's upper bound

// Makes the setting, once per process; later calls do nothing.
void KeepFreedHeap();

}  // namespace kalvex::db
