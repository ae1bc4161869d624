// The evaluation run's prefetch: the rows a batch of evaluations reads,
// fetched once per chunk of the selected employees ("##mitsel") and handed
// to each employee from memory, instead of a statement per employee.
//
// Rule: an answer from the prefetch is the one its statement gives at the
// moment the chunk was fetched. So the run writes no table the prefetch
// reads (Debug builds refuse such a write, platform/db/held_reads.h), and
// a change made by others meanwhile is seen from the next open. It serves
// the thread that opened it and the database it was opened on only.
//
// Its parts, each with a header stating its rule and its own state with its
// reset, each standing only on those listed above it:
//   run_prefetch_state      what every part shares: the selection, its chunks
//   run_prefetch_statement  the batch statement: the text for a chunk, order keys
//   run_prefetch_chunks     the chunk reads: batch reads, parts, reads sent together
//   run_prefetch_ahead      the read-ahead: the reader, its jobs (_jobs.cpp),
//                           the remembered chunk reads
//   run_prefetch_master     the master reads: look-ups and tables by key
//   run_prefetch_recno      a per-employee table's row by RecNo
//   run_prefetch.cpp        the open, the close and BatchFor, which asks them;
//                           run_prefetch_slices.h the forms an employee's rows
//                           are handed in
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "model/access/run_prefetch_slices.h"

namespace kalvex {

namespace db {
class Database;
}  // namespace db

inline constexpr std::size_t kRunPrefetchChunk = 500;

// Opens the prefetch on the thread's main database; nothing is read yet.
// An open prefetch is dropped first.
void OpenRunPrefetch();
// Drops the fetched rows; nothing when none is open.
void CloseRunPrefetch();

// The employees a chunk holds (0: the whole selection in one chunk); the
// thread's setting for the prefetches it opens from now on, kept across
// Close. The answers do not depend on it, only memory and statement count.
void SetRunPrefetchChunkSize(std::size_t employees);

// Whether the prefetches the thread opens from now on read the next chunk
// ahead; the thread's setting, kept across Close. The answers do not
// depend on it. By default only on PostgreSQL: there the run's thread
// otherwise waits for the server while a chunk's rows stream in, and a
// thread that has slept computes more slowly afterwards. On SQLite reading
// is the process's own work, and a second connection, which reads its
// pages cold and shares SQLite's and the allocator's locks with the run's
// thread, made the run no faster.
enum class RunReadAhead { ByEngine, Always, Never };
void SetRunPrefetchReadAhead(RunReadAhead mode);

// Opens `q`, a statement for one employee whose text holds
// "MitID = :MitID" once and whose ORDER BY (if any) names the order of that
// employee's rows: from the batch when the prefetch serves it, else on the
// database as Open does. The batch tells the employees' rows apart by the
// result column `employeeColumn`: a statement that reaches the employee
// through another table (a close's child rows, whose own MitID may be
// empty) answers the employee under a name of its own. Database errors
// reach the caller.
void OpenForEmployee(db::Query& q, std::int32_t mitID, std::string_view employeeColumn = "MitID");

// Opens `q`, a look-up in a master table that does not change during the
// batch: from an earlier answer to the same text and parameters when the
// prefetch is open, else on the database.
//
// On PostgreSQL a run's first master read (a look-up, or a table read by
// OpenMasterRowsByKey) also sends the master reads that the thread's last
// run on the same database asked, together in one pipeline, and keeps
// their answers for this run: each would otherwise cost the run's thread a
// round trip at the step that asks it, between two employees' computing.
// They answer what the tables hold then, which is what the asks would
// read; one that fails is read at its ask, as without this.
void OpenMasterLookup(db::Query& q);

// Opens `q`, a read of a master table by one key column, whose text is
// "... WHERE <keyColumn> = :<keyColumn>", perhaps followed by an ORDER BY,
// with that one integer parameter: while the prefetch is open, from one
// statement for all the table's rows (ordered by the key, then by q's
// order), read the first time the batch asks and kept until Close, like
// the look-ups above; else on the database. A run asks the same small
// tables for several keys (its day rules and their profiles' entries, a
// number by RecNo), and each statement would cost a round trip to the
// server. A text of another form, or a key that is no integer, reads the
// database as without the prefetch, and so does every ask when the
// table's statement fails (the ask then meets the error itself).
void OpenMasterRowsByKey(db::Query& q, std::string_view keyColumn);

// Opens `q`, a look-up of one row of a per-employee table by its key, whose
// text holds "RecNo = :RecNo" once, no other parameter, and a MitID column
// in the table (an account that another account's limit names): while the
// prefetch holds a chunk, from one statement for the rows of the chunk's
// employees; a key outside them is looked up as OpenMasterLookup does.
void OpenEmployeeRowByRecNo(db::Query& q);

namespace run_prefetch_detail {

// The batch of q's statement for the chunk that holds mitID, fetched when
// needed through `builder`, when the employee is to take its rows from it
// (the first time it asks); else nullptr, and q is open on the database.
// `kind` tells the forms of slices apart.
EmployeeSlices* BatchFor(db::Query& q, std::int32_t mitID, const std::type_info& kind, SliceBuilder& builder,
                         std::string_view employeeColumn = "MitID");

// For tests: runs on the reader thread before each statement it reads
// ahead, with its connection and the chunk (empty: nothing).
void SetReadAheadHook(std::function<void(db::Database&, std::size_t chunk)> hook);
// For tests: how long a reader kept for the next run waits without work
// before it gives its session back; from the next prefetch that reads ahead.
void SetReaderIdleClose(std::chrono::milliseconds idle);
// For tests: from how many expected rows per part a chunk's read on
// PostgreSQL goes in parts (0: the default).
void SetRowsPerPart(std::size_t rows);

// For tests: forgets the reads the thread's last run asked (see
// OpenMasterLookup and OpenForEmployee), as if it had not run.
void ForgetLastRun();

}  // namespace run_prefetch_detail

// The rows of `q` (an employee's statement as OpenForEmployee takes it) as
// records, in the statement's order. `Decoder` is made from the result's
// column names and the database (it finds the positions of its columns
// once) and decodes a row with `bool operator()(const std::vector<Value>&,
// Record&) const`; a row it answers false for is left out. Database errors
// reach the caller.
template <class Record, class Decoder>
void ReadRecordsForEmployee(db::Query& q, std::int32_t mitID, std::vector<Record>& records) {
  using Slices = run_prefetch_detail::RecordSlices<Record>;
  records.clear();
  run_prefetch_detail::RecordSliceBuilder<Record, Decoder> builder;
  if (auto* batch = run_prefetch_detail::BatchFor(q, mitID, typeid(Decoder), builder)) {
    // An employee takes its rows from a batch once (BatchFor), so they are
    // moved out.
    auto& slices = *static_cast<Slices*>(batch);
    if (const auto it = slices.byEmployee.find(mitID); it != slices.byEmployee.end()) {
      const auto first = slices.records.begin() + it->second.first, last = slices.records.begin() + it->second.second;
      records.assign(std::make_move_iterator(first), std::make_move_iterator(last));
    }
    return;
  }
  const Decoder decode(q.Result().names, q.GetDatabase());
  records.reserve(q.Result().rows.size());
  Record record;
  for (const std::vector<Value>& row : q.Result().rows) {
    record = Record{};
    if (decode(row, record)) records.push_back(std::move(record));
  }
}

}  // namespace kalvex
