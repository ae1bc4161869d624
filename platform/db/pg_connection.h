// The PostgreSQL connection class, shared by its pg_*.cpp files (and the
// tests of the side channel's verdicts) only.
//
// The server engine: PostgreSQL 15 through libpq.
//
// Parameters travel as text with their type named (integers as int8, text as
// "unknown" so that the server fits it to the column). Results come back as
// text and are turned into Values by the column type. Statements that can be
// prepared (SELECT, INSERT, UPDATE, DELETE, WITH, VALUES) are prepared once
// per connection and kept by their text and parameter types (bounded, the
// least recently used deallocated first).
//
// The class is spread over files by its seams: pg_connect.cpp (log-in and
// parameters), pg_send.cpp and pg_pipeline.cpp (statements sent one by one
// or together), pg_kept_statements.cpp (the prepared statements kept),
// pg_results.cpp (decoding the results), pg_timeouts.cpp (time-outs and
// errors), pg_polled_connect.cpp (connects that a deadline and the stop can
// end, and the side channel of a long wait).
#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/lru_cache.h"
#include "platform/db/paired_read.h"

namespace kalvex::db::pg {

// Type OIDs of the catalogue (pg_type.h is a server header).
constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kOidOid = 26, kFloat4Oid = 700,
              kFloat8Oid = 701, kNumericOid = 1700, kDateOid = 1082, kTimeOid = 1083, kTimestampOid = 1114,
              kTimestampTzOid = 1184;

struct PgClear {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResultPtr = std::unique_ptr<PGresult, PgClear>;

// libpq's message without its trailing line break.
std::string TrimMessage(const char* m);

// Whether the statement is one that is prepared and kept (SELECT, INSERT,
// UPDATE, DELETE, WITH, VALUES).
bool Preparable(const std::string& sql);

// Refuses a new connection: the program ends (CutServerConnections ran).
[[noreturn]] void ThrowStopping();

// How many times CutServerWaits (or a stop) ran in this process: a connect
// under way ends when it changes.
std::uint64_t CutGeneration();

// The keywords of a log-in, with their texts.
struct ConnectKeys {
  std::vector<std::string> keys;
  std::vector<std::string> values;
  // Sets or replaces one keyword.
  void Set(const char* key, std::string value);
};

// Connects without blocking the thread in libpq (its polled connect), so
// that the wait ends after timeoutMs (libpq's own connect_timeout does not
// apply to a polled connect), and at once when the program stops or
// CutServerWaits runs. nullptr with failure set in those two cases; else
// libpq's connection, made or failed, as PQconnectdbParams answers it.
PGconn* ConnectPolled(const ConnectKeys& keys, int timeoutMs, std::string& failure);

// The side channel of a wait past its limit: a connection of its own asks
// the server what the waiting connection's backend is doing. Runs on a
// thread of its own; the watcher reads the answer:
//   kGone       no backend, no answer, or a refusal of a server that
//               restarted: cut the wait;
//   kIdle       the backend waits for us, not we for it: cut, unless the
//               answer is arriving just now;
//   kBusy       working (or stopped: the server cannot tell), or a
//               refusal of a server that runs on (no free slot, log-in
//               refused): wait on, up to the wait's ceiling;
//   kWaitedFor  a lock wait or a commit waiting for a synchronous
//               standby: wait on.
struct LivenessProbe {
  static constexpr int kPending = 0, kGone = 1, kIdle = 2, kBusy = 3, kWaitedFor = 4;
  std::atomic<int> answer{kPending};
  std::int64_t giveUpAtMs = 0;  // steady clock: no answer by then counts as gone
  std::uint64_t waitSerial = 0;  // the wait it was started for
  static std::shared_ptr<LivenessProbe> Start(ConnectKeys keys, int backendPid, int timeoutMs);
};

// The SQLSTATE in a refused connect's message given with PQERRORS_SQLSTATE
// (its last, after a retry); empty when the refusal is libpq's own (no
// answer, no server).
std::string SqlStateOfRefusal(const std::string& message);
// Whether a refused log-in with this SQLSTATE shows the server running on
// with its old processes.
bool RefusalShowsServerUp(const std::string& sqlState);
// The probe's answer for a backend's row of pg_stat_activity (NULL as "").
int BackendVerdict(const std::string& state, const std::string& waitEventType, const std::string& waitEvent);

class PgConnection final : public Connection, public PairedReads {
 public:
  explicit PgConnection(const ConnectionParams& params) : params_(params) {}
  ~PgConnection() override;

  void Open();

