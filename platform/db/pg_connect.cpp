// PostgreSQL: the log-in, and the parameters encoded for the server.

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string_view>

#include "platform/datetime.h"
#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/db/password_prompt.h"
#include "platform/db/pg_connection.h"
#include "platform/db/server_connections.h"
#include "platform/trace.h"

namespace kalvex::db::pg {

namespace {

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// At log-in libpq gives no SQLSTATE; the message tells the cause (English
// and German server texts).
ErrorKind KindOfLoginFailure(const std::string& msg) {
  if ((Contains(msg, "database") || Contains(msg, "Datenbank")) &&
      (Contains(msg, "does not exist") || Contains(msg, "existiert nicht"))) {
    return ErrorKind::UnknownDatabase;
  }
  if (Contains(msg, "authentication failed") || Contains(msg, "no password supplied") ||
      Contains(msg, "Authentifizierung") || Contains(msg, "kein Passwort") || Contains(msg, "permission denied") ||
      Contains(msg, "role") || Contains(msg, "Rolle") || Contains(msg, "pg_hba.conf")) {
    return ErrorKind::NoRight;
  }
  return ErrorKind::ServerNotFound;
}

// Whether the server offers the ICU collation of the German order of names,
// asked once per server and process. A server without it keeps its own
// order (dialect.h), and says so once.
void CheckGermanCollation(PGconn* conn, const std::string& server) {
  static std::mutex mutex;
  static std::set<std::string> checked;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!checked.insert(server).second) return;
  }
  const std::string sql = std::string("SELECT 1 FROM pg_catalog.pg_collation WHERE collname = '") +
                          kPgGermanCollation + "'";
  PGresult* r = PQexec(conn, sql.c_str());
  const bool available = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
  PQclear(r);
  if (!available) {
    Trace("PostgreSQL server " + server + " has no ICU collation \"" + kPgGermanCollation +
          "\": names are sorted in the server's own order");
  }
  NotePgGermanCollation(available);
}

// The server's default work_mem of 4 MB is smaller than one large plant's
// sorted reads (50 000 employees by name, the result rows of the shown
// days), which past it sort on disk in runs and merge them, so a page of
// 50 000 cost far more than five of 10 000. A read takes the memory only as
// far as it needs it. It is a floor, not a setting: what the server, the
// database or the role already allow above it stays, so an administrator's
// larger value is never lowered. A refusal changes nothing but the speed.
void RaiseWorkMem(PGconn* conn) {
  PGresult* r = PQexec(conn,
                       "SELECT pg_catalog.set_config('work_mem', '64MB', false) WHERE "
                       "pg_catalog.pg_size_bytes(pg_catalog.current_setting('work_mem')) < 64 * 1024 * 1024");
  PQclear(r);
}

}  // namespace

