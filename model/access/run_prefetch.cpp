#include "model/access/run_prefetch.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/access/model_database.h"
#include "model/access/reader_helpers.h"
#include "model/access/run_prefetch_ahead.h"
#include "model/access/run_prefetch_chunks.h"
#include "model/access/run_prefetch_state.h"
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
  std::vector<std::string> names;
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

}  // namespace

// Per thread, like the absence and exception caches: only the thread that
// opened the prefetch (the one running the batch) is answered from it.
Prefetch& State() {
  static thread_local Prefetch state;
  return state;
}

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

db::ResultSet AnswerStorage(db::Query& q, const std::vector<std::string>& names) {
  db::ResultSet storage = q.TakeResult();
  db::ClearResult(storage);
  storage.names.assign(names.begin(), names.end());
  return storage;
}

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
  if constexpr (kDebugChecks) db::held_reads::Note(p.db->Conn(), q.SQL());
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

// The public entries below are made of the parts' own names.
using namespace run_prefetch_detail;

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
  db::held_reads::Clear();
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

void SetRunPrefetchChunkSize(std::size_t employees) { State().chunkSize = employees; }

void SetRunPrefetchReadAhead(RunReadAhead mode) { State().readAhead = mode; }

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

}  // namespace kalvex