  Engine GetEngine() const override { return Engine::PostgreSQL; }
  const ConnectionParams& Params() const override { return params_; }

  void Execute(const std::string& sql, ParamValues params, ResultSet& out, int timeoutMs, bool guarded) override;

  // All statements go in one pipeline, each followed by its own sync, so
  // each runs as a statement of its own; the rows come row by row as on the
  // plain path, or each result whole inside a bounded read. Outside a
  // transaction only (an error would abort one). A kept statement the server
  // no longer knows (its table made anew) is run again on the plain path,
  // which prepares it afresh.
  //
  // With a sink, each statement's rows go to it as soon as its result is
  // whole, while the server goes on computing and sending the ones behind
  // it: the server's work and the decoding overlap. A statement the sink
  // sends first takes the rest of the pipeline's results (bounded, as the
  // reads are) and ends the pipeline (DrainAlong).
  void ExecuteAlong(const std::string& first, const std::vector<Value>& firstParams, ResultSet& firstOut,
                    std::vector<ReadSentAlong>& along, int timeoutMs) override;

  void Begin() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;

  // The key of the row the last INSERT of this connection wrote. lastval()
  // alone would answer the key of a row that a trigger of that INSERT wrote
  // into another table, so the identity sequence of the inserted table is
  // asked first; lastval() serves statements whose target is not known.
  std::int64_t LastInsertId() override;
  bool TableExists(const std::string& name) override;
  void DropTemporaryTables() override;
  int ServerVersion() override;
  bool Alive() override;

  // Why a connection was cut from another thread (pg_timeouts.cpp):
  // the server did not answer (nor its side channel), the program stops,
  // or the program gave up the connections open when one was found lost
  // (GiveUpServerConnections).
  enum class Cut : int { None, Unanswered, Stopping, GivenUp };
  // Ends the connection's wait for the server without waiting on the
  // server itself: shutdown() of its socket, so that libpq meets a closed
  // connection. Any thread; under the live connections' lock.
  void CutSocket(Cut why);
  // The watcher's look at the connection's wait for an answer (steady
  // clock, ms), under the same lock. A statement with its own time-out is
  // answered by the server's cancel: past that time-out and the
  // lost-connection time-out it is cut. Any other wait past its limit
  // asks the server on a side channel what the backend does
  // (LivenessProbe) and is cut, or goes on for another limit, as the
  // answer says; no answer within the lost-connection time-out cuts it.
  void WatchAnswer(std::int64_t nowMs);
  // Cuts the connection when a call waits for an answer (the stop).
  void CutIfWaiting();
  // Cuts the connection, and every later wait on it, when it was opened
  // before the last GiveUpServerConnections of its server.
  void CutIfGivenUp();

  // pg_copy.cpp: COPY ... FROM STDIN (copy_in.h), under the statement
  // time-out given and the watcher, as every statement.
  void StartCopyIn(const std::string& sql, int timeoutMs);
  void PutCopyData(const std::string& data);
  // Ends the COPY, as failed with error set (the server drops every row);
  // answers the rows stored.
  std::int64_t EndCopyIn(const char* error);
  // A value as COPY's text form wants it: the parameter's text (Encode)
  // with backslash, tab and line breaks escaped; NULL as \N.
  static void AppendCopyValue(const Value& v, std::string& scratch, std::string& out, int position);

 private:
  // A statement prepared on the server and kept.
  struct KeptStatement {
    std::string name;  // server-side
    bool makesNoTempTable = false;  // Connection::MakesNoTempTable of its text
    // Its result's columns, described at its first result (see Receive);
    // namesTag 0 until then.
    ColumnNames names;
    std::vector<Oid> types;
    std::uint64_t namesTag = 0;
  };

  // One statement's results in a pipeline, each taken whole, and the sync
  // behind them.
  struct Received {
    std::vector<PgResultPtr> rows;  // the rows' results, if any (one, or one per row)
    PgResultPtr error;  // the error's, if any
    std::int64_t affected = 0;
  };

