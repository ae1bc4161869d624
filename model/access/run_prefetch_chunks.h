// The chunk reads: a batch statement's rows for one chunk, read alone, in
// parts or sent together with other reads, and a per-employee table's rows
// by RecNo for the chunk's employees.
//
// Rule: however a chunk is read, its rows reach the batch in the same
// order, so the answers never depend on the way. PostgreSQL only: the
// chunk's employees go as one array parameter (one statement text for
// every chunk), a large read goes in parts, and reads sent together share
// one pipeline; on SQLite the test lists the numbers ("MitID IN (...)")
// and reads sent together run one after the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/access/run_prefetch_slices.h"
#include "model/access/run_prefetch_state.h"
#include "model/access/run_prefetch_statement.h"
#include "platform/db/bounded_read.h"
#include "platform/db/database.h"
#include "platform/db/query.h"

namespace kalvex::run_prefetch_detail {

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
  db::ColumnNames names;  // shared by every answer
  std::uint64_t namesTag = 0;  // NewNamesTag of names
  std::unordered_map<std::int32_t, std::vector<Value>> rows;
};

// The rows a batch statement gave for how many employees.
struct RowsSeen {
  std::size_t rows = 0;
  std::size_t employees = 0;
};

// What the chunk reads hold: the chunk's batches and rows by RecNo, the
// batch statements known, and what each statement's batches gave.
struct ChunkReads {
  std::map<std::string, Batch, std::less<>> batches;  // by kind, statement and parameters
  std::unordered_map<std::string, int> batchCounts;   // by kind and batch statement
  std::unordered_map<std::string, std::shared_ptr<const RowsByRecNo>> rowsByRecNo;  // the chunk's, by statement
  std::unordered_map<std::string, BatchStatement> batchTexts;  // by the employee's statement
  std::uint64_t lastBatchStatementId = 0;  // never reset: no key of a run names another's statement
  // The rows the last batch of a statement gave for how many employees, by
  // batch statement: the next chunk's is about as large per employee. The
  // thread's, kept from run to run (a few numbers per statement text).
  std::unordered_map<std::string, RowsSeen> batchRowsSeen;

  // Another chunk is held: the batches and rows of the one before go.
  void LeaveChunk();
  // Closed: the chunk's reads and the statements known go; the statement
  // numbers and the rows seen stay.
  void Reset();
};

// The thread's (see State()).
ChunkReads& Chunks();

// The test for a run of a chunk's employees, and the parameter it needs.
// SQLite reads "MitID IN (...)": the numbers come from the selection
// table's integer column, so the text holds digits only. PostgreSQL reads
// "MitID = ANY(:ChunkMitIDs)" with the numbers as one array: every chunk
// (and every part of one) then runs the same statement text, so a run keeps
// one prepared statement per table instead of one per chunk, and the
// server plans it once instead of planning a list of 500 numbers at every
// chunk (about a millisecond per statement).
struct EmployeesTest {
  std::string text;
  std::optional<Value> numbers;  // the array, on PostgreSQL

  void SetOn(db::Query& q) const {
    if (numbers) q.SetParam(std::string(kChunkParam), *numbers);
  }
  static constexpr std::string_view kChunkParam = "ChunkMitIDs";
};

// The test for the employees [first, last).
EmployeesTest TestFor(const Prefetch& p, const std::int32_t* first, const std::int32_t* last);
// The test for the employees of the chunk.
EmployeesTest ChunkTest(const Prefetch& p, std::size_t chunk);

enum class Fetched { Rows, Unsplittable, Unordered };

// How many parts a chunk's read of about `expectedRows` rows goes in.
std::size_t PartsFor(const Prefetch& p, std::size_t expectedRows, std::size_t employees);

