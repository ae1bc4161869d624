// A per-employee table's row by its RecNo (OpenEmployeeRowByRecNo): an
// account that another account's limit names, asked by the employee's
// steps day after day, answered from one statement for the rows of the
// chunk's employees.
//
// Rule: a row answered is the one the look-up reads at the chunk's fetch;
// a statement of another form, a failed read or a key outside the chunk's
// rows is looked up as OpenMasterLookup does.
#include <exception>
#include <memory>
#include <string>

#include "model/access/run_prefetch.h"
#include "model/access/run_prefetch_ahead.h"
#include "platform/db/held_reads.h"
#include "platform/debug_check.h"

namespace kalvex {
namespace run_prefetch_detail {
namespace {

// The rows of q's statement for the current chunk's employees, fetched the
// first time the chunk asks (or read ahead while the chunk before was
// computed).
const RowsByRecNo& ChunkRowsByRecNo(Prefetch& p, const db::Query& q) {
  ChunkReads& chunks = Chunks();
  if (const auto it = chunks.rowsByRecNo.find(q.SQL()); it != chunks.rowsByRecNo.end()) return *it->second;
  if constexpr (kDebugChecks) db::held_reads::Note(p.db->Conn(), q.SQL());
  std::shared_ptr<const RowsByRecNo> rows;
  bool remember = false;  // for the next run (RememberChunkAsk)
  if (const auto job = TakeReadAhead(p, Ahead().heldRecNoJobs, q.SQL())) {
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
  return *chunks.rowsByRecNo.emplace(q.SQL(), std::move(rows)).first->second;
}

}  // namespace
}  // namespace run_prefetch_detail

void OpenEmployeeRowByRecNo(db::Query& q) {
  using run_prefetch_detail::RowsByRecNo;
  run_prefetch_detail::Prefetch& p = run_prefetch_detail::State();
  if (!p.active || q.GetDatabase() != p.db || p.chunk == run_prefetch_detail::kNoChunk) {
    OpenMasterLookup(q);
    return;
  }
  const RowsByRecNo& rows = run_prefetch_detail::ChunkRowsByRecNo(p, q);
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
  db::ResultSet answer = run_prefetch_detail::AnswerStorage(q, rows.names, rows.namesTag);
  answer.hasRows = true;
  answer.rows.push_back(row->second);
  answer.rowsAffected = 1;
  q.OpenOnDescribed(std::move(answer));
}

}  // namespace kalvex
