// The rows a batch of evaluations reads, fetched once per chunk of employees.
//
// The production-order evaluation runs the attendance evaluation for every
// employee of its selection "##mitsel", and each run asks the same
// statements for its own employee: bookings, absences, exception days,
// profiles, employment, accounts. While the batch prefetch is open, such a
// statement is run once for a chunk of the selected employees (its
// "MitID = :MitID" becomes a test against the chunk, its order starts with
// MitID) and each employee's rows are answered from memory, in the order
// the statement would give them. The chunks follow the selection's sort
// order, the order a batch visits its employees; only the chunk of the
// employee asking is held, so memory follows the chunk size, not the size
// of the selection. A statement with other parameters (another date range)
// is a batch of its own. Look-ups in master tables (a Nummer by RecNo, a
// department's calendar) are answered from their first answer.
//
// A reader may take its employee's rows decoded into records of its own
// (ReadRecordsForEmployee): the batch then keeps the records, not the
// database values, and decodes each column by a position found once. On
// PostgreSQL the rows of a chunk go into the records as they are decoded
// from the engine's text, never held as rows of values.
//
// Once a chunk has fetched a statement, the same statement may be read for
// the next chunk of the selection on a reader thread with a connection of
// its own (run_read_ahead.h, SetRunPrefetchReadAhead), while the run
// computes the present chunk: at most
// one chunk ahead, so memory stays bounded by two chunks. A statement that
// the run first asks in a later chunk (a close's child rows, which the first
// employee with a close asks) is read in place there; the thread's next run
// with the same database and chunk size reads it ahead for that chunk with
// the chunk's other reads; on PostgreSQL it also sends the first chunk's
// reads the run before asked together with its first one, where each
// would cost the run's thread a round trip as the first employee asks it.
// What the reader
// decodes on its way (an account's number by its RecNo) it reads on its own
// connection, through a prefetch of its own for the same chunk. A statement
// that names a temporary table ("#..."), which the other connection cannot
// see, is not read ahead, nor is anything while the run's database holds a
// transaction or is opened exclusively: the run's own uncommitted writes
// would be missing from the reader's rows. The run writes no table that the
// prefetch reads. An error on the reader meets the run when it takes the
// chunk's batch, as the same error reading in place would; when the second
// connection cannot be opened, the run reads in place. On PostgreSQL the
// reader stays with the thread for its next prefetch on the same database
// (a new session starts cold: statements prepared afresh, the server's
// caches empty); each prefetch still reads what the tables hold then.
//
// The rows are those of the moment they were fetched, like the rule caches:
// a change in the tables while the prefetch is open is seen only after the
// next open (or the next fetch of a chunk, which the reader may have made
// while the chunk before was computed). The prefetch serves the database
// it was made on only, and an employee outside the selection (or no
// selection at all) reads the table as without it. It belongs to the thread
// that opened it; other threads read the tables.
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
bool RunPrefetchActive();

// The employees a chunk holds (0: the whole selection in one chunk); the
// thread's setting for the prefetches it opens from now on, kept across
// Close. The answers do not depend on it, only memory and statement count.
void SetRunPrefetchChunkSize(std::size_t employees);
std::size_t RunPrefetchChunkSize();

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
RunReadAhead RunPrefetchReadAhead();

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

// One batch's rows by employee, in the form its reader chose.
class EmployeeSlices {
 public:
  virtual ~EmployeeSlices() = default;
};

// Takes the rows of a batch one by one as they come and makes the slices.
class SliceBuilder {
 public:
  virtual ~SliceBuilder() = default;
  // The result's columns, before the first row; drops what an earlier
  // fetch left.
  virtual void Begin(const std::vector<std::string>& names, db::Database* db) = 0;
  // About how many rows are coming (the last chunk's count of the same
  // statement), after Begin.
  virtual void Reserve(std::size_t /*rows*/) {}
  // Keeps what it needs of the row (it may take the row over) as its next
  // payload; false leaves the row out.
  virtual bool Add(std::vector<Value>& row) = 0;
  // The slices: the payloads by employee, each employee's in the order of
  // `order` (employee, payload number).
  virtual std::unique_ptr<EmployeeSlices> Finish(const std::vector<std::pair<std::int32_t, std::uint32_t>>& order) = 0;
  // A fresh builder of the same kind, for the reader of the next chunk.
  virtual std::unique_ptr<SliceBuilder> Another() const = 0;
};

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