  // pg_timeouts.cpp
  [[noreturn]] void Fail(const PGresult* r);
  void SetStatementTimeout(int ms);
  // After a rollback (whole, or to a savepoint): a SET made inside the
  // transaction may be undone.
  void NoteRollback();
  // The session's statement_timeout as the server has it (Debug checks).
  int ServerStatementTimeout();
  // Joins the live connections (the watcher and the stop reach it) once
  // it is open; refused while the program stops.
  void Register();
  void Unregister();
  // The next result of the statement sent, waited for as long as the
  // server answers, and at most AnswerLimitMs when it answers nothing (then
  // the connection is cut and the result is libpq's lost connection).
  PGresult* NextResult();
  // How long a wait for the server's answer lasts before the server is
  // asked on the side channel whether it is alive: the statement's own
  // time-out, or else the session time-out.
  int WaitLimitMs() const;
  // The lost-connection time-out: how long the side channel may take.
  int LostMs() const;
  // How long a wait on a backend that works, or may be stopped, lasts at
  // most (WaitCeilingMs of the session).
  int CeilingMs() const { return WaitCeilingMs(params_); }
  // The watcher's cut of a wait the server does not answer, with the time
  // waited for the message.
  void CutUnanswered(std::int64_t nowMs);
  // Whether the server's answer lies in the socket already (the watcher's
  // look before it cuts a wait whose backend is idle).
  bool AnswerArriving() const;
  // Marks the thread's wait for an answer, for the watcher.
  class AnswerWait {
   public:
    explicit AnswerWait(PgConnection& c);
    ~AnswerWait();
    AnswerWait(const AnswerWait&) = delete;
    AnswerWait& operator=(const AnswerWait&) = delete;

   private:
    PgConnection& c_;
  };

  // pg_connect.cpp
  // position: the parameter's, counted from 1, for the error of a text
  // holding a zero byte.
  static void Encode(const Value& v, std::string& text, Oid& type, int position);
  // The parameters into the scratch members, and the statement's cache key.
  void Bind(const std::string& sql, ParamValues params);

  // pg_send.cpp
  void Command(const char* sql);
  void Command(const std::string& sql) { Command(sql.c_str()); }
  // Runs one statement (noted first, see Connection::NoteStatement). Only
  // preparable texts are kept, so a kept one needs no look at its text.
  void Run(const std::string& sql, ParamValues params, ResultSet& out);
  void Send(int sent);
  // Remembers the table of an "INSERT INTO name ..." statement.
  void NoteInsertTarget(const std::string& sql);

  // pg_pipeline.cpp
  Received ReceiveWhole();
  // The next statement's results of the open sink pipeline: those taken
  // early by DrainAlong first.
  Received TakeAlong();
  // Before anything else goes over the connection while a sink pipeline is
  // open (a statement its sink sends): the pipeline's remaining results are
  // taken, kept for the sink, and the pipeline ends.
  void DrainAlong();
  void ReceiveAlongIntoSink(const RowSink& sink, ResultSet& firstOut, std::vector<ReadSentAlong>& along,
                            std::size_t sentAlong, PgResultPtr& firstError, PgResultPtr& alongError);
  // The sync result that ends each statement of a pipeline.
  void ExpectPipelineSync();

  // pg_results.cpp
  PgResultPtr Receive(ResultSet& out, KeptStatement* kept = nullptr);
  void HandToSink(const PGresult* result, const std::vector<Oid>& columnTypes, ResultSet& out, const RowSink& sink);
  // Row `row` of the result into `values`, filled in place: texts keep
  // the storage of the values they replace.
  static void DecodeRow(const PGresult* result, int row, const std::vector<Oid>& columnTypes,
                        std::vector<Value>& values);
  // A result's column names and types.
  static void Describe(const PGresult* result, std::vector<std::string>& names, std::vector<Oid>& types);
  // An integer text; short ones through ShortInteger (pg_decode.cpp).
  static std::int64_t DecodeInteger(const char* text, int length);
  static std::int64_t DecodeIntegerPlain(const char* text, int length);
  static double DecodeDouble(const char* text, int length);
  // A text into `into`, whose text storage a text reuses.
  static void Decode(const char* text, int length, Oid type, Value& into);

  // pg_copy_read.cpp
  // Whether this read goes by COPY (see pg_copy_read.cpp): a SELECT
  // without parameters, outside a transaction and a bounded read, whose
  // last read on this connection answered many rows.
  bool ReadsByCopy(const std::string& sql, int params);
  // Reads the kept statement's rows by COPY into out. False, with nothing
  // read, when the statement cannot run so (its description or the COPY
  // refused before the first row): the caller then runs it the plain way,
  // which meets and reports any real fault.
  bool ReadByCopy(const std::string& sql, KeptStatement& kept, ResultSet& out);
  // Notes how many rows the text's read answered, for ReadsByCopy.
  void NoteReadRows(const std::string& sql, const ResultSet& out, bool byCopy);
  // One COPY text row into values by the column types; false when its
  // fields do not match the columns.
  static bool DecodeCopyRow(const char* row, int length, const std::vector<Oid>& columnTypes,
                            std::vector<Value>& values, std::string& scratch);

