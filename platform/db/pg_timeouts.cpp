// PostgreSQL: the time-outs (statement, lock wait, an answer that never comes), cutting connections, and the errors.
//
// A server that stops answering is still acknowledged by its kernel, so
// neither the keep-alives nor the TCP user time-out notice a stopped
// server process: a watcher thread does. A statement with its own
// time-out is answered by the server's cancel, so a wait on it is cut
// after that time-out and the lost-connection time-out. Any other wait
// that lasts past the session time-out may be a server that works, a
// long report or a schema pass, or one that stopped: the watcher asks the
// server on a side channel (a connection of its own) what the waiting
// connection's process does, and the wait goes on for another limit or is
// cut as the answer says (LivenessProbe); no answer within the
// lost-connection time-out cuts it too. A cut is shutdown() of the
// connection's socket: libpq then meets a closed connection, and the call
// fails as a lost connection, which the callers' reconnect road takes up.
// A cancel would not do: it waits on the server too.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/db/db_error.h"
#include "platform/db/pg_connection.h"
#include "platform/db/server_connections.h"
#include "platform/debug_check.h"

namespace kalvex::db {

namespace pg {
namespace {

std::int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The open PostgreSQL connections of the process.
struct LiveConnections {
  std::mutex mutex;
  std::set<PgConnection*> all;
  bool watching = false;  // the watcher thread runs
  // Per server ("host:port"), how many times its connections were given
  // up. Nodes are never erased, so a connection keeps a pointer to its
  // server's count and reads it without the lock.
  std::map<std::string, std::atomic<std::uint64_t>> givenUp;
};

std::string ServerKey(const ConnectionParams& p) {
  const std::string host = !p.host.empty() ? p.host : !p.socketDir.empty() ? p.socketDir : kDefaultSocketDir;
  return host + ":" + std::to_string(p.port);
}

// ServerConnectionsStop alive; read without the lock by each wait.
std::atomic<int> stopScopes{0};
// How many times the waits were cut as a whole (CutWaits).
std::atomic<std::uint64_t> cutGeneration{0};

// Never destroyed: the watcher thread outlives main().
LiveConnections& Live() {
  static auto* live = new LiveConnections;
  return *live;
}

// How often the watcher looks at the waits: a cut comes at most this late.
constexpr std::chrono::milliseconds kWatchInterval{250};

void WatchAnswers() {
  for (;;) {
    std::this_thread::sleep_for(kWatchInterval);
    LiveConnections& live = Live();
    const std::lock_guard<std::mutex> lock(live.mutex);
    const std::int64_t now = SteadyNowMs();
    for (PgConnection* c : live.all) c->WatchAnswer(now);
  }
}

void CutWaits() {
  ++cutGeneration;
  LiveConnections& live = Live();
  const std::lock_guard<std::mutex> lock(live.mutex);
  for (PgConnection* c : live.all) c->CutIfWaiting();
}

}  // namespace

std::uint64_t CutGeneration() { return cutGeneration.load(); }

}  // namespace pg

void CutServerWaits() { pg::CutWaits(); }

void GiveUpServerConnections(const ConnectionParams& server) {
  if (server.engine != Engine::PostgreSQL) return;
  pg::LiveConnections& live = pg::Live();
  const std::lock_guard<std::mutex> lock(live.mutex);
  ++live.givenUp[pg::ServerKey(server)];
  for (pg::PgConnection* c : live.all) c->CutIfGivenUp();
}

ServerConnectionsStop::ServerConnectionsStop() {
  ++pg::stopScopes;
  pg::CutWaits();
}

ServerConnectionsStop::~ServerConnectionsStop() { --pg::stopScopes; }

bool ServerConnectionsStopping() { return pg::stopScopes.load() > 0; }

namespace pg {

void ThrowStopping() {
  throw DbError(ErrorKind::ConnectionLost, "Das Programm wird beendet: keine neue Verbindung zur Datenbank", 0,
                "08006");
}

void PgConnection::Register() {
  LiveConnections& live = Live();
  const std::lock_guard<std::mutex> lock(live.mutex);
  if (stopScopes.load() > 0) ThrowStopping();
  cutFd_ = ::fcntl(PQsocket(conn_), F_DUPFD_CLOEXEC, 0);
  serverGivenUp_ = &live.givenUp[ServerKey(params_)];
  openedGeneration_ = serverGivenUp_->load();
  live.all.insert(this);
  if (!live.watching) {
    live.watching = true;
    std::thread(WatchAnswers).detach();
  }
}

void PgConnection::Unregister() {
  LiveConnections& live = Live();
  const std::lock_guard<std::mutex> lock(live.mutex);
  live.all.erase(this);
  if (cutFd_ >= 0) ::close(cutFd_);
  cutFd_ = -1;
}

void PgConnection::CutSocket(Cut why) {
  if (cutFd_ < 0 || cut_.load() != Cut::None) return;
  cut_ = why;
  ::shutdown(cutFd_, SHUT_RDWR);
}

void PgConnection::CutIfWaiting() {
  if (answerDeadline_.load() != 0) CutSocket(Cut::Stopping);
}

void PgConnection::CutIfGivenUp() {
  if (GivenUp()) CutSocket(Cut::GivenUp);
}

void PgConnection::CutUnanswered(std::int64_t nowMs) {
  if (cut_.load() == Cut::None) cutWaitedMs_ = nowMs - waitStartMs_.load();
  CutSocket(Cut::Unanswered);
  probe_.reset();
}

bool PgConnection::AnswerArriving() const {
  pollfd p{cutFd_, POLLIN, 0};
  return cutFd_ >= 0 && ::poll(&p, 1, 0) > 0;
}

void PgConnection::WatchAnswer(std::int64_t nowMs) {
  const std::int64_t deadline = answerDeadline_.load(std::memory_order_relaxed);
  if (deadline == 0 || nowMs < deadline) {
    if (deadline == 0) probe_.reset();
    return;
  }
  // Cuts the wait read above, not one begun since.
  auto cut = [&] {
    if (answerDeadline_.load() == deadline) {
      CutUnanswered(nowMs);
    } else {
      probe_.reset();
    }
  };
  if (waitTimed_.load()) {
    cut();
    return;
  }
  const std::uint64_t serial = waitSerial_.load();
  if (probe_ && probe_->waitSerial != serial) probe_.reset();
  if (!probe_) {
    probe_ = LivenessProbe::Start(loginKeys_, backendPid_, LostMs());
    probe_->waitSerial = serial;
    return;
  }
  const int answer = probe_->answer.load();
  if (answer == LivenessProbe::kPending) {
    if (nowMs >= probe_->giveUpAtMs) cut();
    return;
  }
  const std::int64_t ceilingAt = waitStartMs_.load() + CeilingMs();
  bool goOn = false;
  switch (answer) {
    case LivenessProbe::kWaitedFor: goOn = true; break;
    case LivenessProbe::kBusy: goOn = nowMs < ceilingAt; break;
    case LivenessProbe::kIdle: goOn = AnswerArriving(); break;
    default: break;
  }
  if (!goOn) {
    cut();
    return;
  }
  // Look again after another limit (at the ceiling at the latest), unless
  // the wait ended meanwhile (then a new wait has its own deadline).
  std::int64_t next = nowMs + waitLimit_.load();
  if (answer == LivenessProbe::kBusy) next = std::min(next, ceilingAt);
  std::int64_t seen = deadline;
  answerDeadline_.compare_exchange_strong(seen, next);
  probe_.reset();
}

int PgConnection::WaitLimitMs() const { return statementTimeout_ > 0 ? statementTimeout_ : SessionTimeoutMs(params_); }

int PgConnection::LostMs() const {
  return params_.lostConnectionMs > 0 ? params_.lostConnectionMs : kLostConnectionTimeoutMs;
}

PgConnection::AnswerWait::AnswerWait(PgConnection& c) : c_(c) {
  ++c.waitSerial_;
  // Marked before the stop is looked at, and a stop that begins marks
  // itself before it looks at the waits: one of the two sees the other.
  const std::int64_t now = SteadyNowMs();
  const bool timed = c.statementTimeout_ > 0;
  c.waitLimit_.store(c.WaitLimitMs());
  c.waitStartMs_.store(now);
  c.waitTimed_.store(timed);
  c.answerDeadline_.store(now + c.waitLimit_.load() + (timed ? c.LostMs() : 0));
  if (stopScopes.load() > 0 || c.GivenUp()) {
    const std::lock_guard<std::mutex> lock(Live().mutex);
    c.CutSocket(stopScopes.load() > 0 ? Cut::Stopping : Cut::GivenUp);
  }
}

PgConnection::AnswerWait::~AnswerWait() { c_.answerDeadline_.store(0); }

PGresult* PgConnection::NextResult() {
  // A result libpq has already read whole is handed over without a wait:
  // a read's rows mostly arrive many to a packet, and marking a wait for
  // each (the clock and the watcher's mark) cost more than taking the row.
  if (PQisBusy(conn_) == 0) return PQgetResult(conn_);
  const AnswerWait wait(*this);
  return PQgetResult(conn_);
}

void PgConnection::Fail(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string msg = TrimMessage(primary ? primary : PQerrorMessage(conn_));
  std::string sqlState = state ? state : "";
  ErrorKind kind = KindOfSqlState(sqlState);
  const Cut cut = cut_.load();
  if (PQstatus(conn_) != CONNECTION_OK || cut != Cut::None) {
    kind = ErrorKind::ConnectionLost;
    // 08003 (connection does not exist) marks a connection given up after
    // a loss met elsewhere: no new loss to report.
    if (sqlState.empty() || cut != Cut::None) sqlState = cut == Cut::GivenUp ? kGivenUpSqlState : "08006";
  }
  if (cut == Cut::Unanswered) {
    // The time waited, not a limit: a wait on a server at work may have
    // gone on for many limits before it was cut.
    const std::int64_t waitedS = std::max<std::int64_t>(1, (cutWaitedMs_.load() + 500) / 1000);
    msg = "Der Datenbankserver antwortet nicht (keine Antwort in " + std::to_string(waitedS) +
          " s), die Verbindung wurde getrennt: " + msg;
  } else if (cut == Cut::Stopping) {
    msg = "Die Verbindung zur Datenbank wurde beim Beenden getrennt: " + msg;
  } else if (cut == Cut::GivenUp) {
    msg = "Die Verbindung zur Datenbank ist verloren, ein neuer Verbindungsaufbau läuft: " + msg;
  } else if (sqlState == "57014") {
    msg = "Zeitüberschreitung der Abfrage: " + msg;
  } else if (sqlState == "55P03") {
    // lock_timeout: the session time-out ran out while waiting for a lock.
    msg = "Zeitüberschreitung beim Warten auf eine Sperre: " + msg;
  }
  throw DbError(kind, msg, 0, sqlState, msg);
}

void PgConnection::SetStatementTimeout(int ms) {
  if (ms < 0) ms = 0;
  if (!InTransaction()) timeoutSetInTransaction_ = false;
  if (ms == statementTimeout_) {
    if constexpr (kDebugChecks) {
      if (timeoutEverSet_ && PQtransactionStatus(conn_) != PQTRANS_INERROR) {
        // -1: the connection failed; the statement itself will say so.
        const int onServer = ServerStatementTimeout();
        KALVEX_CHECK_RULE(onServer < 0 || onServer == ms,
                          "PgStatementTimeout: the time-out remembered is the session's statement_timeout");
      }
    }
    return;
  }
  Command("SET statement_timeout = " + std::to_string(ms));
  statementTimeout_ = ms;
  timeoutEverSet_ = true;
  if (InTransaction()) timeoutSetInTransaction_ = true;
}

void PgConnection::NoteRollback() {
  if (timeoutSetInTransaction_) statementTimeout_ = -1;
}

int PgConnection::ServerStatementTimeout() {
  const AnswerWait wait(*this);
  PgResultPtr r(PQexec(conn_, "SELECT setting FROM pg_catalog.pg_settings WHERE name = 'statement_timeout'"));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) return -1;
  return std::stoi(PQgetvalue(r.get(), 0, 0));
}

}  // namespace pg

}  // namespace kalvex::db
