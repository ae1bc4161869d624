// The rows a batch of evaluations reads, fetched once for the whole batch.
//
// The production-order evaluation runs the attendance evaluation for every
// employee of its selection "##mitsel", and each run asks the same
// statements for its own employee: bookings, absences, exception days,
// profiles, employment, accounts. While the batch prefetch is open, such a
// statement is run once for all selected employees (its "MitID = :MitID"
// becomes a test against the selection, its order starts with MitID) and
// each employee's rows are answered from memory, in the order the statement
// would give them. A statement with other parameters (another date range)
// is a batch of its own. Look-ups in master tables (a Nummer by RecNo, a
// department's calendar) are answered from their first answer.
//
// The rows are those of the moment they were fetched, like the rule caches:
// a change in the tables while the prefetch is open is seen only after the
// next open. The prefetch serves the database it was made on only, and an
// employee outside the selection (or no selection at all) reads the table
// as without it. It belongs to the thread that opened it; other threads
// read the tables.
#pragma once

#include <cstdint>

namespace kalvex {

namespace db {
class Database;
class Query;
}  // namespace db

// Opens the prefetch on the thread's main database; nothing is read yet.
// An open prefetch is dropped first.
void OpenRunPrefetch();
// Drops the fetched rows; nothing when none is open.
void CloseRunPrefetch();
bool RunPrefetchActive();

// Opens `q`, a statement for one employee whose text holds
// "MitID = :MitID" once and whose ORDER BY (if any) names the order of that
// employee's rows: from the batch when the prefetch serves it, else on the
// database as Open does. Database errors reach the caller.
void OpenForEmployee(db::Query& q, std::int32_t mitID);

// Opens `q`, a look-up in a master table that does not change during the
// batch: from an earlier answer to the same text and parameters when the
// prefetch is open, else on the database.
void OpenMasterLookup(db::Query& q);

}  // namespace kalvex