  // pg_kept_statements.cpp
  bool StaleKeptStatement(const PGresult* error, bool fresh) const;
  // The cache key of a statement: its text and the types of its parameters.
  void SetPreparedKey(const std::string& sql);
  void ForgetPrepared(const std::string& key);
  // The server-side name of the statement of preparedKey_, prepared now
  // when it is not kept yet (fresh is then set).
  std::string PreparedName(const std::string& sql, bool& fresh);
  // Prepares the statement of preparedKey_ on the server and keeps it.
  KeptStatement& Prepare(const std::string& sql);
  // After a drop, the statements that name a dropped table are let go: kept,
  // they would fail once the table is made again with other columns, and
  // inside a transaction that failure would abort it.
  void ForgetStatementsOverDropped(const std::string& sql);
  // Lets go of the kept statements whose text names one of the tables (or,
  // with prefixes set, a table whose name starts with one of them).
  void ForgetStatementsNaming(const std::vector<std::string>& tables, bool prefixes);

  static constexpr std::size_t kCacheLimit = 256;
  ConnectionParams params_;
  std::string lastInsertTable_;  // lower-cased target of the last INSERT
  PGconn* conn_ = nullptr;
  // The session's statement_timeout on the server, in ms, so that a
  // statement with the same time-out as the one before sends no SET.
  // Rule: it equals what the server has (SHOW statement_timeout), or is -1
  // when that is not known. It starts at 0 (set so at log-in). A SET inside
  // a transaction is undone by a ROLLBACK (whole, or to a savepoint made
  // before it), so after a rollback that follows such a SET it is -1 and
  // the next statement sets its time-out anew. Checked in Debug builds
  // (SetStatementTimeout) once a connection has sent a SET.
  int statementTimeout_ = 0;
  bool timeoutSetInTransaction_ = false;  // a SET since the transaction began
  bool timeoutEverSet_ = false;           // any SET on this connection
  // Deadline (steady clock, ms) of the thread's wait for an answer, 0 while
  // none waits: set by the waiting thread, read by the watcher.
  std::atomic<std::int64_t> answerDeadline_{0};
  // A second descriptor of the connection's socket, kept until the
  // connection ends, so that shutdown() from another thread reaches the
  // socket even while libpq closes its own descriptor; -1 when not open.
  int cutFd_ = -1;
  std::atomic<Cut> cut_{Cut::None};
  // Counts the waits, so that a side channel's answer is taken only for
  // the wait it was asked for. Written by the waiting thread.
  std::atomic<std::uint64_t> waitSerial_{0};
  // The wait's limit (WaitLimitMs when it began), for the watcher.
  std::atomic<int> waitLimit_{0};
  // When the wait began (steady clock, ms), and whether it is a statement
  // with its own time-out (cut at its deadline without asking).
  std::atomic<std::int64_t> waitStartMs_{0};
  std::atomic<bool> waitTimed_{false};
  // How long the wait cut as unanswered had lasted, for its message.
  std::atomic<std::int64_t> cutWaitedMs_{0};
  // The side channel of the wait past its limit; the watcher's alone.
  std::shared_ptr<LivenessProbe> probe_;
  // The server's process of this connection, and how it was logged in
  // (the side channel logs in alike).
  int backendPid_ = 0;
  ConnectKeys loginKeys_;
  // Its server's GiveUpServerConnections count, and that count when the
  // connection was opened: given up when the two differ.
  const std::atomic<std::uint64_t>* serverGivenUp_ = nullptr;
  std::uint64_t openedGeneration_ = 0;
  bool GivenUp() const { return serverGivenUp_ != nullptr && serverGivenUp_->load() != openedGeneration_; }
  LruCache<KeptStatement> prepared_{kCacheLimit};  // key (SetPreparedKey) -> statement
  // The texts whose last read on this connection answered kCopyReadRows
  // rows or more (ReadsByCopy), by text: unlike the prepared statement,
  // the mark outlives a table dropped and made anew (a report's tables).
  LruCache<char> largeReads_{kCacheLimit};
  std::string copyScratch_;  // a field's text unescaped
  unsigned preparedCounter_ = 0;
  // An open pipeline whose results go to a sink (ExecuteAlong): how many
  // statements' results are still on the connection, and those taken early.
  bool alongOpen_ = false;
  std::size_t alongLeft_ = 0;
  std::deque<Received> alongDrained_;
  // Scratch of Run, kept to spare allocations per statement.
  std::string preparedKey_;
  std::vector<std::string> texts_;
  std::vector<Oid> types_;
  std::vector<const char*> pointers_;
};

}  // namespace kalvex::db::pg
