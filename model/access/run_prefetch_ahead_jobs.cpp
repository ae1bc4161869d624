// The reader thread's side of the read-ahead: the jobs it runs for the
// run's next chunk, each through a prefetch of the reader thread's own
// over the run's selection (run_prefetch_ahead.h states the rule).
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "model/access/run_prefetch_ahead.h"

namespace kalvex::run_prefetch_detail {

namespace {

std::function<void(db::Database&, std::size_t)>& ReadAheadHook() {
  static std::function<void(db::Database&, std::size_t)> hook;
  return hook;
}

// On the reader thread: makes its prefetch the one of the job's run (a new
// run starts it afresh: master look-ups are answered anew in each run).
// False when the reader's database is not the one the job runs on.
bool TakeSelection(db::Database& reader, const std::shared_ptr<const ReaderSelection>& selection) {
  ReadAheadState& a = Ahead();
  Prefetch& r = State();
  if (a.heldSelection == selection && r.ServesDatabase(&reader)) return true;
  CloseRunPrefetch();
  if (!reader.Connected()) return false;
  r.active = true;
  r.Bind(reader);
  r.selectionRead = true;
  r.order = selection->order;
  r.position = selection->position;
  r.chunkSize = selection->chunkSize;
  a.readAhead = RunReadAhead::Never;
  a.heldSelection = selection;
  return true;
}

}  // namespace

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
  std::shared_ptr<const RowsByRecNo>& own = Chunks().rowsByRecNo[sql];
  if (!own) own = FetchRowsByRecNo(r, sql, 1);
  rows = own;
}

void SetReadAheadHook(std::function<void(db::Database&, std::size_t)> hook) { ReadAheadHook() = std::move(hook); }

}  // namespace kalvex::run_prefetch_detail
