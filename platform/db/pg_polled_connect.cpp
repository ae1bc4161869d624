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

template <class Ended>
PGconn* Poll(const ConnectKeys& keys, int timeoutMs, std::string& failure, const Ended& ended) {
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

// Asks, on a connection of its own, whether the server has the backend
// backendPid. Bounded by timeoutMs as a whole.
bool ServerHasBackend(const ConnectKeys& keys, int backendPid, int timeoutMs) {
  const std::int64_t deadline = NowMs() + timeoutMs;
  std::string failure;
  PGconn* c = Poll(keys, timeoutMs, failure, [] { return false; });
  if (c == nullptr) return false;
  const std::unique_ptr<PGconn, decltype(&PQfinish)> owned(c, &PQfinish);
  if (PQstatus(c) != CONNECTION_OK) {
    // A server that refuses for want of slots still answers.
    const std::string msg = PQerrorMessage(c);
    return msg.find("too many") != std::string::npos || msg.find("zu viele") != std::string::npos;
  }
  const std::string sql = "SELECT 1 FROM pg_catalog.pg_stat_activity WHERE pid = " + std::to_string(backendPid);
  if (PQsendQuery(c, sql.c_str()) == 0) return false;
  bool found = false;
  for (;;) {
    if (PQconsumeInput(c) == 0) return false;
    while (PQisBusy(c) == 0) {
      PGresult* r = PQgetResult(c);
      if (r == nullptr) return found;
      found = found || (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0);
      PQclear(r);
    }
    if (WaitForSocket(PQsocket(c), POLLIN, deadline, [] { return false; }) != Waited::Ready) return false;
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

std::shared_ptr<LivenessProbe> LivenessProbe::Start(ConnectKeys keys, int backendPid, int timeoutMs) {
  auto probe = std::make_shared<LivenessProbe>();
  probe->giveUpAtMs = NowMs() + timeoutMs;
  std::thread([probe, keys = std::move(keys), backendPid, timeoutMs] {
    probe->answer = ServerHasBackend(keys, backendPid, timeoutMs) ? kAlive : kGone;
  }).detach();
  return probe;
}

}  // namespace kalvex::db::pg
