#include "model/access/run_prefetch.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/access/model_database.h"
#include "model/access/run_prefetch_ahead.h"
#include "model/access/run_prefetch_master.h"
#include "model/access/run_prefetch_write_reach.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/held_reads.h"
#include "platform/db/query.h"
#include "platform/debug_check.h"

namespace kalvex {
namespace run_prefetch_detail {

namespace {

// Batches of one statement with different parameters (another date range,
// as an employee who joined during the range asks): each fetches for the
// whole chunk, so past a few the employees read their own rows.
constexpr int kBatchesPerStatement = 2;

// The database values of a batch by employee, for OpenForEmployee.
class ValueSlices final : public EmployeeSlices {
 public:
  db::ColumnNames names;  // shared by every answer of the batch
  std::uint64_t namesTag = 0;  // NewNamesTag of names
  std::unordered_map<std::int32_t, std::vector<std::vector<Value>>> byEmployee;
};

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
    slices->namesTag = db::NewNamesTag(slices->names);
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

// The employees of the selection in the order a batch visits them, read
// once; empty when there is none.
void ReadSelection(Prefetch& p) {
  if (p.selectionRead) return;
  p.selectionRead = true;
  if (!p.db->TableExists("##mitsel")) return;
  db::Query q(*p.db);
  q.Add("SELECT RecNo FROM ##mitsel ORDER BY iSortOrder, RecNo");
  if constexpr (kDebugChecks) db::held_reads::Note(p.db->Conn(), q.SQL());
  q.Open();
  for (; !q.Eof(); q.Next()) {
    const std::int32_t mitID = q.AsInt("RecNo");
    if (p.position.emplace(mitID, p.order.size()).second) p.order.push_back(mitID);
  }
}

// q read on the database, as without the prefetch: BatchFor's answer when
// the employee does not take its rows from a batch.
EmployeeSlices* ReadInPlace(db::Query& q) {
  q.Open();
  return nullptr;
}

// The batch statement of q's text, made the first time the text is asked.
BatchStatement& KnownStatement(const db::Query& q, std::string_view employeeColumn) {
  ChunkReads& chunks = Chunks();
  auto known = chunks.batchTexts.find(q.SQL());
  if (known == chunks.batchTexts.end()) {
    known = chunks.batchTexts.emplace(q.SQL(), MakeBatchStatement(q.SQL(), employeeColumn)).first;
    known->second.keyName = std::to_string(++chunks.lastBatchStatementId);
  }
  return known->second;
}

// How the slices of a new batch came: read, or why not.
enum class NewBatch { Slices, Failed, Unsplittable, Unordered };

// The slices of the batch `key` of p's chunk: taken from the reader, or
// fetched here. `remember` tells whether the next run should read it ahead
// (RememberChunkAsk).
NewBatch FetchNewBatch(Prefetch& p, const std::string& key, const BatchStatement& statement,
                       const std::vector<std::pair<std::string, Value>>& params, std::string_view employeeColumn,
                       SliceBuilder& builder, std::unique_ptr<EmployeeSlices>& slices, bool& remember) {
  remember = false;
  if (const auto job = TakeReadAhead(p, Ahead().heldBatchJobs, key)) {
    remember = job->remembered;
    if (job->error) {
      try {
        std::rethrow_exception(job->error);
      } catch (const db::DbError&) {
        return NewBatch::Failed;
      }
    }
    slices = std::move(job->slices);
  }
  remember = remember || !slices;
  if (slices) return NewBatch::Slices;
  Fetched fetched = Fetched::Rows;
  try {
    fetched = p.chunk == 0 ? FetchFirstChunkTogether(p, key, statement, params, employeeColumn, builder, slices)
                           : FetchBatch(p, statement, params, employeeColumn, builder, slices);
  } catch (const db::DbError&) {
    return NewBatch::Failed;
  }
  if (fetched == Fetched::Unsplittable) return NewBatch::Unsplittable;
  if (fetched == Fetched::Unordered) return NewBatch::Unordered;
  return NewBatch::Slices;
}

}  // namespace

void ForgetLastRun() {
  Master().lastMasterReads.clear();
  Ahead().lastChunkAsks.clear();
}

EmployeeSlices* BatchFor(db::Query& q, std::int32_t mitID, const std::type_info& kind, SliceBuilder& builder,
                         std::string_view employeeColumn) {
  Prefetch& p = State();
  if (!p.ServesDatabase(q.GetDatabase())) return ReadInPlace(q);  // no prefetch open for q's database
  ReadSelection(p);
  const auto place = p.position.find(mitID);
  if (place == p.position.end()) return ReadInPlace(q);  // an employee outside the selection
  BatchStatement& statement = KnownStatement(q, employeeColumn);
  if (statement.text.empty()) return ReadInPlace(q);  // the text has no batch form (no single MitID test)
  if constexpr (kDebugChecks) db::held_reads::Note(p.db->Conn(), q.SQL());
  EnterChunk(p, ChunkOf(p, place->second));
  ChunkReads& chunks = Chunks();
  const std::string_view kindName = kind.name();
  KeyOf(p.key, kindName, statement.keyName, q.Params(), "mitid");
  auto it = chunks.batches.find(p.key);
  if (it == chunks.batches.end()) {
    const std::string key = p.key;
    const std::string countKey = std::string(kindName) + '\x1e' + statement.text;
    const int count = ++chunks.batchCounts[countKey];
    if (count > kBatchesPerStatement) return ReadInPlace(q);  // past a few parameter sets, per employee
    std::vector<std::pair<std::string, Value>> params = BatchParams(q);
    std::unique_ptr<EmployeeSlices> slices;
    bool remember = false;
    switch (FetchNewBatch(p, key, statement, params, employeeColumn, builder, slices, remember)) {
      case NewBatch::Slices: break;
      case NewBatch::Failed: return ReadInPlace(q);  // the batch failed: the employee's own statement decides
      case NewBatch::Unsplittable:
        statement.text.clear();
        return ReadInPlace(q);  // the rows do not say whose they are: per employee from now on
      case NewBatch::Unordered:
        // Not ours to order: from now on the engine orders this statement's
        // batches, and this one is fetched again.
        --chunks.batchCounts[countKey];
        statement = MakeOrderedBatchStatement(q.SQL(), employeeColumn);
        statement.keyName = std::to_string(++chunks.lastBatchStatementId);
        return BatchFor(q, mitID, kind, builder, employeeColumn);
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
    it = chunks.batches.emplace(key, std::move(batch)).first;
  }
  Batch& batch = it->second;
  const std::size_t inChunk = place->second - ChunkBounds(p, p.chunk).first;
  if (batch.handedOver[inChunk]) return ReadInPlace(q);  // asked again: its rows went to the first ask
  batch.handedOver[inChunk] = true;
  return batch.slices.get();
}

}  // namespace run_prefetch_detail

void OpenRunPrefetch() {
  CloseRunPrefetch();
  run_prefetch_detail::RegisterSchemaWriteReach();
  run_prefetch_detail::Prefetch& p = run_prefetch_detail::State();
  try {
    p.Bind(ModelDatabase(nullptr));
  } catch (const db::DbError&) {
    return;  // no main database: the readers read their tables
  }
  p.active = true;
}

void CloseRunPrefetch() {
  using namespace run_prefetch_detail;
  db::held_reads::Clear();
  Prefetch& p = State();
  Ahead().Close(p);
  Chunks().Reset();
  Master().Close();
  p.Reset();
}

void SetRunPrefetchChunkSize(std::size_t employees) { run_prefetch_detail::State().chunkSize = employees; }

void SetRunPrefetchReadAhead(RunReadAhead mode) { run_prefetch_detail::Ahead().readAhead = mode; }

void OpenForEmployee(db::Query& q, std::int32_t mitID, std::string_view employeeColumn) {
  using namespace run_prefetch_detail;
  ValueSliceBuilder builder;
  auto* batch = BatchFor(q, mitID, typeid(ValueSlices), builder, employeeColumn);
  if (batch == nullptr) return;
  auto& slices = static_cast<ValueSlices&>(*batch);
  db::ResultSet rows = AnswerStorage(q, slices.names, slices.namesTag);
  rows.hasRows = true;
  if (const auto own = slices.byEmployee.find(mitID); own != slices.byEmployee.end()) {
    rows.rows = std::move(own->second);
    slices.byEmployee.erase(own);
  }
  rows.rowsAffected = static_cast<std::int64_t>(rows.rows.size());
  q.OpenOnDescribed(std::move(rows));
}

}  // namespace kalvex
