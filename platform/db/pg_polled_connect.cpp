// PostgreSQL: connects that wait without blocking (libpq's polled
// connect), so that a deadline and the program's stop can end them, and the
// side channel that asks a server whether it is alive before a wait on it
// is cut.

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/db/password_prompt.h"
#include "platform/db/pg_connection.h"
#include "platform/db/server_connections.h"

namespace kalvex::db::pg {

namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How often a polled wait looks whether it was ended from outside.
constexpr int kPollSliceMs = 100;

enum class Waited { Ready, TimedOut, Ended };

// Waits until the socket is ready for events, the deadline passes, or
// ended() says the wait is no longer wanted.
template <class Ended>
Waited WaitForSocket(int fd, short events, std::int64_t deadlineMs, const Ended& ended) {
  for (;;) {
    if (ended()) return Waited::Ended;
    const std::int64_t left = deadlineMs - NowMs();
    if (left <= 0) return Waited::TimedOut;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, kPollSliceMs)));
    if (n > 0) return Waited::Ready;
    if (n < 0 && errno != EINTR) return Waited::Ready;  // libpq meets the error itself
  }
}

// sqlStateOnly: a refusal's message gives the server's SQLSTATE in place
// of its text (libpq's PQERRORS_SQLSTATE), for a verdict that holds in
// every language of the server's messages.
template <class Ended>
PGconn* Poll(const ConnectKeys& keys, int timeoutMs, std::string& failure, const Ended& ended,
             bool sqlStateOnly = false) {
  std::vector<const char*> k;
  std::vector<const char*> v;
  for (std::size_t i = 0; i < keys.keys.size(); ++i) {
    k.push_back(keys.keys[i].c_str());
    v.push_back(keys.values[i].c_str());
  }
  k.push_back(nullptr);
  v.push_back(nullptr);
  PGconn* c = PQconnectStartParams(k.data(), v.data(), 0);
  if (c == nullptr || PQstatus(c) == CONNECTION_BAD) return c;
  if (sqlStateOnly) PQsetErrorVerbosity(c, PQERRORS_SQLSTATE);
  const std::int64_t deadline = NowMs() + std::max(1, timeoutMs);
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    const Waited w = WaitForSocket(PQsocket(c), state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline, ended);
    if (w != Waited::Ready) {
      PQfinish(c);
      failure = w == Waited::TimedOut ? "timeout expired (no answer in " + std::to_string(timeoutMs / 1000) + " s)"
                                      : std::string("Verbindungsaufbau abgebrochen, das Programm wird beendet");
      return nullptr;
    }
    state = PQconnectPoll(c);
  }
  return c;
}

// Asks, on a connection of its own, what the server's backend backendPid
// is doing (LivenessProbe's answers). Bounded by timeoutMs as a whole.
int AskBackend(const ConnectKeys& keys, int backendPid, int timeoutMs) {
  const std::int64_t deadline = NowMs() + timeoutMs;
  std::string failure;
  PGconn* c = Poll(keys, timeoutMs, failure, [] { return false; }, true);
  if (c == nullptr) return LivenessProbe::kGone;
  const std::unique_ptr<PGconn, decltype(&PQfinish)> owned(c, &PQfinish);
  // A server that ends meanwhile sends its notice of the end on this
  // connection too: it is no error of the program's.
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  if (PQstatus(c) != CONNECTION_OK) {
    // The backend's state stays unknown; a server that refuses with its
    // old processes up still works on the wait.
    return RefusalShowsServerUp(SqlStateOfRefusal(PQerrorMessage(c))) ? LivenessProbe::kBusy
                                                                      : LivenessProbe::kGone;
  }
  // The side channel logs in as the waiting connection did, so it sees
  // that role's backends with their state (another role's would be NULL).
  const std::string sql =
      "SELECT state, wait_event_type, wait_event FROM pg_catalog.pg_stat_activity WHERE pid = " +
      std::to_string(backendPid);
  if (PQsendQuery(c, sql.c_str()) == 0) return LivenessProbe::kGone;
  int answer = LivenessProbe::kGone;
  for (;;) {
    if (PQconsumeInput(c) == 0) return LivenessProbe::kGone;
    while (PQisBusy(c) == 0) {
      PGresult* r = PQgetResult(c);
      if (r == nullptr) return answer;
      if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) {
        auto field = [r](int column) { return PQgetisnull(r, 0, column) ? std::string() : PQgetvalue(r, 0, column); };
        answer = BackendVerdict(field(0), field(1), field(2));
      }
      PQclear(r);
    }
    if (WaitForSocket(PQsocket(c), POLLIN, deadline, [] { return false; }) != Waited::Ready) {
      return LivenessProbe::kGone;
    }
  }
}

}  // namespace

