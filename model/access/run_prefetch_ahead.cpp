#include "model/access/run_prefetch_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>

#include "model/access/run_prefetch_chunks.h"
#include "platform/db/db_error.h"

namespace kalvex::run_prefetch_detail {

namespace {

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

void PostRememberedChunkReads(Prefetch& p);

}  // namespace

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

namespace {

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
  std::shared_ptr<const RowsByRecNo>& own = r.rowsByRecNo[sql];
  if (!own) own = FetchRowsByRecNo(r, sql, 1);
  rows = own;
}

void SetReadAheadHook(std::function<void(db::Database&, std::size_t)> hook) { ReadAheadHook() = std::move(hook); }

void SetReaderIdleClose(std::chrono::milliseconds idle) { ReaderIdleCloseMs() = idle.count(); }

}  // namespace kalvex::run_prefetch_detail
