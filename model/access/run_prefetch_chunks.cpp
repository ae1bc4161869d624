#include "model/access/run_prefetch_chunks.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "model/access/run_prefetch_ahead.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/held_reads.h"
#include "platform/debug_check.h"

namespace kalvex {
namespace run_prefetch_detail {

namespace {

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

}  // namespace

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

std::size_t PartsFor(const Prefetch& p, std::size_t expectedRows, std::size_t employees) {
  if (p.chunkSize == 0 || p.db->GetEngine() != db::Engine::PostgreSQL || p.db->InTransaction()) return 1;
  return std::max<std::size_t>(1, std::min({expectedRows / RowsPerPart().load(), kMostParts, employees}));
}

Fetched FetchBatch(Prefetch& p, const BatchStatement& statement,
                   const std::vector<std::pair<std::string, Value>>& params, std::string_view employeeColumn,
                   SliceBuilder& builder, std::unique_ptr<EmployeeSlices>& slices) {
  BatchRead read(p, statement, params, employeeColumn, builder);
  read.Open();
  return read.Finish(slices);
}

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
    if constexpr (kDebugChecks) db::held_reads::Note(p.db->Conn(), other.ask->sql);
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

void SetRowsPerPart(std::size_t rows) { RowsPerPart() = rows == 0 ? kRowsPerPart : rows; }

namespace {

// The rows of q's statement for the current chunk's employees, fetched the
// first time the chunk asks (or read ahead while the chunk before was
// computed).
const RowsByRecNo& ChunkRowsByRecNo(Prefetch& p, const db::Query& q) {
  if (const auto it = p.rowsByRecNo.find(q.SQL()); it != p.rowsByRecNo.end()) return *it->second;
  if constexpr (kDebugChecks) db::held_reads::Note(p.db->Conn(), q.SQL());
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
}  // namespace run_prefetch_detail

// The public entries below are made of the parts' own names.
using namespace run_prefetch_detail;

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
