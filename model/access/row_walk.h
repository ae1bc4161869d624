// The rows of a large read handed over one by one, in the order read,
// without holding them all as values where the engine allows it.
//
// On SQLite the rows are decoded as the statement steps them (a
// BoundedReadScope with a sink) and each is gone once taken. A page of
// 100 000 employees otherwise held every read's rows as values at once,
// some 20 MB a read, given back right after: enough freed memory at the
// heap's top for the allocator to return it to the system (kept_heap.h),
// so that the next read faulted every page in again. PostgreSQL keeps its
// path: the layer reads the rows from libpq one by one already and keeps
// them in the result, which a sink would take whole from libpq, a thing
// the layer allows for bounded reads only (bounded_read.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace kalvex {

namespace db {
class Query;
}

using RowTaker = std::function<void(const std::vector<std::string>& names, const std::vector<Value>& row)>;

// Opens q and hands its rows to take; answers the rows taken. A database
// error is thrown as Open throws it; on SQLite the rows before it have
// been taken then, and the caller drops what it made of them.
std::size_t WalkRows(db::Query& q, const RowTaker& take);

// The rows of q, opened already (its rows sent ahead), handed to take.
std::size_t WalkOpenedRows(const db::Query& q, const RowTaker& take);

}  // namespace kalvex
