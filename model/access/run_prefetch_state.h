// What a thread's run prefetch holds, shared by its parts: the selection
// and its chunks, the batches of the chunk held, the master answers, what
// the reader reads ahead and what the thread's last run asked.
//
// Rule: a Prefetch belongs to one thread (State() is thread-local) and is
// answered from on that thread only; the reader thread keeps one of its
// own over the same selection. Only the chunk of the employee asking is
// held (and the reader's next one), so memory follows the chunk size, not
// the size of the selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/access/run_prefetch.h"
#include "model/access/run_prefetch_slices.h"
#include "model/access/run_prefetch_statement.h"
#include "model/access/run_read_ahead.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

namespace kalvex::run_prefetch_detail {

inline constexpr std::size_t kNoChunk = static_cast<std::size_t>(-1);

// One batch statement for the current chunk. An employee's rows are handed
// over, not copied: a run asks each statement once; asked again, the
// employee reads the table.
struct Batch {
  std::unique_ptr<EmployeeSlices> slices;
  // By the employee's place in the chunk: a flag per place costs the run
  // less than a set of numbers each employee is put into.
  std::vector<bool> handedOver;
};

// The rows of a per-employee table for the chunk's employees, by RecNo.
struct RowsByRecNo {
  bool failed = false;  // the statement could not run for the chunk
  std::vector<std::string> names;
  std::unordered_map<std::int32_t, std::vector<Value>> rows;
};

// A master table's rows by the integer value of one key column, each key's
// rows in the order of the statement it answers.
struct MasterRows {
  bool failed = false;  // the table's statement could not run: each ask reads the database
  bool asked = false;   // by this run (it may have been read because the last run asked it)
  std::vector<std::string> names;
  std::unordered_map<std::int64_t, std::vector<std::vector<Value>>> byKey;
};

// A master look-up's answer (OpenMasterLookup).
struct MasterLookup {
  db::ResultSet rows;
  bool asked = false;  // as MasterRows::asked
};

// A master read a run asked: a table read whole by a key column
// (OpenMasterRowsByKey), or a look-up with its parameters
// (OpenMasterLookup). The next run on the thread and database sends those
// the last run asked together at its first master read (SendRememberedMasterReads).
struct MasterRead {
  std::string sql;                                    // the ask's text
  std::string keyColumn;                              // empty: a look-up
  std::vector<std::pair<std::string, Value>> params;  // a look-up's
};

// The rows a batch statement gave for how many employees.
struct RowsSeen {
  std::size_t rows = 0;
  std::size_t employees = 0;
};

// A chunk's read that a run which reads ahead asked: in the first chunk a
// batch statement, which the thread's next run on the same database sends
// with the first one it asks (FetchFirstChunkTogether); in a later chunk a
// batch statement or rows by RecNo (no builder) read in place there, where
// no chunk before had asked it, which the next run reads ahead for that
// chunk with the chunk's other reads (PostRememberedChunkReads).
struct ChunkAsk {
  std::size_t chunk = 0;
  std::string sql;  // the employee's statement, or the RecNo look-up's
  std::string kind;
  BatchStatement statement;
  std::vector<std::pair<std::string, Value>> params;
  std::string employeeColumn;
  std::shared_ptr<const SliceBuilder> builder;  // its kind of builder; empty: rows by RecNo
};

struct ReaderSelection;
class BatchJob;
class RecNoJob;

struct Prefetch {
  bool active = false;
  db::Database* db = nullptr;
  std::size_t chunkSize = kRunPrefetchChunk;  // the thread's setting, kept across Close
  bool selectionRead = false;
  std::vector<std::int32_t> order;                        // the selection in its sort order
  std::unordered_map<std::int32_t, std::size_t> position;  // employee -> place in order
  std::size_t chunk = kNoChunk;                            // the chunk whose batches are held
  std::map<std::string, Batch, std::less<>> batches;       // by kind, statement and parameters
  std::unordered_map<std::string, int> batchCounts;        // by kind and batch statement
  std::map<std::string, MasterLookup, std::less<>> lookups;  // by statement and parameters
  std::unordered_map<std::string, MasterRows> masterRows;    // by the key's statement
  // The master reads this run asked, in their order, and those of the
  // thread's last run with the database it ran on (kept across Close);
  // whether this run sent the last run's.
  std::vector<MasterRead> masterReads, lastMasterReads;
  db::ConnectionParams masterReadsOn, lastMasterReadsOn;
  bool lastMasterReadsSent = false;
  std::unordered_map<std::string, std::shared_ptr<const RowsByRecNo>> rowsByRecNo;  // the chunk's, by statement
  std::string key;                                          // the buffer of the key asked for
  std::unordered_map<std::string, BatchStatement> batchTexts;  // by the employee's statement
  std::uint64_t lastBatchStatementId = 0;  // never reset: no key of a run names another's statement
  // The rows the last batch of a statement gave for how many employees, by
  // batch statement: the next chunk's is about as large per employee. The
  // thread's, kept from run to run (a few numbers per statement text).
  std::unordered_map<std::string, RowsSeen> batchRowsSeen;
  // The reader of the next chunk, made when the first chunk has fetched a
  // statement; the jobs it read (or reads) for the chunk held and for the
  // next one, by batch key or statement.
  RunReadAhead readAhead = RunReadAhead::ByEngine;  // the thread's setting, kept across Close
  // On PostgreSQL the reader outlives the prefetch (see JoinReader).
  std::unique_ptr<ReadAheadThread> reader;
  bool keepReader = false;
  std::shared_ptr<const ReaderSelection> readerSelection;  // this prefetch's, once the reader has a job
  // On the reader thread: the selection its prefetch holds (held, so that
  // a later run's selection cannot come at the same address).
  std::shared_ptr<const ReaderSelection> heldSelection;
  std::unordered_map<std::string, std::shared_ptr<BatchJob>> heldBatchJobs, nextBatchJobs;
  std::unordered_map<std::string, std::shared_ptr<RecNoJob>> heldRecNoJobs, nextRecNoJobs;
  // The chunks' reads this run noted (ChunkAsk), and those of the thread's
  // last run that read ahead, with its database and chunk size (kept
  // across Close); the chunk whose remembered reads were posted; whether
  // the first chunk's were sent.
  std::vector<ChunkAsk> chunkAsks, lastChunkAsks;
  db::ConnectionParams chunkAsksOn, lastChunkAsksOn;
  std::size_t lastChunkAsksChunkSize = 0;
  std::size_t rememberedPostedFor = kNoChunk;
  bool firstChunkSent = false;
};

// Per thread, like the absence and exception caches: only the thread that
// opened the prefetch (the one running the batch) is answered from it.
Prefetch& State();

// Appends a parameter value to a key so that any two values differ: the
// kind, then the number's bytes (a date-time to the last bit) or the text.
void AppendParam(std::string& key, const Value& v);

// The text and the parameters (name, kind and value each) as one key,
// written into `key`, which keeps its buffer from one call to the next.
template <class Params>
void KeyOf(std::string& key, std::string_view prefix, std::string_view sql, const Params& params,
           std::string_view skip) {
  key.assign(prefix);
  if (!prefix.empty()) key += '\x1e';
  key += sql;
  for (const auto& [name, value] : params) {
    if (name == skip) continue;
    key += '\x1f';
    key += name;
    key += '=';
    AppendParam(key, value);
  }
}

// The chunk of a selected employee.
inline std::size_t ChunkOf(const Prefetch& p, std::size_t place) { return p.chunkSize == 0 ? 0 : place / p.chunkSize; }

// Whether the selection has a chunk after `chunk`.
inline bool HasChunkAfter(const Prefetch& p, std::size_t chunk) {
  return p.chunkSize != 0 && (chunk + 1) * p.chunkSize < p.order.size();
}

// The places in the selection's order of a chunk's first employee and of
// the one after its last.
inline std::pair<std::size_t, std::size_t> ChunkBounds(const Prefetch& p, std::size_t chunk) {
  const std::size_t first = p.chunkSize == 0 ? 0 : chunk * p.chunkSize;
  const std::size_t last = p.chunkSize == 0 ? p.order.size() : std::min(p.order.size(), first + p.chunkSize);
  return {first, last};
}

// The selected employee's chunk becomes the one held; the batches of the
// chunk before are dropped.
void EnterChunk(Prefetch& p, std::size_t chunk);

// The emptied result the query's state kept from its last statement, with
// `names`, for an answer from memory: the names go into the storage kept,
// so a batch of employees does not allocate the column list for each
// answer.
db::ResultSet AnswerStorage(db::Query& q, const std::vector<std::string>& names);

// q opened on a copy of rows, in the storage of AnswerStorage: a look-up
// answered from memory on every day allocates neither its column list nor,
// for one row, the row.
void OpenOnCopy(db::Query& q, const db::ResultSet& rows);

}  // namespace kalvex::run_prefetch_detail
