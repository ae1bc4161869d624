#include "model/access/run_prefetch_chunks.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/db_error.h"

namespace kalvex::run_prefetch_detail {

namespace {

// A chunk's large read on PostgreSQL goes in parts, each for a run of the
// chunk's employees in MitID order, all sent at once: while the rows of one
// part are decoded, the server computes and sends the next (it spends far
// longer writing a large result as text than finding its rows), where one
// statement would leave it idle while its whole result is decoded. Parts
// in MitID order keep the rows in the batch's order. A part is worth it
// from a couple of thousand rows on; smaller reads keep their one
// statement.
constexpr std::size_t kRowsPerPart = 2000;
// Every part runs the chunk's one statement text (see TestFor), so a part
// costs a statement, not a kept statement. The bookings of a chunk of 500
// employees (about 20 000 rows) then go in eight parts: the first part's
// wait, which nothing overlaps, is an eighth of the read rather than a
// third, and libpq holds a smaller result at a time. Beside the reader's
// other reads at 30 000 employees this kept its time nearer the raw read
// than three parts did.
constexpr std::size_t kMostParts = 8;

std::atomic<std::size_t>& RowsPerPart() {
  static std::atomic<std::size_t> rows{kRowsPerPart};
  return rows;
}

}  // namespace

void ChunkReads::LeaveChunk() {
  batches.clear();
  batchCounts.clear();
  rowsByRecNo.clear();
}

void ChunkReads::Reset() {
  LeaveChunk();
  batchTexts.clear();
}

ChunkReads& Chunks() {
  static thread_local ChunkReads reads;
  return reads;
}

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
  // A part holds two employees at least: a part per employee would send
  // as many statements as the employees' own reads.
  return std::max<std::size_t>(1, std::min({expectedRows / RowsPerPart().load(), kMostParts, employees / 2}));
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
  rows->namesTag = db::NewNamesTag(rows->names);
  for (std::vector<Value>& row : fetched.rows) {
    const std::int32_t recNo = VarAsIntDef(row[static_cast<std::size_t>(recNoColumn)], 0);
    rows->rows.emplace(recNo, std::move(row));  // RecNo is the key: one row each
  }
  return rows;
}

void SetRowsPerPart(std::size_t rows) { RowsPerPart() = rows == 0 ? kRowsPerPart : rows; }

}  // namespace kalvex::run_prefetch_detail
