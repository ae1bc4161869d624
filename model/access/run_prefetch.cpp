#include "model/access/run_prefetch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/access/run_read_ahead.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/bounded_read.h"
#include "platform/db/query.h"
#include "platform/db/statement_clock.h"

namespace kalvex {

namespace {

using run_prefetch_detail::EmployeeSlices;
using run_prefetch_detail::ReadAheadJob;
using run_prefetch_detail::ReadAheadThread;
using run_prefetch_detail::SliceBuilder;

constexpr std::string_view kEmployeeTest = "MitID = :MitID";
// Batches of one statement with different parameters (another date range,
// as an employee who joined during the range asks): each fetches for the
// whole chunk, so past a few the employees read their own rows.
constexpr int kBatchesPerStatement = 2;
constexpr std::size_t kNoChunk = static_cast<std::size_t>(-1);

// The database values of a batch by employee, for OpenForEmployee.
class ValueSlices final : public EmployeeSlices {
 public:
  std::vector<std::string> names;
  std::unordered_map<std::int32_t, std::vector<std::vector<Value>>> byEmployee;
};

// One batch statement for the current chunk. An employee's rows are handed
// over, not copied: a run asks each statement once; asked again, the
// employee reads the table.
struct Batch {
  std::unique_ptr<EmployeeSlices> slices;
  // By the employee's place in the chunk: a flag per place costs the run
  // less than a set of numbers each employee is put into.
  std::vector<bool> handedOver;
};

// A batch statement: the text for a chunk of employees with "{chunk}" in
// place of the employee test (empty when the statement is not one the batch
// can take), and the columns of the employee's ORDER BY when the rows are
// put in that order here.
struct BatchStatement {
  std::string text;
  // Names the statement in the keys of its batches, in place of its long
  // text: a key is made at every ask. Each statement made gets a number of
  // its own (Prefetch::lastBatchStatementId).
  std::string keyName;
  std::vector<std::string> orderColumns;  // empty: the text orders by MitID and them itself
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

struct Prefetch;

// The selection as a run hands it to its reader: the reader's prefetch
// takes it over with the first job of the run.
struct ReaderSelection {
  std::vector<std::int32_t> order;
  std::unordered_map<std::int32_t, std::size_t> position;
  std::size_t chunkSize = 0;
};

// A batch statement read for the next chunk on the reader thread.
class BatchJob final : public ReadAheadJob {
 public:
  std::shared_ptr<const ReaderSelection> selection;
  std::size_t chunk = 0;
  BatchStatement statement;
  std::vector<std::pair<std::string, Value>> params;
  std::string employeeColumn;
  std::unique_ptr<SliceBuilder> builder;
  // The outcome: the slices, or nothing when the batch could not be split
  // or ordered here (the run then fetches in place and finds out itself).
  std::unique_ptr<EmployeeSlices> slices;
  bool remembered = false;  // posted because the last run read it in place (PostRememberedChunkReads)

  void Run(db::Database& reader) override;
  // The batches of one chunk queued together go together: their
  // statements are sent in one go (SendTogether).
  bool JoinsWith(const ReadAheadJob& next) const override;
  bool WaitsForJoiners() const override { return true; }
  void RunTogether(db::Database& reader, const std::vector<ReadAheadJob*>& jobs) override;
};

// The rows by RecNo of a per-employee table, read for the next chunk.
class RecNoJob final : public ReadAheadJob {
 public:
  std::shared_ptr<const ReaderSelection> selection;
  std::size_t chunk = 0;
  std::string sql;
  std::shared_ptr<const RowsByRecNo> rows;
  bool remembered = false;  // as BatchJob's