void ConnectKeys::Set(const char* key, std::string value) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) {
      values[i] = std::move(value);
      return;
    }
  }
  keys.emplace_back(key);
  values.push_back(std::move(value));
}

PGconn* ConnectPolled(const ConnectKeys& keys, int timeoutMs, std::string& failure) {
  const std::uint64_t cuts = CutGeneration();
  return Poll(keys, timeoutMs, failure,
              [cuts] { return ServerConnectionsStopping() || CutGeneration() != cuts; });
}

std::string SqlStateOfRefusal(const std::string& message) {
  // "<severity>:  <SQLSTATE>" and a line break, after libpq's own prefix;
  // the severity may be in the server's language, the code never is. A
  // retry (sslmode "prefer" tries twice) adds a line: the last one counts.
  std::string found;
  for (std::size_t at = message.find(":  "); at != std::string::npos; at = message.find(":  ", at + 1)) {
    const std::size_t from = at + 3;
    if (message.size() < from + 5) break;
    const std::string code = message.substr(from, 5);
    const bool codeLike = std::all_of(code.begin(), code.end(), [](char ch) {
      return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z');
    });
    const bool ends = message.size() == from + 5 || message[from + 5] == '\n';
    if (codeLike && ends) found = code;
  }
  return found;
}

bool RefusalShowsServerUp(const std::string& sqlState) {
  // No free slot (53300: too many clients, or only the superusers' slots
  // left), or the log-in refused (28000, 28P01: a changed password, a
  // pg_hba rule): the server runs with its old processes. Anything else,
  // a restart's 57P03 (starting up, in recovery, shutting down) or no
  // answer at all, says the waiting backend is gone.
  return sqlState == "53300" || sqlState == "28000" || sqlState == "28P01";
}

int BackendVerdict(const std::string& state, const std::string& waitEventType, const std::string& waitEvent) {
  // Idle, or reading the client's next message, while we wait for its
  // answer: it has answered or never got the statement; not working for us.
  if (state.rfind("idle", 0) == 0) return LivenessProbe::kIdle;
  if (waitEventType == "Client" && waitEvent == "ClientRead") return LivenessProbe::kIdle;
  // Waits of the server's own that end by themselves or whose cut would
  // leave the outcome unknown: a lock (lock_timeout bounds it), a commit
  // waiting for a synchronous standby.
  if (waitEventType == "Lock" || waitEvent == "SyncRep") return LivenessProbe::kWaitedFor;
  // Working, or stopped: PostgreSQL cannot tell these apart.
  return LivenessProbe::kBusy;
}

std::shared_ptr<LivenessProbe> LivenessProbe::Start(ConnectKeys keys, int backendPid, int timeoutMs) {
  auto probe = std::make_shared<LivenessProbe>();
  probe->giveUpAtMs = NowMs() + timeoutMs;
  std::thread([probe, keys = std::move(keys), backendPid, timeoutMs] {
    probe->answer = AskBackend(keys, backendPid, timeoutMs);
  }).detach();
  return probe;
}

}  // namespace kalvex::db::pg
