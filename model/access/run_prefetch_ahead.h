// The read-ahead: while the run computes a chunk, the batch reads it made
// for that chunk are read for the next one on a reader thread with a
// connection of its own (run_read_ahead.h is the thread), at most one
// chunk ahead; and the chunks' reads the thread's last run asked are
// remembered, so that the next run reads them ahead too.
//
// Rule: what is read ahead is what the run would read in place. A
// statement that names a temporary table ("#..."), which the reader cannot
// see, is not read ahead, nor anything while the run's database holds a
// transaction or is opened exclusively; an error on the reader meets the
// run when it takes the chunk, as reading in place would. By default on
// PostgreSQL only (SetRunPrefetchReadAhead); there the reader stays with
// the thread for its next run on the same database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/access/run_prefetch_chunks.h"
#include "model/access/run_read_ahead.h"
#include "platform/db/database.h"
#include "platform/db/statement_clock.h"

namespace kalvex::run_prefetch_detail {

// The selection as a run hands it to its reader: the reader's prefetch
// takes it over with the first job of the run.
struct ReaderSelection {
  std::vector<std::int32_t> order;
  std::unordered_map<std::int32_t, std::size_t> position;
  std::size_t chunkSize = 0;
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

class BatchJob;
class RecNoJob;

// What the read-ahead holds: the reader, the jobs it read (or reads) for
// the chunk held and for the next one, and the chunks' reads this run and
// the thread's last run asked.
struct ReadAheadState {
  RunReadAhead readAhead = RunReadAhead::ByEngine;  // the thread's setting, kept across Close
  // On PostgreSQL the reader outlives the prefetch (see JoinReader).
  std::unique_ptr<ReadAheadThread> reader;
  bool keepReader = false;
  std::shared_ptr<const ReaderSelection> readerSelection;  // this prefetch's, once the reader has a job
  // On the reader thread: the selection its prefetch holds (held, so that
  // a later run's selection cannot come at the same address).
  std::shared_ptr<const ReaderSelection> heldSelection;
  // By batch key or statement.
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

  // p's chunk becomes `chunk`: what the reader read ahead for it becomes
  // the chunk's; anything else it holds or has queued goes.
  void EnterChunk(const Prefetch& p, std::size_t chunk);
  // Closed (p's prefetch, of chunk size p.chunkSize): the reader is kept
  // for the next run (PostgreSQL) or ends, this run's chunk asks become
  // the last run's; the setting and the last run's asks stay.
  void Close(const Prefetch& p);
};

// The thread's (see State()).
ReadAheadState& Ahead();

// The selected employee's chunk becomes the one held, for every part; the
// reads of the chunk before are dropped.
void EnterChunk(Prefetch& p, std::size_t chunk);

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

// Frees what the reader's prefetch holds of the run before.
class ReleaseJob final : public ReadAheadJob {
 public:
  void Run(db::Database&) override { CloseRunPrefetch(); }
};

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
  if (p.db->InTransaction() || !Ahead().reader->Await(*job)) return nullptr;
  for (std::int64_t i = 0; i < job->statements; ++i) db::CountThreadStatement();
  run_prefetch_detail::CountReadAheadTaken();
  return job;
}

// The batch statement of a remembered ask as this run knows it (taken
// over from the last run where this run has not asked it yet, with a key
// name of this run's), and its batch's key in `key`; nullptr where that
// statement does not go in batches.
const BatchStatement* RememberedBatch(const ChunkAsk& ask, std::string& key);

// Notes a read p's chunk read in place though the run reads ahead (no
// chunk before asked it, or the reader could not read it), or took from the
// reader only because the last run had noted it; in the first chunk the
// batches (FetchFirstChunkTogether).
void RememberChunkAsk(Prefetch& p, ChunkAsk ask);

// Posts a batch read for the chunk after p's, when it may be read ahead.
void ReadBatchAhead(Prefetch& p, const std::string& key, const BatchStatement& statement,
                    std::vector<std::pair<std::string, Value>> params, std::string_view employeeColumn,
                    const SliceBuilder& builder);
// Posts the rows by RecNo of `sql` for the chunk after p's, when they may be read ahead.
void ReadRecNoAhead(Prefetch& p, const std::string& sql);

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
                                std::unique_ptr<EmployeeSlices>& slices);

}  // namespace kalvex::run_prefetch_detail