  void Run(db::Database& reader) override;
};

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
Prefetch& State() {
  static thread_local Prefetch state;
  return state;
}

// Appends a parameter value to a key so that any two values differ: the
// kind, then the number's bytes (a date-time to the last bit) or the text.
void AppendParam(std::string& key, const Value& v) {
  key += static_cast<char>('0' + static_cast<int>(v.Kind()));
  switch (v.Kind()) {
    case ValueKind::Null: return;
    case ValueKind::Text:
    case ValueKind::Bytes: key += *(v.TextIf() ? v.TextIf() : v.BytesIf()); return;
    case ValueKind::Integer: {
      const std::int64_t n = v.AsInt64();
      key.append(reinterpret_cast<const char*>(&n), sizeof n);
      return;
    }
    case ValueKind::Boolean: key += v.AsBool() ? '1' : '0'; return;
    default: {
      const double d = v.AsDouble();
      key.append(reinterpret_cast<const char*>(&d), sizeof d);
      return;
    }
  }
}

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

// The employees of the selection in the order a batch visits them, read
// once; empty when there is none.
void ReadSelection(Prefetch& p) {
  if (p.selectionRead) return;
  p.selectionRead = true;
  if (!p.db->TableExists("##mitsel")) return;
  db::Query q(*p.db);
  q.Add("SELECT RecNo FROM ##mitsel ORDER BY iSortOrder, RecNo");
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const std::int32_t mitID = q.AsInt("RecNo");
    if (p.position.emplace(mitID, p.order.size()).second) p.order.push_back(mitID);
  }
}

// The chunk of a selected employee.
std::size_t ChunkOf(const Prefetch& p, std::size_t place) { return p.chunkSize == 0 ? 0 : place / p.chunkSize; }

// Whether the selection has a chunk after `chunk`.
bool HasChunkAfter(const Prefetch& p, std::size_t chunk) {
  return p.chunkSize != 0 && (chunk + 1) * p.chunkSize < p.order.size();
}

// The places in the selection's order of a chunk's first employee and of
// the one after its last.
std::pair<std::size_t, std::size_t> ChunkBounds(const Prefetch& p, std::size_t chunk) {
  const std::size_t first = p.chunkSize == 0 ? 0 : chunk * p.chunkSize;
  const std::size_t last = p.chunkSize == 0 ? p.order.size() : std::min(p.order.size(), first + p.chunkSize);
  return {first, last};
}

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

EmployeesTest TestFor(const Prefetch& p, const std::int32_t* first, const std::int32_t* last) {
  const bool array = p.db->GetEngine() == db::Engine::PostgreSQL;
  std::string numbers = array ? "{" : "";
  for (const std::int32_t* at = first; at != last; ++at) {
    if (at != first) numbers += ',';
    numbers += std::to_string(*at);
  }
  if (!array) return {"MitID IN (" + numbers + ")", std::nullopt};
  return {"MitID = ANY(:" + std::string(EmployeesTest::kChunkParam) + ")", Value(numbers + "}")};
}

EmployeesTest ChunkTest(const Prefetch& p, std::size_t chunk) {
  const auto [first, last] = ChunkBounds(p, chunk);
  return TestFor(p, p.order.data() + first, p.order.data() + last);
}

// The plain column names of an ORDER BY list ("Datum,Zeit,RecNo"), or
// nothing when a term is more (an expression, DESC, a collation).
std::vector<std::string> PlainOrderColumns(std::string_view list) {
  const auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  std::vector<std::string> columns;
  std::size_t at = 0;
  while (at <= list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string_view::npos) end = list.size();
    std::string_view term = list.substr(at, end - at);
    while (!term.empty() && term.front() == ' ') term.remove_prefix(1);
    while (!term.empty() && term.back() == ' ') term.remove_suffix(1);
    if (term.size() > 4 && db::AsciiLower(std::string(term.substr(term.size() - 4))) == " asc") {
      term.remove_suffix(4);
      while (!term.empty() && term.back() == ' ') term.remove_suffix(1);
    }
    if (term.empty() || std::isdigit(static_cast<unsigned char>(term.front())) != 0) return {};
    for (const char c : term) {
      if (!isNameChar(c)) return {};
    }
    columns.emplace_back(term);
    at = end + 1;
  }
  return columns;
}

// Where the text holds the test, once and as whole words ("XMitID = :MitID"
// or "MitID = :MitIDs" name other things); npos otherwise.
std::size_t FindTestOnce(const std::string& sql, std::string_view test) {
  const std::size_t at = sql.find(test);
  if (at == std::string::npos || sql.find(test, at + 1) != std::string::npos) return std::string::npos;
  const auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  const std::size_t end = at + test.size();
  if ((at > 0 && isNameChar(sql[at - 1])) || (end < sql.size() && isNameChar(sql[end]))) return std::string::npos;
  return at;
}

// On SQLite an ORDER BY that starts with MitID and goes on with columns no
// index holds in that order makes the engine sort the rows of every equal
// index prefix apart, which cost more than the rest of the bookings' read.
// So a batch asks for MitID order only (the employee index gives it) and
// puts each employee's rows in the statement's order here; for a total
// order (one with RecNo) the rows are the same as the statement would give.
BatchStatement MakeBatchStatement(const std::string& sql, std::string_view employeeColumn) {
  const std::size_t at = FindTestOnce(sql, kEmployeeTest);
  if (at == std::string::npos) return {};
  BatchStatement batch;
  batch.text = sql.substr(0, at) + "{chunk}" + sql.substr(at + kEmployeeTest.size());
  const std::size_t order = batch.text.rfind("ORDER BY ");
  if (order == std::string::npos) {
    batch.text.append(" ORDER BY ").append(employeeColumn);
    return batch;
  }
  batch.orderColumns = PlainOrderColumns(std::string_view(batch.text).substr(order + 9));
  if (batch.orderColumns.empty()) {
    batch.text.insert(order + 9, std::string(employeeColumn) + ", ");
  } else {
    batch.text.replace(order + 9, std::string::npos, employeeColumn);
  }
  return batch;
}

// The batch statement that leaves the whole order to the engine.
BatchStatement MakeOrderedBatchStatement(const std::string& sql, std::string_view employeeColumn) {
  BatchStatement batch = MakeBatchStatement(sql, employeeColumn);
  if (batch.orderColumns.empty()) return batch;
  const std::size_t order = sql.rfind("ORDER BY ");
  batch.text = MakeBatchStatement(sql.substr(0, order), employeeColumn).text;  // "... ORDER BY MitID"
  batch.text += ", " + sql.substr(order + 9);
  batch.orderColumns.clear();
  return batch;
}

// Takes the rows of a batch as they come: the employee of each, and, when
// the batch was fetched in MitID order only, the keys that put each
// employee's rows in the order of its statement (by MitID, then the keys;
// for a total order, one with RecNo, the rows are those the statement
// would give). A key that is a text or null, which the engines order by
// rules of their own (collations, nulls first or last), makes the rows
// unordered here; the caller then fetches in the statement's order.
class BatchRows {
 public:
  // `expectedRows`: about how many rows are coming (0: unknown), so that
  // the row lists grow once rather than by doubling through the chunk.
  BatchRows(const std::vector<std::string>& orderColumns, std::string_view employeeColumn,
            run_prefetch_detail::SliceBuilder& builder, db::Database* db, std::size_t expectedRows)
      : orderColumns_(orderColumns),
        employeeColumn_(employeeColumn),
        builder_(builder),
        db_(db),
        expectedRows_(expectedRows),
        // The lists a thread kept from the chunk before (see
        // KeepSpareRecords): allocated afresh for each chunk they were met
        // page by page again.
        keyValues_(std::move(run_prefetch_detail::SpareRecords<OrderKey>())),
        order_(std::move(run_prefetch_detail::SpareRecords<OrderList::value_type>())) {
    keyValues_.clear();
    order_.clear();
  }
  ~BatchRows() {
    run_prefetch_detail::KeepSpareRecords(keyValues_);
    run_prefetch_detail::KeepSpareRecords(order_);
  }
  BatchRows(const BatchRows&) = delete;
  BatchRows& operator=(const BatchRows&) = delete;

  void Add(const std::vector<std::string>& names, std::vector<Value>& row) {
    if (!begun_) Begin(names);
    if (mitColumn_ < 0 || unordered_) return;
    const std::int32_t owner = VarAsIntDef(row[static_cast<std::size_t>(mitColumn_)], 0);
    const std::size_t keysBefore = keyValues_.size();
    for (const std::size_t k : keys_) {
      const Value& v = row[k];
      const ValueKind kind = v.Kind();
      if (kind == ValueKind::Null || kind == ValueKind::Text) {
        unordered_ = true;
        return;
      }
      keyValues_.push_back(kind == ValueKind::Integer ? OrderKey{v.AsInt64(), 0, true}
                                                      : OrderKey{0, v.AsDouble(), false});
    }
    if (!builder_.Add(row)) {
      keyValues_.resize(keysBefore);
      return;
    }
    order_.emplace_back(owner, static_cast<std::uint32_t>(order_.size()));
  }

  // The result's columns: before its first row, or for a result without
  // rows, whose columns still tell whether it can be split.
  void Begin(const std::vector<std::string>& names) {
    begun_ = true;
    mitColumn_ = db::ColumnIndex(names, employeeColumn_);
    for (const std::string& column : orderColumns_) {
      const int at = db::ColumnIndex(names, column);
      if (at < 0) {
        unordered_ = true;
        break;
      }
      keys_.push_back(static_cast<std::size_t>(at));
    }
    builder_.Begin(names, db_);
    if (expectedRows_ == 0 || mitColumn_ < 0 || unordered_) return;
    keyValues_.reserve(expectedRows_ * keys_.size());
    order_.reserve(expectedRows_);
    builder_.Reserve(expectedRows_);
  }

  bool Begun() const { return begun_; }
  // Whether the result answers the employee column, by which it is split.
  bool Splittable() const { return mitColumn_ >= 0; }
  bool Unordered() const { return unordered_; }

  // The rows by employee in the order of the employee's statement.
  const std::vector<std::pair<std::int32_t, std::uint32_t>>& Order() {
    const std::size_t n = keys_.size();
    const auto compare = [](const OrderKey& a, const OrderKey& b) {
      if (a.integer && b.integer) return a.i < b.i ? -1 : (b.i < a.i ? 1 : 0);
      const double x = a.AsDouble(), y = b.AsDouble();
      return x < y ? -1 : (y < x ? 1 : 0);
    };
    const auto less = [&](const std::pair<std::int32_t, std::uint32_t>& a,
                          const std::pair<std::int32_t, std::uint32_t>& b) {
      if (a.first != b.first) return a.first < b.first;
      for (std::size_t k = 0; k < n; ++k) {
        if (const int c = compare(keyValues_[a.second * n + k], keyValues_[b.second * n + k]); c != 0) return c < 0;
      }
      return false;
    };
    if (!std::is_sorted(order_.begin(), order_.end(), less)) std::stable_sort(order_.begin(), order_.end(), less);
    return order_;
  }