std::string TrimMessage(const char* m) {
  std::string s = m ? m : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

PgConnection::~PgConnection() {
  Unregister();
  if (conn_ != nullptr) PQfinish(conn_);
}

void PgConnection::Open() {
  const std::string port = std::to_string(params_.port);
  const std::string host = !params_.host.empty()        ? params_.host
                           : !params_.socketDir.empty() ? params_.socketDir
                                                        : std::string(kDefaultSocketDir);
  if (ServerConnectionsStopping()) ThrowStopping();
  const int sessionMs = params_.timeoutMs > 0 ? params_.timeoutMs : kDefaultSessionTimeoutMs;
  // A dead host or network is noticed within the lost-connection time-out:
  // keep-alives after half of it, then four probes in the other half, and
  // unacknowledged data for no longer than all of it.
  const int lostMs = params_.lostConnectionMs > 0 ? params_.lostConnectionMs : kLostConnectionTimeoutMs;
  const std::string keepIdle = std::to_string(std::max(1, lostMs / 2000));
  const std::string keepInterval = std::to_string(std::max(1, lostMs / 8000));
  const std::string userTimeout = std::to_string(lostMs);
  // JIT off: our statements are short reads and writes, and a larger one
  // (a whole order tree into "##projsel") that crosses jit_above_cost
  // spends four times its run compiling. statement_timeout starts at 0 as
  // the connection remembers it (whatever the server's or role's setting);
  // lock_timeout bounds a wait for another session's lock by the session
  // time-out. The sorts' memory is raised after the log-in (RaiseWorkMem).
  const std::string options = "-c datestyle=ISO,YMD -c intervalstyle=iso_8601 -c jit=off -c statement_timeout=0"
                              " -c lock_timeout=" + std::to_string(sessionMs);
  ConnectKeys keys;
  keys.keys = {"host", "port", "dbname", "sslmode", "application_name", "client_encoding", "options", "keepalives",
               "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout"};
  keys.values = {host, port, params_.database, params_.sslMode, "kalvex", "UTF8", options, "1",
                 keepIdle, keepInterval, "4", userTimeout};
  if (!params_.user.empty()) keys.Set("user", params_.user);
  if (!params_.passFile.empty()) keys.Set("passfile", params_.passFile);
  // The connect waits at most the session time-out, and the program's
  // stop ends it at once (a connect blocked in libpq would hold the stop
  // for all of that time).
  const int connectMs = std::max(1000, sessionMs);
  std::string cutShort;
  // The log-in the prompt gave earlier for this configured user and server.
  const std::string server = host + ":" + port;
  std::string rememberedUser;
  std::string password;
  const bool remembered = detail::RememberedLogin(server, params_.user, rememberedUser, password);
  loginKeys_ = keys;
  if (remembered) {
    loginKeys_.Set("user", rememberedUser);
    loginKeys_.Set("password", password);
  }
  conn_ = ConnectPolled(loginKeys_, connectMs, cutShort);
  const bool failed = conn_ != nullptr && PQstatus(conn_) != CONNECTION_OK;
  // A remembered log-in the server refuses (its password changed) is
  // forgotten and asked for again, not tried on every connect.
  const bool refused = failed && remembered && KindOfLoginFailure(PQerrorMessage(conn_)) == ErrorKind::NoRight;
  if (refused) detail::ForgetLogin(server, params_.user);
  std::string user = params_.user;
  const bool ask = failed && (refused || (!remembered && PQconnectionNeedsPassword(conn_)));
  if (ask) password.clear();
  if (ask && detail::AskPassword(user, password)) {
    // The password file lacks it and the user gave one: try once with it.
    PQfinish(conn_);
    loginKeys_ = keys;
    loginKeys_.Set("user", user);
    loginKeys_.Set("password", password);
    conn_ = ConnectPolled(loginKeys_, connectMs, cutShort);
    if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) {
      detail::RememberLogin(server, params_.user, user, password);
    }
  }
  if (conn_ == nullptr && ServerConnectionsStopping()) ThrowStopping();
  if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
    const std::string msg = conn_ ? TrimMessage(PQerrorMessage(conn_)) : !cutShort.empty() ? cutShort : "out of memory";
    const ErrorKind kind = KindOfLoginFailure(msg);
    throw DbError(kind, "Anmeldung an der Datenbank " + params_.database + " fehlgeschlagen: " + msg, 0,
                  kind == ErrorKind::UnknownDatabase ? "3D000" : kind == ErrorKind::NoRight ? "28P01" : "08001",
                  msg);
  }
  backendPid_ = PQbackendPID(conn_);
  // Server notices ("... does not exist, skipping") are no errors and do
  // not belong on the program's standard error.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  Register();
  {
    const AnswerWait wait(*this);
    CheckGermanCollation(conn_, server);
    RaiseWorkMem(conn_);
  }
  if (params_.exclusive) {
    ResultSet rs;
    Execute("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()",
            {}, rs, 0, false);
    if (rs.rows.at(0).at(0).AsInt64() > 0) {
      throw DbError(ErrorKind::ExclusiveImpossible,
                    "Exklusiver Zugriff auf die Datenbank " + params_.database + " ist nicht möglich");
    }
  }
}

void PgConnection::Encode(const Value& v, std::string& text, Oid& type, int position) {
  switch (v.Kind()) {
    case ValueKind::Null: type = 0; return;
    case ValueKind::Integer: type = kInt8Oid; text = std::to_string(v.AsInt64()); return;
    case ValueKind::Boolean: type = kBoolOid; text = v.AsBool() ? "t" : "f"; return;
    case ValueKind::Double: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v.AsDouble());
      type = kFloat8Oid;
      text = buf;
      return;
    }
    case ValueKind::Text:
      type = 0;
      text = *v.TextIf();
      CheckTextParameter(text, position);
      return;
    case ValueKind::Bytes: {
      // bytea's hex input form: no zero byte reaches libpq.
      static constexpr char kHex[] = "0123456789abcdef";
      const std::string& bytes = *v.BytesIf();
      type = kByteaOid;
      text.assign("\\x");
      text.reserve(2 + 2 * bytes.size());
      for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += kHex[b >> 4];
        text += kHex[b & 15];
      }
      return;
    }
    case ValueKind::Date: type = kDateOid; text = FormatIsoDate(v.AsDateTime()); return;
    case ValueKind::Time: {
      const double t = v.AsDateTime();
      type = kTimeOid;
      // The end of a day stays 24:00:00 instead of wrapping to midnight.
      text = DateTimeToMSecs(t) >= kMSecsPerDay ? "24:00:00" : FormatIsoTime(t);
      return;
    }
    case ValueKind::DateTime: type = kTimestampOid; text = FormatIsoDateTime(v.AsDateTime()); return;
  }
}

void PgConnection::Bind(const std::string& sql, ParamValues params) {
  const int n = static_cast<int>(params.size());
  texts_.resize(n);
  types_.resize(n);
  pointers_.resize(n);
  for (int i = 0; i < n; ++i) {
    Encode(params[i], texts_[i], types_[i], i + 1);
    pointers_[i] = params[i].IsNull() ? nullptr : texts_[i].c_str();
  }
  SetPreparedKey(sql);
}

}  // namespace kalvex::db::pg

namespace kalvex::db {

std::unique_ptr<Connection> OpenPgConnection(const ConnectionParams& params) {
  auto c = std::make_unique<pg::PgConnection>(params);
  c->Open();
  return c;
}

}  // namespace kalvex::db
