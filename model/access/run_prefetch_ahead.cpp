#include "model/access/run_prefetch_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "platform/db/db_error.h"
#include "platform/db/held_reads.h"
#include "platform/debug_check.h"

namespace kalvex::run_prefetch_detail {

namespace {

// A lock wait on the reader (the run's own transaction, say, altering a
// table) ends soon: the run then reads in place.
constexpr int kReaderTimeoutMs = 2000;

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
  ReadAheadState& a = Ahead();
  db::ConnectionParams params = p.db->Conn().Params();
  params.exclusive = false;
  params.createIfMissing = false;
  params.timeoutMs = params.timeoutMs <= 0 ? kReaderTimeoutMs : std::min(params.timeoutMs, kReaderTimeoutMs);
  a.keepReader = params.engine == db::Engine::PostgreSQL;
  // A reader that could not connect is tried again with each run.
  if (a.reader && (!a.reader->Serves(params) || a.reader->Unavailable())) a.reader.reset();
  if (!a.reader) {
    // The reader thread answers its own decoders' look-ups through a
    // prefetch of its own over the same selection, on its own connection;
    // each job brings the selection of its run.
    a.reader = std::make_unique<ReadAheadThread>(
        std::move(params), [](db::Database&) {}, [] { CloseRunPrefetch(); },
        a.keepReader ? std::chrono::milliseconds(ReaderIdleCloseMs().load()) : std::chrono::milliseconds::zero());
  } else {
    a.reader->CheckSession();
    if (a.keepReader) a.reader->SetIdleClose(std::chrono::milliseconds(ReaderIdleCloseMs().load()));
  }
  auto selection = std::make_shared<ReaderSelection>();
  selection->order = p.order;
  selection->position = p.position;
  selection->chunkSize = p.chunkSize;
  a.readerSelection = std::move(selection);
}

// Whether the statement `text` may be read for the chunk after p's.
bool MayReadAhead(Prefetch& p, const std::string& text) {
  ReadAheadState& a = Ahead();
  if (a.readAhead == RunReadAhead::Never || p.chunkSize == 0 || p.chunk == kNoChunk) return false;
  if (a.readAhead == RunReadAhead::ByEngine && p.db->GetEngine() != db::Engine::PostgreSQL) return false;
  if (!HasChunkAfter(p, p.chunk)) return false;
  // The reader's connection has no temporary tables of the run's.
  if (text.find('#') != std::string::npos) return false;
  // Rows the run wrote and has not committed the reader would not see.
  if (p.db->Exclusive() || p.db->InTransaction()) return false;
  if (!a.readerSelection) JoinReader(p);
  return true;
}

void PostRememberedChunkReads(Prefetch& p);

}  // namespace

ReadAheadState& Ahead() {
  static thread_local ReadAheadState state;
  return state;
}

void ReadAheadState::EnterChunk(const Prefetch& p, std::size_t chunk) {
  if (p.chunk != kNoChunk && chunk == p.chunk + 1) {
    // What the reader read ahead becomes the chunk's; it reads on for the
    // chunk after as this one fetches its statements.
    heldBatchJobs = std::move(nextBatchJobs);
    heldRecNoJobs = std::move(nextRecNoJobs);
  } else {
    if (reader) reader->DropQueued();
    heldBatchJobs.clear();
    heldRecNoJobs.clear();
  }
  nextBatchJobs.clear();
  nextRecNoJobs.clear();
}

void ReadAheadState::Close(const Prefetch& p) {
  if (reader && keepReader) {
    // Kept for the next run: nothing of this one runs on after it, and
    // what the reader holds of it goes.
    reader->Settle();
    reader->Post(std::make_shared<ReleaseJob>());
  } else {
    reader.reset();  // drops what it has not started and waits for the rest
  }
  if (readerSelection) {
    lastChunkAsks = std::move(chunkAsks);
    lastChunkAsksOn = chunkAsksOn;
    lastChunkAsksChunkSize = p.chunkSize;
  }
  chunkAsks.clear();
  rememberedPostedFor = kNoChunk;
  firstChunkSent = false;
  readerSelection.reset();
  heldSelection.reset();
  heldBatchJobs.clear();
  nextBatchJobs.clear();
  heldRecNoJobs.clear();
  nextRecNoJobs.clear();
}

void EnterChunk(Prefetch& p, std::size_t chunk) {
  if (p.chunk == chunk) return;
  Chunks().LeaveChunk();
  Ahead().EnterChunk(p, chunk);
  p.chunk = chunk;
}

const BatchStatement* RememberedBatch(const ChunkAsk& ask, std::string& key) {
  ChunkReads& c = Chunks();
  auto known = c.batchTexts.find(ask.sql);
  if (known == c.batchTexts.end()) {
    known = c.batchTexts.emplace(ask.sql, ask.statement).first;
    known->second.keyName = std::to_string(++c.lastBatchStatementId);
  }
  if (known->second.text.empty()) return nullptr;
  KeyOf(key, ask.kind, known->second.keyName, ask.params, {});
  return &known->second;
}