// Calls fn(employee, from, to) for each run [from, to) of one employee's
// entries in `order`, so that each slice is sized once.
template <class Fn>
void ForEachEmployeeRun(const std::vector<std::pair<std::int32_t, std::uint32_t>>& order, Fn fn) {
  for (std::size_t from = 0; from < order.size();) {
    std::size_t to = from + 1;
    while (to < order.size() && order[to].first == order[from].first) ++to;
    fn(order[from].first, from, to);
    from = to;
  }
}

// The record buffer a thread keeps from the chunk before for the next
// one: a chunk's records are about as many as the last chunk's, and a
// buffer allocated afresh for each chunk is met page by page again (the
// allocator gives a large one back to the system when it is freed). Kept up
// to kMostSpareRecordBytes, so that what stays does not follow the size of
// a selection read in one chunk.
inline constexpr std::size_t kMostSpareRecordBytes = std::size_t{8} << 20;

template <class Record>
std::vector<Record>& SpareRecords() {
  static thread_local std::vector<Record> spare;
  return spare;
}

// Keeps `records`' buffer as the thread's spare when it is the larger one.
template <class Record>
void KeepSpareRecords(std::vector<Record>& records) {
  std::vector<Record>& spare = SpareRecords<Record>();
  if (records.capacity() > spare.capacity() && records.capacity() * sizeof(Record) <= kMostSpareRecordBytes) {
    records.clear();
    spare = std::move(records);
  }
}

// One batch's records, each employee's together and in its statement's
// order, in one buffer: the chunk's records are not split into a list per
// employee, and an employee takes its own out of its range.
template <class Record>
class RecordSlices final : public EmployeeSlices {
 public:
  ~RecordSlices() override { KeepSpareRecords(records); }
  std::vector<Record> records;
  std::unordered_map<std::int32_t, std::pair<std::uint32_t, std::uint32_t>> byEmployee;  // [from, to) in records
};

// Decodes each row into a record as it comes; the rows' values are not kept.
template <class Record, class Decoder>
class RecordSliceBuilder final : public SliceBuilder {
 public:
  ~RecordSliceBuilder() override { KeepSpareRecords(records_); }
  void Begin(const std::vector<std::string>& names, db::Database* db) override {
    decoder_.emplace(names, db);
    if (records_.capacity() == 0) records_ = std::move(SpareRecords<Record>());
    records_.clear();
  }
  void Reserve(std::size_t rows) override { records_.reserve(rows); }
  bool Add(std::vector<Value>& row) override {
    Record record{};
    if (!(*decoder_)(row, record)) return false;
    records_.push_back(std::move(record));
    return true;
  }
  std::unique_ptr<EmployeeSlices> Finish(const std::vector<std::pair<std::int32_t, std::uint32_t>>& order) override {
    auto slices = std::make_unique<RecordSlices<Record>>();
    // The rows mostly come in the order wanted already: then the buffer is
    // taken as it is.
    bool inPlace = order.size() == records_.size();
    for (std::size_t k = 0; inPlace && k < order.size(); ++k) inPlace = order[k].second == k;
    if (inPlace) {
      slices->records = std::move(records_);
    } else {
      slices->records.reserve(order.size());
      for (const auto& [owner, payload] : order) slices->records.push_back(std::move(records_[payload]));
      KeepSpareRecords(records_);
    }
    records_ = {};
    ForEachEmployeeRun(order, [&](std::int32_t owner, std::size_t from, std::size_t to) {
      slices->byEmployee.emplace(owner, std::make_pair(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to)));
    });
    return slices;
  }
  std::unique_ptr<SliceBuilder> Another() const override { return std::make_unique<RecordSliceBuilder>(); }

 private:
  std::optional<Decoder> decoder_;
  std::vector<Record> records_;
};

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