// One batch statement's read for p's chunk: its statement, or its parts,
// and the slices made of its rows through `builder`. It is sent alone
// (FetchBatch) or together with other batches' reads (SendTogether).
class BatchRead {
 public:
  BatchRead(Prefetch& p, const BatchStatement& statement, const std::vector<std::pair<std::string, Value>>& params,
            std::string_view employeeColumn, SliceBuilder& builder)
      : p_(p), builder_(builder), seen_(Chunks().batchRowsSeen[statement.text]) {
    const auto [first, last] = ChunkBounds(p, p.chunk);
    employees_ = std::max<std::size_t>(last - first, 1);
    const std::size_t expectedRows = seen_.employees == 0 ? 0 : seen_.rows * employees_ / seen_.employees;
    rows_.emplace(statement.orderColumns, employeeColumn, builder, p.db, expectedRows);
    // A failing sink leaves the rows behind it to the read alone: the
    // reads sent with it go on, and the failure meets this read's caller.
    sink_ = [this](const std::vector<std::string>& names, std::vector<Value>& row) {
      if (sinkError_) return;
      try {
        rows_->Add(names, row);
      } catch (...) {
        sinkError_ = std::current_exception();
      }
    };
    const auto add = [&](const EmployeesTest& test) {
      db::Query& q = queries_.emplace_back(*p.db);
      q.SetSQL(WithChunk(statement.text, test.text));
      for (const auto& [name, value] : params) q.SetParam(name, value);
      test.SetOn(q);
      // Inside a transaction a failed batch must leave it usable for the
      // employee's own statement (a guard costs a round trip, and keeps a
      // statement from going along with others).
      q.SetGuarded(p.db->InTransaction());
    };
    const std::size_t count = PartsFor(p, expectedRows, last - first);
    if (count <= 1) {
      add(ChunkTest(p, p.chunk));
      return;
    }
    std::vector<std::int32_t> ids(p.order.begin() + static_cast<std::ptrdiff_t>(first),
                                  p.order.begin() + static_cast<std::ptrdiff_t>(last));
    std::sort(ids.begin(), ids.end());
    queries_.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t from = ids.size() * k / count, to = ids.size() * (k + 1) / count;
      add(TestFor(p, ids.data() + from, ids.data() + to));
    }
  }
  BatchRead(const BatchRead&) = delete;
  BatchRead& operator=(const BatchRead&) = delete;

  // The statements, in the order their rows come.
  std::vector<db::Query>& Queries() { return queries_; }
  const db::RowSink& Sink() const { return sink_; }
  // Its statements went with others' (SendTogether): Open sends none.
  void MarkSentTogether() { sentTogether_ = true; }

  // Opens the statements not open yet, in their order: the first sends the
  // others along. A statement that could not go along (nor the ones behind
  // it) runs at its own Open, so the rows still come statement after
  // statement.
  void Open() {
    // A chunk's rows are bounded by the chunk (the whole selection in one
    // chunk is not); the engine then hands them over as it decodes them
    // (PostgreSQL from the result taken whole, SQLite as it steps).
    std::optional<db::BoundedReadScope> bounded;
    if (p_.chunkSize != 0) bounded.emplace(sink_);
    if (!sentTogether_ && queries_.size() > 1) {
      std::vector<db::Query*> along;
      for (std::size_t k = 1; k < queries_.size(); ++k) along.push_back(&queries_[k]);
      queries_.front().OpenSendingAhead(along);
    }
    for (db::Query& q : queries_) {
      if (!q.Active()) q.Open();
    }
  }

  // The slices, once every statement is open (only for Fetched::Rows). A
  // failure of the sink is thrown here.
  Fetched Finish(std::unique_ptr<EmployeeSlices>& slices) {
    BatchRows& rows = *rows_;
    for (db::Query& q : queries_) {
      db::ResultSet fetched = q.TakeResult();
      if (!rows.Begun()) rows.Begin(fetched.names);
      for (std::vector<Value>& row : fetched.rows) {
        rows.Add(fetched.names, row);
        row = {};  // the values go as the rows are taken
      }
    }
    if (sinkError_) std::rethrow_exception(sinkError_);
    if (!rows.Splittable()) return Fetched::Unsplittable;
    if (rows.Unordered()) return Fetched::Unordered;
    seen_ = {rows.Order().size(), employees_};
    slices = builder_.Finish(rows.Order());
    return Fetched::Rows;
  }

 private:
  Prefetch& p_;
  SliceBuilder& builder_;
  RowsSeen& seen_;
  std::size_t employees_ = 1;
  std::optional<BatchRows> rows_;
  db::RowSink sink_;
  std::exception_ptr sinkError_;
  std::vector<db::Query> queries_;
  bool sentTogether_ = false;
};

// Runs a batch statement for p's chunk and makes its slices through
// `builder` (only for Fetched::Rows). Database errors reach the caller.
Fetched FetchBatch(Prefetch& p, const BatchStatement& statement,
                   const std::vector<std::pair<std::string, Value>>& params, std::string_view employeeColumn,
                   SliceBuilder& builder, std::unique_ptr<EmployeeSlices>& slices);

// Sends the statements of several batch reads for p's chunk together, each
// read's rows to its own sink: the server computes and sends the next
// statement's rows while one's are decoded, and the round trips overlap.
// The first read's failure is thrown; a statement behind it that did not
// come along (it failed, or one before it did) runs at its read's Open.
void SendTogether(Prefetch& p, const std::vector<BatchRead*>& reads);

// The rows of a statement by RecNo ("RecNo = :RecNo" its only parameter)
// for p's chunk; failed when the statement cannot be read so.
std::shared_ptr<const RowsByRecNo> FetchRowsByRecNo(Prefetch& p, const std::string& sql, std::size_t paramCount);

}  // namespace kalvex::run_prefetch_detail