void RememberChunkAsk(Prefetch& p, ChunkAsk ask) {
  ReadAheadState& a = Ahead();
  if (!a.readerSelection || p.chunk == kNoChunk || (p.chunk == 0 && !ask.builder)) return;
  if (a.chunkAsks.empty()) a.chunkAsksOn = p.db->Conn().Params();
  a.chunkAsks.push_back(std::move(ask));
}

void ReadBatchAhead(Prefetch& p, const std::string& key, const BatchStatement& statement,
                    std::vector<std::pair<std::string, Value>> params, std::string_view employeeColumn,
                    const SliceBuilder& builder) {
  ReadAheadState& ahead = Ahead();
  if (ahead.nextBatchJobs.count(key) != 0 || !MayReadAhead(p, statement.text)) return;
  auto job = std::make_shared<BatchJob>();
  job->selection = ahead.readerSelection;
  job->chunk = p.chunk + 1;
  job->statement = statement;
  job->params = std::move(params);
  job->employeeColumn = employeeColumn;
  job->builder = builder.Another();
  ahead.nextBatchJobs.emplace(key, job);
  ahead.reader->Post(std::move(job));
  PostRememberedChunkReads(p);
}

void ReadRecNoAhead(Prefetch& p, const std::string& sql) {
  ReadAheadState& a = Ahead();
  if (a.nextRecNoJobs.count(sql) != 0 || !MayReadAhead(p, sql)) return;
  auto job = std::make_shared<RecNoJob>();
  job->selection = a.readerSelection;
  job->chunk = p.chunk + 1;
  job->sql = sql;
  a.nextRecNoJobs.emplace(sql, job);
  a.reader->Post(std::move(job));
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
  ReadAheadState& ahead = Ahead();
  const std::size_t next = p.chunk + 1;
  if (ahead.rememberedPostedFor == next) return;
  ahead.rememberedPostedFor = next;
  if (ahead.lastChunkAsks.empty() || ahead.lastChunkAsksChunkSize != p.chunkSize ||
      !run_prefetch_detail::SameDatabase(ahead.lastChunkAsksOn, p.db->Conn().Params())) {
    return;
  }
  // The batches first: a read by RecNo does not join them.
  for (const ChunkAsk& ask : ahead.lastChunkAsks) {
    if (ask.chunk != next || !ask.builder) continue;
    std::string key;
    const BatchStatement* statement = RememberedBatch(ask, key);
    if (statement == nullptr || ahead.nextBatchJobs.count(key) != 0) continue;
    ReadBatchAhead(p, key, *statement, ask.params, ask.employeeColumn, *ask.builder);
    if (const auto job = ahead.nextBatchJobs.find(key); job != ahead.nextBatchJobs.end())
      job->second->remembered = true;
  }
  for (const ChunkAsk& ask : ahead.lastChunkAsks) {
    if (ask.chunk != next || ask.builder || ahead.nextRecNoJobs.count(ask.sql) != 0) continue;
    ReadRecNoAhead(p, ask.sql);
    if (const auto job = ahead.nextRecNoJobs.find(ask.sql); job != ahead.nextRecNoJobs.end())
      job->second->remembered = true;
  }
}

}  // namespace

Fetched FetchFirstChunkTogether(Prefetch& p, const std::string& key, const BatchStatement& statement,
                                const std::vector<std::pair<std::string, Value>>& params,
                                std::string_view employeeColumn, SliceBuilder& builder,
                                std::unique_ptr<EmployeeSlices>& slices) {
  ReadAheadState& ahead = Ahead();
  ChunkReads& chunks = Chunks();
  struct Other {
    const ChunkAsk* ask;
    std::string key;
    const BatchStatement* statement;
    std::unique_ptr<SliceBuilder> builder;
  };
  std::vector<Other> others;
  if (!ahead.firstChunkSent && !ahead.lastChunkAsks.empty() && ahead.lastChunkAsksChunkSize == p.chunkSize &&
      p.db->GetEngine() == db::Engine::PostgreSQL && !p.db->InTransaction() &&
      run_prefetch_detail::SameDatabase(ahead.lastChunkAsksOn, p.db->Conn().Params())) {
    for (const ChunkAsk& ask : ahead.lastChunkAsks) {
      if (ask.chunk != 0 || !ask.builder) continue;
      std::string otherKey;
      const BatchStatement* statement = RememberedBatch(ask, otherKey);
      if (statement == nullptr || otherKey == key || chunks.batches.count(otherKey) != 0) continue;
      others.push_back({&ask, std::move(otherKey), statement, ask.builder->Another()});
    }
  }
  ahead.firstChunkSent = true;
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
    chunks.batches.emplace(other.key, std::move(batch));
    ++chunks.batchCounts[other.ask->kind + '\x1e' + other.statement->text];
    ChunkAsk ask = *other.ask;
    ask.statement = *other.statement;
    RememberChunkAsk(p, std::move(ask));
  }
  return fetched;
}

void SetReaderIdleClose(std::chrono::milliseconds idle) { ReaderIdleCloseMs() = idle.count(); }

}  // namespace kalvex::run_prefetch_detail