 private:
  const std::vector<std::string>& orderColumns_;
  std::string_view employeeColumn_;
  run_prefetch_detail::SliceBuilder& builder_;
  db::Database* db_;
  std::size_t expectedRows_;
  bool begun_ = false;
  bool unordered_ = false;
  int mitColumn_ = -1;
  // A row's order key as a plain number: compared as the engine's numbers
  // are, integers exactly, anything else as a double. A database value each
  // (48 bytes) made about 3 MB per chunk of bookings.
  struct OrderKey {
    std::int64_t i = 0;
    double d = 0;
    bool integer = false;
    double AsDouble() const { return integer ? static_cast<double>(i) : d; }
  };
  using OrderList = std::vector<std::pair<std::int32_t, std::uint32_t>>;

  std::vector<std::size_t> keys_;    // positions of the order columns
  std::vector<OrderKey> keyValues_;  // the keys of the rows taken, row after row
  OrderList order_;                  // employee and payload number
};

std::string WithChunk(const std::string& text, const std::string& test) {
  std::string sql = text;
  return sql.replace(sql.find("{chunk}"), 7, test);
}

// The selected employee's chunk becomes the one held; the batches of the
// chunk before are dropped.
void EnterChunk(Prefetch& p, std::size_t chunk) {
  if (p.chunk == chunk) return;
  p.batches.clear();
  p.batchCounts.clear();
  p.rowsByRecNo.clear();
  if (p.chunk != kNoChunk && chunk == p.chunk + 1) {
    // What the reader read ahead becomes the chunk's; it reads on for the
    // chunk after as this one fetches its statements.
    p.heldBatchJobs = std::move(p.nextBatchJobs);
    p.heldRecNoJobs = std::move(p.nextRecNoJobs);
  } else {
    if (p.reader) p.reader->DropQueued();
    p.heldBatchJobs.clear();
    p.heldRecNoJobs.clear();
  }
  p.nextBatchJobs.clear();
  p.nextRecNoJobs.clear();
  p.chunk = chunk;
}

// Keeps the rows as database values, for OpenForEmployee.
class ValueSliceBuilder final : public run_prefetch_detail::SliceBuilder {
 public:
  void Begin(const std::vector<std::string>& names, db::Database*) override {
    names_ = names;
    rows_.clear();
  }
  void Reserve(std::size_t rows) override { rows_.reserve(rows); }
  bool Add(std::vector<Value>& row) override {
    rows_.push_back(std::move(row));
    return true;
  }
  std::unique_ptr<SliceBuilder> Another() const override { return std::make_unique<ValueSliceBuilder>(); }
  std::unique_ptr<EmployeeSlices> Finish(const std::vector<std::pair<std::int32_t, std::uint32_t>>& order) override {
    auto slices = std::make_unique<ValueSlices>();
    slices->names = std::move(names_);
    run_prefetch_detail::ForEachEmployeeRun(order, [&](std::int32_t owner, std::size_t from, std::size_t to) {
      std::vector<std::vector<Value>>& own = slices->byEmployee[owner];
      own.reserve(own.size() + (to - from));
      for (std::size_t k = from; k < to; ++k) own.push_back(std::move(rows_[order[k].second]));
    });
    rows_.clear();
    return slices;
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::vector<Value>> rows_;
};

// The parameters of an employee's statement but the employee's own, for the
// statement of its chunk.
std::vector<std::pair<std::string, Value>> BatchParams(const db::Query& q) {
  std::vector<std::pair<std::string, Value>> params;
  for (const auto& [name, value] : q.Params()) {
    if (name != "mitid") params.emplace_back(name, value);
  }
  return params;
}

enum class Fetched { Rows, Unsplittable, Unordered };

// A chunk's large read on PostgreSQL goes in parts, each for a run of the
// chunk's employees in MitID order, all sent at once: while the rows of one
// part are decoded, the server computes and sends the next (it spends far
// longer writing a large result as text than finding its rows), where one
// statement would leave it idle while its whole result is decoded. Parts
// in MitID order keep the rows in the batch's order. A part is worth it
// from a few thousand rows on; smaller reads keep their one statement.
constexpr std::size_t kRowsPerPart = 4000;
// The number of parts measured. Every part runs the chunk's one statement
// text (see TestFor), so more parts would cost a statement each, not a
// kept statement each.
constexpr std::size_t kMostParts = 3;

std::atomic<std::size_t>& RowsPerPart() {
  static std::atomic<std::size_t> rows{kRowsPerPart};
  return rows;
}

std::size_t PartsFor(const Prefetch& p, std::size_t expectedRows, std::size_t employees) {
  if (p.chunkSize == 0 || p.db->GetEngine() != db::Engine::PostgreSQL || p.db->InTransaction()) return 1;
  return std::max<std::size_t>(1, std::min({expectedRows / RowsPerPart().load(), kMostParts, employees}));
}

// One batch statement's read for p's chunk: its statement, or its parts,
// and the slices made of its rows through `builder`. It is sent alone
// (FetchBatch) or together with other batches' reads (SendTogether).
class BatchRead {
 public:
  BatchRead(Prefetch& p, const BatchStatement& statement, const std::vector<std::pair<std::string, Value>>& params,
            std::string_view employeeColumn, SliceBuilder& builder)
      : p_(p), builder_(builder), seen_(p.batchRowsSeen[statement.text]) {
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
                   SliceBuilder& builder, std::unique_ptr<EmployeeSlices>& slices) {
  BatchRead read(p, statement, params, employeeColumn, builder);
  read.Open();
  return read.Finish(slices);
}

// Sends the statements of several batch reads for p's chunk together, each
// read's rows to its own sink: the server computes and sends the next
// statement's rows while one's are decoded, and the round trips overlap.
// The first read's failure is thrown; a statement behind it that did not
// come along (it failed, or one before it did) runs at its read's Open.
void SendTogether(Prefetch& p, const std::vector<BatchRead*>& reads) {
  std::vector<db::Query*> along;
  std::vector<const db::RowSink*> sinks;
  for (BatchRead* read : reads) {
    read->MarkSentTogether();
    for (db::Query& q : read->Queries()) {
      if (&q == &reads.front()->Queries().front()) continue;
      along.push_back(&q);
      sinks.push_back(&read->Sink());
    }
  }
  std::optional<db::BoundedReadScope> bounded;
  if (p.chunkSize != 0) bounded.emplace(reads.front()->Sink());
  reads.front()->Queries().front().OpenSendingAhead(along, sinks);
}

constexpr std::string_view kRecNoTest = "RecNo = :RecNo";

// The rows of a statement by RecNo ("RecNo = :RecNo" its only parameter)
// for p's chunk; failed when the statement cannot be read so.
std::shared_ptr<const RowsByRecNo> FetchRowsByRecNo(Prefetch& p, const std::string& sql, std::size_t paramCount) {
  auto rows = std::make_shared<RowsByRecNo>();
  const std::size_t at = FindTestOnce(sql, kRecNoTest);
  if (at == std::string::npos || paramCount != 1) {
    rows->failed = true;
    return rows;
  }
  const std::size_t end = at + kRecNoTest.size();
  db::Query all(*p.db);
  const EmployeesTest chunkTest = ChunkTest(p, p.chunk);
  all.SetSQL(sql.substr(0, at) + chunkTest.text + sql.substr(end));
  all.SetGuarded(true);
  chunkTest.SetOn(all);
  try {
    std::optional<db::BoundedReadScope> bounded;  // as the batches
    if (p.chunkSize != 0) bounded.emplace();
    all.Open();
  } catch (const db::DbError&) {
    rows->failed = true;
    return rows;
  }
  db::ResultSet fetched = all.TakeResult();
  const int recNoColumn = db::ColumnIndex(fetched.names, "RecNo");
  if (recNoColumn < 0) {
    rows->failed = true;
    return rows;
  }
  rows->names = std::move(fetched.names);
  for (std::vector<Value>& row : fetched.rows) {
    const std::int32_t recNo = VarAsIntDef(row[static_cast<std::size_t>(recNoColumn)], 0);
    rows->rows.emplace(recNo, std::move(row));  // RecNo is the key: one row each
  }
  return rows;
}

// ---- reading the next chunk ahead ----

// A lock wait on the reader (the run's own transaction, say, altering a
// table) ends soon: the run then reads in place.
constexpr int kReaderTimeoutMs = 2000;

std::function<void(db::Database&, std::size_t)>& ReadAheadHook() {
  static std::function<void(db::Database&, std::size_t)> hook;
  return hook;
}

// A reader whose session ends this long after its last job: Runwatch
// recalculates every few minutes, and a session kept longer would only hold
// a server process.
constexpr std::chrono::minutes kReaderIdleClose{10};

std::atomic<std::int64_t>& ReaderIdleCloseMs() {
  static std::atomic<std::int64_t> ms{std::chrono::duration_cast<std::chrono::milliseconds>(kReaderIdleClose).count()};
  return ms;
}

// Gives p's run a reader. On PostgreSQL the reader of the thread's last run
// on the same database is taken again: a new session starts with an empty
// statement cache and a server process whose caches are cold, which made
// its reads take longer than the run's own. It is checked at the start of
// each run (a session the server ended is opened again) and ends with the
// thread, with a run on another database, or when idle (kReaderIdleClose).
// On SQLite it ends with the prefetch: a connection kept open there would
// keep the file in use between runs, where an exclusive open must be the
// only one.
void JoinReader(Prefetch& p) {
  db::ConnectionParams params = p.db->Conn().Params();
  params.exclusive = false;
  params.createIfMissing = false;
  params.timeoutMs = params.timeoutMs <= 0 ? kReaderTimeoutMs : std::min(params.timeoutMs, kReaderTimeoutMs);
  p.keepReader = params.engine == db::Engine::PostgreSQL;
  // A reader that could not connect is tried again with each run.
  if (p.reader && (!p.reader->Serves(params) || p.reader->Unavailable())) p.reader.reset();
  if (!p.reader) {
    // The reader thread answers its own decoders' look-ups through a
    // prefetch of its own over the same selection, on its own connection;
    // each job brings the selection of its run.
    p.reader = std::make_unique<ReadAheadThread>(
        std::move(params), [](db::Database&) {}, [] { CloseRunPrefetch(); },
        p.keepReader ? std::chrono::milliseconds(ReaderIdleCloseMs().load()) : std::chrono::milliseconds::zero());
  } else {
    p.reader->CheckSession();
    if (p.keepReader) p.reader->SetIdleClose(std::chrono::milliseconds(ReaderIdleCloseMs().load()));
  }
  auto selection = std::make_shared<ReaderSelection>();
  selection->order = p.order;
  selection->position = p.position;
  selection->chunkSize = p.chunkSize;
  p.readerSelection = std::move(selection);
}

// On the reader thread: makes its prefetch the one of the job's run (a new
// run starts it afresh: master look-ups are answered anew in each run).
// False when the reader's database is not the one the job runs on.
bool TakeSelection(db::Database& reader, const std::shared_ptr<const ReaderSelection>& selection) {
  Prefetch& r = State();
  if (r.heldSelection == selection && r.db == &reader) return true;
  CloseRunPrefetch();
  if (!reader.Connected()) return false;
  r.active = true;
  r.db = &reader;
  r.selectionRead = true;
  r.order = selection->order;
  r.position = selection->position;
  r.chunkSize = selection->chunkSize;
  r.readAhead = RunReadAhead::Never;
  r.heldSelection = selection;
  return true;
}

// Frees what the reader's prefetch holds of the run before.
class ReleaseJob final : public ReadAheadJob {
 public:
  void Run(db::Database&) override { CloseRunPrefetch(); }
};

// Whether the statement `text` may be read for the chunk after p's.
bool MayReadAhead(Prefetch& p, const std::string& text) {
  if (p.readAhead == RunReadAhead::Never || p.chunkSize == 0 || p.chunk == kNoChunk) return false;
  if (p.readAhead == RunReadAhead::ByEngine && p.db->GetEngine() != db::Engine::PostgreSQL) return false;
  if (!HasChunkAfter(p, p.chunk)) return false;
  // The reader's connection has no temporary tables of the run's.
  if (text.find('#') != std::string::npos) return false;
  // Rows the run wrote and has not committed the reader would not see.
  if (p.db->Exclusive() || p.db->InTransaction()) return false;
  if (!p.readerSelection) JoinReader(p);
  return true;
}

// The job read ahead for p's chunk under `key`, once it is done; nothing
// when there is none or it did not run. The statements it sent count as the
// run's, the reader's time in the layer does not.
template <class Job>
std::shared_ptr<Job> TakeReadAhead(Prefetch& p, std::unordered_map<std::string, std::shared_ptr<Job>>& held,
                                   const std::string& key) {
  const auto it = held.find(key);
  if (it == held.end()) return nullptr;
  std::shared_ptr<Job> job = std::move(it->second);
  held.erase(it);
  if (p.db->InTransaction() || !p.reader->Await(*job)) return nullptr;
  for (std::int64_t i = 0; i < job->statements; ++i) db::CountThreadStatement();
  run_prefetch_detail::CountReadAheadTaken();
  return job;
}

void PostRememberedChunkReads(Prefetch& p);

// The batch statement of a remembered ask as this run knows it (taken
// over from the last run where this run has not asked it yet, with a key
// name of this run's), and its batch's key in `key`; nullptr where that
// statement does not go in batches.
const BatchStatement* RememberedBatch(Prefetch& p, const ChunkAsk& ask, std::string& key) {
  auto known = p.batchTexts.find(ask.sql);
  if (known == p.batchTexts.end()) {
    known = p.batchTexts.emplace(ask.sql, ask.statement).first;
    known->second.keyName = std::to_string(++p.lastBatchStatementId);
  }
  if (known->second.text.empty()) return nullptr;
  KeyOf(key, ask.kind, known->second.keyName, ask.params, {});
  return &known->second;
}

// Notes a read p's chunk read in place though the run reads ahead (no
// chunk before asked it, or the reader could not read it), or took from the
// reader only because the last run had noted it; in the first chunk the
// batches (FetchFirstChunkTogether).
void RememberChunkAsk(Prefetch& p, ChunkAsk ask) {
  if (!p.readerSelection || p.chunk == kNoChunk || (p.chunk == 0 && !ask.builder)) return;
  if (p.chunkAsks.empty()) p.chunkAsksOn = p.db->Conn().Params();
  p.chunkAsks.push_back(std::move(ask));
}

void ReadBatchAhead(Prefetch& p, const std::string& key, const BatchStatement& statement,
                    std::vector<std::pair<std::string, Value>> params, std::string_view employeeColumn,
                    const SliceBuilder& builder) {
  if (p.nextBatchJobs.count(key) != 0 || !MayReadAhead(p, statement.text)) return;
  auto job = std::make_shared<BatchJob>();
  job->selection = p.readerSelection;
  job->chunk = p.chunk + 1;
  job->statement = statement;
  job->params = std::move(params);
  job->employeeColumn = employeeColumn;
  job->builder = builder.Another();
  p.nextBatchJobs.emplace(key, job);
  p.reader->Post(std::move(job));
  PostRememberedChunkReads(p);
}

void ReadRecNoAhead(Prefetch& p, const std::string& sql) {
  if (p.nextRecNoJobs.count(sql) != 0 || !MayReadAhead(p, sql)) return;
  auto job = std::make_shared<RecNoJob>();
  job->selection = p.readerSelection;
  job->chunk = p.chunk + 1;
  job->sql = sql;
  p.nextRecNoJobs.emplace(sql, job);
  p.reader->Post(std::move(job));
  PostRememberedChunkReads(p);
}

// With the first read posted for the chunk after p's: the reads the
// thread's last run asked first in that chunk (a close's child rows, which
// the first closes in the selection ask), posted too, so that the chunk's
// reads go together and none is read on the run's thread when the chunk
// asks it, where the chunk before never asked it. A remembered read this
// run does not ask is dropped with its chunk.
void PostRememberedChunkReads(Prefetch& p) {
  const std::size_t next = p.chunk + 1;
  if (p.rememberedPostedFor == next) return;
  p.rememberedPostedFor = next;
  if (p.lastChunkAsks.empty() || p.lastChunkAsksChunkSize != p.chunkSize ||
      !run_prefetch_detail::SameDatabase(p.lastChunkAsksOn, p.db->Conn().Params())) {
    return;
  }
  // The batches first: a read by RecNo does not join them.
  for (const ChunkAsk& ask : p.lastChunkAsks) {
    if (ask.chunk != next || !ask.builder) continue;
    std::string key;
    const BatchStatement* statement = RememberedBatch(p, ask, key);
    if (statement == nullptr || p.nextBatchJobs.count(key) != 0) continue;
    ReadBatchAhead(p, key, *statement, ask.params, ask.employeeColumn, *ask.builder);
    if (const auto job = p.nextBatchJobs.find(key); job != p.nextBatchJobs.end()) job->second->remembered = true;
  }
  for (const ChunkAsk& ask : p.lastChunkAsks) {
    if (ask.chunk != next || ask.builder || p.nextRecNoJobs.count(ask.sql) != 0) continue;
    ReadRecNoAhead(p, ask.sql);
    if (const auto job = p.nextRecNoJobs.find(ask.sql); job != p.nextRecNoJobs.end()) job->second->remembered = true;
  }
}

// The first chunk's first batch read: the run's thread reads it in place,
// and on PostgreSQL sends with it the first chunk's other batch reads the
// thread's last run asked, in one pipeline (the server computes the next
// while one's rows are decoded, and the run's thread does not wait for a
// round trip at each read). Those are kept as the chunk's batches, as if
// asked, and read ahead for the next chunk; one that fails, or whose rows
// cannot be split or ordered here, is left to its ask. An error of the
// asked read is thrown as FetchBatch throws it.
Fetched FetchFirstChunkTogether(Prefetch& p, const std::string& key, const BatchStatement& statement,
                                const std::vector<std::pair<std::string, Value>>& params,
                                std::string_view employeeColumn, SliceBuilder& builder,
                                std::unique_ptr<EmployeeSlices>& slices) {
  struct Other {
    const ChunkAsk* ask;
    std::string key;
    const BatchStatement* statement;
    std::unique_ptr<SliceBuilder> builder;
  };
  std::vector<Other> others;
  if (!p.firstChunkSent && !p.lastChunkAsks.empty() && p.lastChunkAsksChunkSize == p.chunkSize &&
      p.db->GetEngine() == db::Engine::PostgreSQL && !p.db->InTransaction() &&
      run_prefetch_detail::SameDatabase(p.lastChunkAsksOn, p.db->Conn().Params())) {
    for (const ChunkAsk& ask : p.lastChunkAsks) {
      if (ask.chunk != 0 || !ask.builder) continue;
      std::string otherKey;
      const BatchStatement* statement = RememberedBatch(p, ask, otherKey);
      if (statement == nullptr || otherKey == key || p.batches.count(otherKey) != 0) continue;
      others.push_back({&ask, std::move(otherKey), statement, ask.builder->Another()});
    }
  }
  p.firstChunkSent = true;
  if (others.empty()) return FetchBatch(p, statement, params, employeeColumn, builder, slices);
  // The reader starts on the next chunk while these are read, as it would
  // at each ask.
  ReadBatchAhead(p, key, statement, params, employeeColumn, builder);
  for (const Other& other : others) {
    ReadBatchAhead(p, other.key, *other.statement, other.ask->params, other.ask->employeeColumn, *other.builder);
  }
  std::vector<std::unique_ptr<BatchRead>> reads;
  reads.push_back(std::make_unique<BatchRead>(p, statement, params, employeeColumn, builder));
  for (Other& other : others) {
    reads.push_back(
        std::make_unique<BatchRead>(p, *other.statement, other.ask->params, other.ask->employeeColumn, *other.builder));
  }
  std::vector<BatchRead*> sent;
  for (const auto& read : reads) sent.push_back(read.get());
  SendTogether(p, sent);
  reads.front()->Open();
  const Fetched fetched = reads.front()->Finish(slices);
  const auto [first, last] = ChunkBounds(p, p.chunk);
  for (std::size_t k = 0; k < others.size(); ++k) {
    Other& other = others[k];
    std::unique_ptr<EmployeeSlices> own;
    try {
      reads[k + 1]->Open();
      if (reads[k + 1]->Finish(own) != Fetched::Rows) continue;
    } catch (const db::DbError&) {
      continue;
    }
    Batch batch;
    batch.slices = std::move(own);
    batch.handedOver.assign(last - first, false);
    p.batches.emplace(other.key, std::move(batch));
    ++p.batchCounts[other.ask->kind + '\x1e' + other.statement->text];
    ChunkAsk ask = *other.ask;
    ask.statement = *other.statement;
    RememberChunkAsk(p, std::move(ask));
  }
  return fetched;
}

void BatchJob::Run(db::Database& reader) {
  if (!TakeSelection(reader, selection)) return;
  Prefetch& r = State();  // the reader thread's
  EnterChunk(r, chunk);
  if (ReadAheadHook()) ReadAheadHook()(reader, chunk);
  if (FetchBatch(r, statement, params, employeeColumn, *builder, slices) != Fetched::Rows) slices.reset();
}

bool BatchJob::JoinsWith(const ReadAheadJob& next) const {
  const auto* other = dynamic_cast<const BatchJob*>(&next);
  return other != nullptr && other->selection == selection && other->chunk == chunk;
}

void BatchJob::RunTogether(db::Database& reader, const std::vector<ReadAheadJob*>& jobs) {
  if (!TakeSelection(reader, selection)) return;
  Prefetch& r = State();  // the reader thread's
  EnterChunk(r, chunk);
  std::vector<std::unique_ptr<BatchRead>> reads;
  std::vector<BatchJob*> owners;
  for (ReadAheadJob* each : jobs) {
    auto& job = static_cast<BatchJob&>(*each);
    try {
      if (ReadAheadHook()) ReadAheadHook()(reader, chunk);
      reads.push_back(std::make_unique<BatchRead>(r, job.statement, job.params, job.employeeColumn, *job.builder));
      owners.push_back(&job);
    } catch (...) {
      job.error = std::current_exception();
    }
  }
  if (reads.empty()) return;
  std::vector<BatchRead*> sent;
  for (const auto& read : reads) sent.push_back(read.get());
  std::size_t from = 0;
  try {
    SendTogether(r, sent);
  } catch (...) {
    owners.front()->error = std::current_exception();
    from = 1;
  }
  for (std::size_t k = from; k < reads.size(); ++k) {
    try {
      reads[k]->Open();
      if (reads[k]->Finish(owners[k]->slices) != Fetched::Rows) owners[k]->slices.reset();
    } catch (...) {
      owners[k]->slices.reset();
      owners[k]->error = std::current_exception();
    }
  }
}

void RecNoJob::Run(db::Database& reader) {
  if (!TakeSelection(reader, selection)) return;
  Prefetch& r = State();  // the reader thread's
  EnterChunk(r, chunk);
  if (ReadAheadHook()) ReadAheadHook()(reader, chunk);
  std::shared_ptr<const RowsByRecNo>& own = r.rowsByRecNo[sql];
  if (!own) own = FetchRowsByRecNo(r, sql, 1);
  rows = own;
}

}  // namespace

void OpenRunPrefetch() {
  CloseRunPrefetch();
  Prefetch& p = State();
  try {
    p.db = &ModelDatabase(nullptr);
  } catch (const db::DbError&) {
    return;  // no main database: the readers read their tables
  }
  p.active = true;
}

void CloseRunPrefetch() {
  Prefetch& p = State();
  if (p.reader && p.keepReader) {
    // Kept for the next run: nothing of this one runs on after it, and
    // what the reader holds of it goes.
    p.reader->Settle();
    p.reader->Post(std::make_shared<ReleaseJob>());
  } else {
    p.reader.reset();  // drops what it has not started and waits for the rest
  }
  if (p.readerSelection) {
    p.lastChunkAsks = std::move(p.chunkAsks);
    p.lastChunkAsksOn = p.chunkAsksOn;
    p.lastChunkAsksChunkSize = p.chunkSize;
  }
  p.chunkAsks.clear();
  p.rememberedPostedFor = kNoChunk;
  p.firstChunkSent = false;
  p.readerSelection.reset();
  p.heldSelection.reset();
  p.heldBatchJobs.clear();
  p.nextBatchJobs.clear();
  p.heldRecNoJobs.clear();
  p.nextRecNoJobs.clear();
  p.active = false;
  p.db = nullptr;
  p.selectionRead = false;
  p.order.clear();
  p.position.clear();
  p.chunk = kNoChunk;
  p.batches.clear();
  p.batchCounts.clear();
  p.batchTexts.clear();
  p.lookups.clear();
  p.masterRows.clear();
  p.rowsByRecNo.clear();
  if (!p.masterReads.empty()) {
    p.lastMasterReads = std::move(p.masterReads);
    p.lastMasterReadsOn = p.masterReadsOn;
  }
  p.masterReads.clear();
  p.lastMasterReadsSent = false;
}

bool RunPrefetchActive() { return State().active; }

void SetRunPrefetchChunkSize(std::size_t employees) { State().chunkSize = employees; }

std::size_t RunPrefetchChunkSize() { return State().chunkSize; }

void SetRunPrefetchReadAhead(RunReadAhead mode) { State().readAhead = mode; }

RunReadAhead RunPrefetchReadAhead() { return State().readAhead; }

namespace run_prefetch_detail {

void SetReadAheadHook(std::function<void(db::Database&, std::size_t)> hook) { ReadAheadHook() = std::move(hook); }

void SetReaderIdleClose(std::chrono::milliseconds idle) { ReaderIdleCloseMs() = idle.count(); }

void SetRowsPerPart(std::size_t rows) { RowsPerPart() = rows == 0 ? kRowsPerPart : rows; }

void ForgetLastRun() {
  Prefetch& p = State();
  p.lastMasterReads.clear();
  p.lastChunkAsks.clear();
}

EmployeeSlices* BatchFor(db::Query& q, std::int32_t mitID, const std::type_info& kind, SliceBuilder& builder,
                         std::string_view employeeColumn) {
  Prefetch& p = State();
  if (!p.active || q.GetDatabase() != p.db) {
    q.Open();
    return nullptr;
  }
  ReadSelection(p);
  const auto place = p.position.find(mitID);
  if (place == p.position.end()) {
    q.Open();
    return nullptr;
  }
  auto known = p.batchTexts.find(q.SQL());
  if (known == p.batchTexts.end()) {
    known = p.batchTexts.emplace(q.SQL(), MakeBatchStatement(q.SQL(), employeeColumn)).first;
    known->second.keyName = std::to_string(++p.lastBatchStatementId);
  }
  if (known->second.text.empty()) {
    q.Open();
    return nullptr;
  }
  const BatchStatement& statement = known->second;
  EnterChunk(p, ChunkOf(p, place->second));
  const std::string_view kindName = kind.name();
  KeyOf(p.key, kindName, statement.keyName, q.Params(), "mitid");
  auto it = p.batches.find(p.key);
  if (it == p.batches.end()) {
    const std::string key = p.key;
    const std::string countKey = std::string(kindName) + '\x1e' + statement.text;
    const int count = ++p.batchCounts[countKey];
    if (count > kBatchesPerStatement) {
      q.Open();
      return nullptr;
    }
    std::vector<std::pair<std::string, Value>> params = BatchParams(q);
    std::unique_ptr<EmployeeSlices> slices;
    bool remember = false;  // for the next run (RememberChunkAsk)
    if (const auto job = TakeReadAhead(p, p.heldBatchJobs, key)) {
      remember = job->remembered;
      if (job->error) {
        try {
          std::rethrow_exception(job->error);
        } catch (const db::DbError&) {
          // As a batch that failed in place: the employee's own statement
          // decides.
          q.Open();
          return nullptr;
        }
      }
      slices = std::move(job->slices);
    }
    remember = remember || !slices;
    if (!slices) {
      Fetched fetched = Fetched::Rows;
      try {
        fetched = p.chunk == 0 ? FetchFirstChunkTogether(p, key, statement, params, employeeColumn, builder, slices)
                               : FetchBatch(p, statement, params, employeeColumn, builder, slices);
      } catch (const db::DbError&) {
        // The employee's own statement decides: it fails as it would have, or
        // answers where only the batch could not run.
        q.Open();
        return nullptr;
      }
      if (fetched == Fetched::Unsplittable) {  // the statement does not answer MitID: it cannot be split
        known->second.text.clear();
        q.Open();
        return nullptr;
      }
      if (fetched == Fetched::Unordered) {
        // Not ours to order: from now on the engine orders this statement's
        // batches, and this one is fetched again.
        --p.batchCounts[countKey];
        known->second = MakeOrderedBatchStatement(q.SQL(), employeeColumn);
        known->second.keyName = std::to_string(++p.lastBatchStatementId);
        return BatchFor(q, mitID, kind, builder, employeeColumn);
      }
    }
    // The first batch of a statement in a chunk is read for the next chunk
    // too; a second one (another date range, asked by few) is not.
    if (count == 1) {
      if (remember) {
        RememberChunkAsk(p, {p.chunk, q.SQL(), std::string(kindName), statement, params, std::string(employeeColumn),
                             builder.Another()});
      }
      ReadBatchAhead(p, key, statement, std::move(params), employeeColumn, builder);
    }
    Batch batch;
    batch.slices = std::move(slices);
    const auto [first, last] = ChunkBounds(p, p.chunk);
    batch.handedOver.assign(last - first, false);
    it = p.batches.emplace(key, std::move(batch)).first;
  }
  Batch& batch = it->second;
  const std::size_t inChunk = place->second - ChunkBounds(p, p.chunk).first;
  if (batch.handedOver[inChunk]) {
    q.Open();
    return nullptr;
  }
  batch.handedOver[inChunk] = true;
  return batch.slices.get();
}

}  // namespace run_prefetch_detail

namespace {

// The emptied result the query's state kept from its last statement, with
// `names`, for an answer from memory: the names go into the storage kept,
// so a batch of employees does not allocate the column list for each
// answer.
db::ResultSet AnswerStorage(db::Query& q, const std::vector<std::string>& names) {
  db::ResultSet storage = q.TakeResult();
  db::ClearResult(storage);
  storage.names.assign(names.begin(), names.end());
  return storage;
}

// q opened on a copy of rows, in the storage of AnswerStorage: a look-up
// answered from memory on every day allocates neither its column list nor,
// for one row, the row.
void OpenOnCopy(db::Query& q, const db::ResultSet& rows) {
  db::ResultSet answer = AnswerStorage(q, rows.names);
  if (rows.rows.size() == 1 && answer.spareRow.capacity() > 0) {
    answer.rows.push_back(std::move(answer.spareRow));
    answer.spareRow.clear();
    answer.rows.front().assign(rows.rows.front().begin(), rows.rows.front().end());
  } else {
    answer.rows.assign(rows.rows.begin(), rows.rows.end());
  }
  answer.rowsAffected = rows.rowsAffected;
  answer.hasRows = rows.hasRows;
  q.OpenOn(std::move(answer));
}

}  // namespace

void OpenForEmployee(db::Query& q, std::int32_t mitID, std::string_view employeeColumn) {
  ValueSliceBuilder builder;
  auto* batch = run_prefetch_detail::BatchFor(q, mitID, typeid(ValueSlices), builder, employeeColumn);
  if (batch == nullptr) return;
  auto& slices = static_cast<ValueSlices&>(*batch);
  db::ResultSet rows = AnswerStorage(q, slices.names);
  rows.hasRows = true;
  if (const auto own = slices.byEmployee.find(mitID); own != slices.byEmployee.end()) {
    rows.rows = std::move(own->second);
    slices.byEmployee.erase(own);
  }
  rows.rowsAffected = static_cast<std::int64_t>(rows.rows.size());
  q.OpenOn(std::move(rows));
}

namespace {

// The statement for all rows of a key's table: `sql` without its
// " WHERE <key> = :<key>", ordered by the key first, with the key as an
// extra first column (the statement's own columns need not hold it). Empty
// when `sql` has another form (another condition, more parameters).
std::string WholeTableStatement(const std::string& sql, std::string_view keyColumn) {
  constexpr std::string_view kSelect = "SELECT ";
  if (sql.compare(0, kSelect.size(), kSelect) != 0 || sql.compare(kSelect.size(), 9, "DISTINCT ") == 0) return {};
  const std::string test = " WHERE " + std::string(keyColumn) + " = :" + std::string(keyColumn);
  const std::size_t at = sql.find(test);
  if (at == std::string::npos || sql.find(':') != at + test.size() - keyColumn.size() - 1) return {};
  const std::size_t restAt = at + test.size();
  if (sql.find(':', restAt) != std::string::npos) return {};
  std::string_view rest(sql);
  rest.remove_prefix(restAt);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
  std::string whole(kSelect);
  whole += keyColumn;
  whole += ',';
  whole.append(sql, kSelect.size(), at - kSelect.size());
  whole += " ORDER BY ";
  whole += keyColumn;
  if (rest.empty()) return whole;
  constexpr std::string_view kOrderBy = "ORDER BY ";
  if (rest.substr(0, kOrderBy.size()) != kOrderBy) return {};
  rest.remove_prefix(kOrderBy.size());
  whole += ',';
  whole += rest;
  return whole;
}

// All rows of the table that q, open on a statement of
// WholeTableStatement, read, by their key.
MasterRows MasterRowsOf(db::Query& q) {
  MasterRows rows;
  db::ResultSet result = q.TakeResult();
  if (result.names.empty()) {
    rows.failed = true;
    return rows;
  }
  for (std::vector<Value>& row : result.rows) {
    const Value& v = row.front();  // the key, put first
    if (v.IsNull()) continue;  // "= :key" never matches a NULL
    if (v.Kind() != ValueKind::Integer) {  // compared by the engine's rules, not ours
      rows.failed = true;
      return rows;
    }
    const std::int64_t key = v.AsInt64();
    row.erase(row.begin());
    rows.byKey[key].push_back(std::move(row));
  }
  result.names.erase(result.names.begin());
  rows.names = std::move(result.names);
  return rows;
}

MasterRows FetchMasterRows(db::Database& db, const std::string& whole) {
  db::Query q(db);
  q.Add(whole);
  // Inside a transaction a failed read must leave it usable for the ask's
  // own statement, which then meets the error as it would have.
  q.SetGuarded(true);
  try {
    q.Open();
  } catch (const db::DbError&) {
    MasterRows rows;
    rows.failed = true;
    return rows;
  }
  return MasterRowsOf(q);
}

// Notes a master read this run asked, for the thread's next run.
void RememberMasterRead(Prefetch& p, const db::Query& q, std::string_view keyColumn) {
  // A "#" table is the run's own: the next run's may not be made yet at its
  // first master read, or be filled anew later.
  if (q.SQL().find('#') != std::string::npos) return;
  if (p.masterReads.empty()) p.masterReadsOn = p.db->Conn().Params();
  MasterRead read{q.SQL(), std::string(keyColumn), {}};
  if (keyColumn.empty()) read.params.assign(q.Params().begin(), q.Params().end());
  p.masterReads.push_back(std::move(read));
}

// At a run's first master read on PostgreSQL: the master reads the thread's
// last run on the same database asked, sent together in one pipeline and
// kept as this run's answers. A run asks each of them at some step of some
// employee (the shift plans at the first shift worker, say), and each
// would cost the run's thread a round trip of its own, a wait for the
// server between two steps. The tables do not change during a batch (see
// OpenMasterLookup), so a read sent before its ask answers what the ask
// would read. One that fails, or that this run does not send, is read at
// its ask as without this. On SQLite a statement costs no round trip;
// inside a transaction a failed read would need a guard, which goes alone.
void SendRememberedMasterReads(Prefetch& p) {
  if (p.lastMasterReadsSent) return;
  p.lastMasterReadsSent = true;
  if (p.lastMasterReads.empty() || p.db->GetEngine() != db::Engine::PostgreSQL || p.db->InTransaction() ||
      !run_prefetch_detail::SameDatabase(p.lastMasterReadsOn, p.db->Conn().Params())) {
    return;
  }
  std::vector<std::unique_ptr<db::Query>> queries;
  for (const MasterRead& read : p.lastMasterReads) {
    auto& q = *queries.emplace_back(std::make_unique<db::Query>(*p.db));
    if (!read.keyColumn.empty()) {
      q.SetSQL(WholeTableStatement(read.sql, read.keyColumn));  // one of this form, as it was read
      continue;
    }
    q.SetSQL(read.sql);
    for (const auto& [name, value] : read.params) q.SetParam(name, value);
  }
  std::vector<db::Query*> along;
  for (std::size_t k = 1; k < queries.size(); ++k) along.push_back(queries[k].get());
  bool firstFailed = false;
  try {
    queries.front()->OpenSendingAhead(along);
  } catch (const db::DbError&) {
    firstFailed = true;  // read at its ask; the others run at their Open
  }
  for (std::size_t k = firstFailed ? 1 : 0; k < queries.size(); ++k) {
    const MasterRead& read = p.lastMasterReads[k];
    db::Query& q = *queries[k];
    try {
      if (k > 0) q.Open();  // the first is open already
    } catch (const db::DbError&) {
      continue;
    }
    if (!read.keyColumn.empty()) {
      MasterRows rows = MasterRowsOf(q);
      if (!rows.failed) p.masterRows.emplace(read.sql, std::move(rows));
      continue;
    }
    KeyOf(p.key, {}, q.SQL(), q.Params(), {});
    p.lookups.emplace(p.key, MasterLookup{q.TakeResult(), false});
  }
}

}  // namespace

void OpenMasterLookup(db::Query& q) {
  Prefetch& p = State();
  if (!p.active || q.GetDatabase() != p.db) {
    q.Open();
    return;
  }
  SendRememberedMasterReads(p);
  KeyOf(p.key, {}, q.SQL(), q.Params(), {});
  if (const auto it = p.lookups.find(p.key); it != p.lookups.end()) {
    if (!it->second.asked) {
      it->second.asked = true;
      RememberMasterRead(p, q, {});
    }
    OpenOnCopy(q, it->second.rows);
    return;
  }
  std::string key = p.key;
  q.Open();
  p.lookups.emplace(std::move(key), MasterLookup{q.Result(), true});
  RememberMasterRead(p, q, {});
}

void OpenMasterRowsByKey(db::Query& q, std::string_view keyColumn) {
  Prefetch& p = State();
  if (!p.active || q.GetDatabase() != p.db || q.Params().size() != 1) {
    q.Open();
    return;
  }
  const Value& param = q.Params().begin()->second;
  if (param.Kind() != ValueKind::Integer) {
    q.Open();
    return;
  }
  SendRememberedMasterReads(p);
  auto it = p.masterRows.find(q.SQL());
  if (it == p.masterRows.end()) {
    const std::string whole = WholeTableStatement(q.SQL(), keyColumn);
    MasterRows rows;
    if (whole.empty()) {
      rows.failed = true;
    } else {
      rows = FetchMasterRows(*p.db, whole);
    }
    it = p.masterRows.emplace(q.SQL(), std::move(rows)).first;
  }
  MasterRows& rows = it->second;
  if (!rows.asked) {
    rows.asked = true;
    if (!rows.failed) RememberMasterRead(p, q, keyColumn);
  }
  if (rows.failed) {
    q.Open();
    return;
  }
  db::ResultSet answer = AnswerStorage(q, rows.names);
  answer.hasRows = true;
  if (const auto own = rows.byKey.find(param.AsInt64()); own != rows.byKey.end()) answer.rows = own->second;
  answer.rowsAffected = static_cast<std::int64_t>(answer.rows.size());
  q.OpenOn(std::move(answer));
}

namespace {

// The rows of q's statement for the current chunk's employees, fetched the
// first time the chunk asks (or read ahead while the chunk before was
// computed).
const RowsByRecNo& ChunkRowsByRecNo(Prefetch& p, const db::Query& q) {
  if (const auto it = p.rowsByRecNo.find(q.SQL()); it != p.rowsByRecNo.end()) return *it->second;
  std::shared_ptr<const RowsByRecNo> rows;
  bool remember = false;  // for the next run (RememberChunkAsk)
  if (const auto job = TakeReadAhead(p, p.heldRecNoJobs, q.SQL())) {
    if (job->error) std::rethrow_exception(job->error);  // not a database error: those fail the rows
    rows = job->rows;
    remember = job->remembered;
  }
  remember = remember || !rows;
  if (!rows) rows = FetchRowsByRecNo(p, q.SQL(), q.Params().size());
  if (!rows->failed) {
    if (remember) RememberChunkAsk(p, {p.chunk, q.SQL(), {}, {}, {}, {}, nullptr});
    ReadRecNoAhead(p, q.SQL());
  }
  return *p.rowsByRecNo.emplace(q.SQL(), std::move(rows)).first->second;
}

}  // namespace

void OpenEmployeeRowByRecNo(db::Query& q) {
  Prefetch& p = State();
  if (!p.active || q.GetDatabase() != p.db || p.chunk == kNoChunk) {
    OpenMasterLookup(q);
    return;
  }
  const RowsByRecNo& rows = ChunkRowsByRecNo(p, q);
  const auto param = q.Params().find("recno");
  if (rows.failed || param == q.Params().end()) {
    OpenMasterLookup(q);
    return;
  }
  const auto row = rows.rows.find(VarAsIntDef(param->second, 0));
  if (row == rows.rows.end()) {
    OpenMasterLookup(q);
    return;
  }
  db::ResultSet answer = AnswerStorage(q, rows.names);
  answer.hasRows = true;
  answer.rows.push_back(row->second);
  answer.rowsAffected = 1;
  q.OpenOn(std::move(answer));
}

}  // namespace kalvex
