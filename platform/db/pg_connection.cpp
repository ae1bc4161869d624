// The server engine: PostgreSQL 15 through libpq.
//
// Parameters travel as text with their type named (integers as int8, text as
// "unknown" so that the server fits it to the column). Results come back as
// text and are turned into Values by the column type. Statements that can be
// prepared (SELECT, INSERT, UPDATE, DELETE, WITH, VALUES) are prepared once
// per connection and kept by their text and parameter types.

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <string_view>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/db/password_prompt.h"
#include "platform/db/sql_text.h"
#include "platform/db/statement_clock.h"
#include "platform/trace.h"

namespace kalvex::db {

namespace {

// Type OIDs of the catalogue (pg_type.h is a server header).
constexpr Oid kBoolOid = 16, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kOidOid = 26, kFloat4Oid = 700,
              kFloat8Oid = 701, kNumericOid = 1700, kDateOid = 1082, kTimeOid = 1083, kTimestampOid = 1114,
              kTimestampTzOid = 1184;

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

std::string TrimMessage(const char* m) {
  std::string s = m ? m : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

bool Preparable(const std::string& sql) {
  std::size_t i = 0;
  while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\r' || sql[i] == '\t' || sql[i] == '('))
    ++i;
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) word.push_back(sql[i++]);
  word = AsciiLower(word);
  return word == "select" || word == "insert" || word == "update" || word == "delete" || word == "with" ||
         word == "values";
}

class PgResult {
 public:
  explicit PgResult(PGresult* r) : r_(r) {}
  ~PgResult() { PQclear(r_); }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  PGresult* get() const { return r_; }

 private:
  PGresult* r_;
};

// Sets or replaces one connection keyword.
void SetKey(std::vector<const char*>& keys, std::vector<const char*>& values, const char* key, const char* value) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (std::string_view(keys[i]) == key) {
      values[i] = value;
      return;
    }
  }
  keys.push_back(key);
  values.push_back(value);
}

// Connects with the keywords (without their closing null), and a password
// when one is given.
PGconn* Connect(std::vector<const char*> keys, std::vector<const char*> values, const std::string* password) {
  if (password != nullptr) SetKey(keys, values, "password", password->c_str());
  keys.push_back(nullptr);
  values.push_back(nullptr);
  return PQconnectdbParams(keys.data(), values.data(), 0);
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

class PgConnection final : public Connection {
 public:
  explicit PgConnection(const ConnectionParams& params) : params_(params) {}
  ~PgConnection() override {
    if (conn_ != nullptr) PQfinish(conn_);
  }

  void Open() {
    const std::string port = std::to_string(params_.port);
    const std::string host = !params_.host.empty()        ? params_.host
                             : !params_.socketDir.empty() ? params_.socketDir
                                                          : std::string(kDefaultSocketDir);
    const std::string connectTimeout = std::to_string(params_.timeoutMs > 1000 ? params_.timeoutMs / 1000 : 1);
    std::vector<const char*> keys = {"host", "port", "dbname", "connect_timeout", "sslmode",
                                     "application_name", "client_encoding", "options"};
    std::vector<const char*> values = {host.c_str(), port.c_str(), params_.database.c_str(),
                                       connectTimeout.c_str(), params_.sslMode.c_str(), "kalvex", "UTF8",
                                       "-c datestyle=ISO,YMD -c intervalstyle=iso_8601"};
    if (!params_.user.empty()) {
      keys.push_back("user");
      values.push_back(params_.user.c_str());
    }
    if (!params_.passFile.empty()) {
      keys.push_back("passfile");
      values.push_back(params_.passFile.c_str());
    }
    // The log-in the prompt gave earlier for this configured user and server.
    const std::string server = host + ":" + port;
    std::string rememberedUser;
    std::string password;
    const bool remembered = detail::RememberedLogin(server, params_.user, rememberedUser, password);
    {
      std::vector<const char*> first = keys;
      std::vector<const char*> firstValues = values;
      if (remembered) SetKey(first, firstValues, "user", rememberedUser.c_str());
      conn_ = Connect(first, firstValues, remembered ? &password : nullptr);
    }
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
      std::vector<const char*> asked = keys;
      std::vector<const char*> askedValues = values;
      SetKey(asked, askedValues, "user", user.c_str());
      conn_ = Connect(asked, askedValues, &password);
      if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) {
        detail::RememberLogin(server, params_.user, user, password);
      }
    }
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
      const std::string msg = TrimMessage(conn_ ? PQerrorMessage(conn_) : "out of memory");
      const ErrorKind kind = KindOfLoginFailure(msg);
      throw DbError(kind, "Anmeldung an der Datenbank " + params_.database + " fehlgeschlagen: " + msg, 0,
                    kind == ErrorKind::UnknownDatabase ? "3D000" : kind == ErrorKind::NoRight ? "28P01" : "08001",
                    msg);
    }
    // Server notices ("... does not exist, skipping") are no errors and do
    // not belong on the program's standard error.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    CheckGermanCollation(conn_, server);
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

  Engine GetEngine() const override { return Engine::PostgreSQL; }
  const ConnectionParams& Params() const override { return params_; }

  void Execute(const std::string& sql, const std::vector<Value>& params, ResultSet& out, int timeoutMs,
               bool guarded) override {
    const StatementClockScope clock;
    SetStatementTimeout(timeoutMs);
    const bool savepoint = guarded && InTransaction();
    if (savepoint) Command("SAVEPOINT kx_guard");
    try {
      Run(sql, params, out);
    } catch (const DbError&) {
      if (savepoint && PQstatus(conn_) == CONNECTION_OK) {
        Command("ROLLBACK TO SAVEPOINT kx_guard");
        Command("RELEASE SAVEPOINT kx_guard");
      }
      throw;
    }
    if (savepoint) Command("RELEASE SAVEPOINT kx_guard");
    NoteInsertTarget(sql);
  }

  void Begin() override { Command("BEGIN"); }

  void Commit() override {
    // COMMIT of a transaction that an error has aborted only rolls back, and
    // the server reports that as success; say it as what it is.
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
      Command("ROLLBACK");
      throw DbError(ErrorKind::Other,
                    "Die Transaktion wurde wegen eines vorherigen Fehlers zurückgesetzt", 0, "25P02");
    }
    Command("COMMIT");
  }

  void Rollback() override {
    if (InTransaction()) Command("ROLLBACK");
  }

  bool InTransaction() const override {
    const PGTransactionStatusType s = PQtransactionStatus(conn_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
  }

  // The key of the row the last INSERT of this connection wrote. lastval()
  // alone would answer the key of a row that a trigger of that INSERT wrote
  // into another table, so the identity sequence of the inserted table is
  // asked first; lastval() serves statements whose target is not known.
  std::int64_t LastInsertId() override {
    const StatementClockScope clock;
    ResultSet rs;
    if (!lastInsertTable_.empty()) {
      try {
        Execute("SELECT currval(pg_catalog.pg_get_serial_sequence(c.oid::regclass::text, a.attname)) "
                "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
                "WHERE c.relname = $1 AND pg_catalog.pg_table_is_visible(c.oid) AND a.attidentity <> ''",
                {Value(lastInsertTable_)}, rs, 0, true);
        if (!rs.rows.empty()) return rs.rows.at(0).at(0).AsInt64();
      } catch (const DbError& e) {
        if (e.SqlState() != "55000") throw;  // 55000: the sequence was not used here yet
      }
      rs = ResultSet();
    }
    try {
      Execute("SELECT lastval()", {}, rs, 0, true);
    } catch (const DbError& e) {
      if (e.SqlState() == "55000") return 0;  // nothing handed out yet
      throw;
    }
    return rs.rows.at(0).at(0).AsInt64();
  }

  // Remembers the table of an "INSERT INTO name ..." statement.
  void NoteInsertTarget(const std::string& sql) {
    std::size_t i = sql.find_first_not_of(" \t\r\n");
    auto word = [&](const char* w) {
      const std::size_t n = std::strlen(w);
      if (i == std::string::npos || sql.size() < i + n || strncasecmp(sql.c_str() + i, w, n) != 0) return false;
      i = sql.find_first_not_of(" \t\r\n", i + n);
      return true;
    };
    if (!word("INSERT") || !word("INTO") || i == std::string::npos) return;
    std::string name;
    for (; i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'); ++i) {
      name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i]))));
    }
    if (!name.empty()) lastInsertTable_ = name;
  }

  bool TableExists(const std::string& name) override {
    const StatementClockScope clock;
    ResultSet rs;
    Execute("SELECT 1 FROM pg_catalog.pg_class c WHERE c.relname = lower($1) AND c.relkind IN ('r','v','p','m') "
            "AND pg_catalog.pg_table_is_visible(c.oid)",
            {Value(name)}, rs, 0, true);
    return !rs.rows.empty();
  }

  void DropTemporaryTables() override { Command("DISCARD TEMP"); }

  int ServerVersion() override { return PQserverVersion(conn_); }

  bool Alive() override {
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    const StatementClockScope clock;
    CountThreadStatement();
    PgResult r(PQexec(conn_, "SELECT 1"));
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK;
  }

 private:
  [[noreturn]] void Fail(const PGresult* r) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string msg = TrimMessage(primary ? primary : PQerrorMessage(conn_));
    std::string sqlState = state ? state : "";
    ErrorKind kind = KindOfSqlState(sqlState);
    if (PQstatus(conn_) != CONNECTION_OK) {
      kind = ErrorKind::ConnectionLost;
      if (sqlState.empty()) sqlState = "08006";
    }
    if (sqlState == "57014") msg = "Zeitüberschreitung der Abfrage: " + msg;
    throw DbError(kind, msg, 0, sqlState, msg);
  }

  void Command(const char* sql) {
    const StatementClockScope clock;
    CountThreadStatement();
    PgResult r(PQexec(conn_, sql));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK) Fail(r.get());
  }
  void Command(const std::string& sql) { Command(sql.c_str()); }

  void SetStatementTimeout(int ms) {
    if (ms < 0) ms = 0;
    if (ms == statementTimeout_) return;
    Command("SET statement_timeout = " + std::to_string(ms));
    statementTimeout_ = ms;
  }

  static void Encode(const Value& v, std::string& text, Oid& type) {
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
      case ValueKind::Text: type = 0; text = v.AsString(); return;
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

  static Value Decode(const char* text, int length, Oid type) {
    switch (type) {
      case kBoolOid: return Value(text[0] == 't');
      case kInt2Oid:
      case kInt4Oid:
      case kInt8Oid:
      case kOidOid: return Value(static_cast<std::int64_t>(std::strtoll(text, nullptr, 10)));
      case kFloat4Oid:
      case kFloat8Oid:
      case kNumericOid: return Value(std::strtod(text, nullptr));
      case kDateOid:
      case kTimeOid:
      case kTimestampOid:
      case kTimestampTzOid: {
        std::string_view s(text, static_cast<std::size_t>(length));
        if (type == kTimestampTzOid) {  // drop the zone: "+01", "+05:30"
          const std::size_t z = s.find_last_of("+-");
          if (z != std::string_view::npos && z > 10) s = s.substr(0, z);
        }
        const auto parsed = ParseIsoDateTime(s);
        if (!parsed) return Value(std::string(s));
        return type == kDateOid ? Value::Date(*parsed) : type == kTimeOid ? Value::Time(*parsed)
                                                                          : Value::DateTime(*parsed);
      }
      default: return Value(std::string(text, static_cast<std::size_t>(length)));
    }
  }

  void Run(const std::string& sql, const std::vector<Value>& params, ResultSet& out) {
    CountThreadStatement();
    const int n = static_cast<int>(params.size());
    std::vector<std::string> texts(n);
    std::vector<Oid> types(n);
    std::vector<const char*> pointers(n);
    for (int i = 0; i < n; ++i) {
      Encode(params[i], texts[i], types[i]);
      pointers[i] = params[i].IsNull() ? nullptr : texts[i].c_str();
    }
    PGresult* raw = nullptr;
    if (Preparable(sql)) {
      raw = PQexecPrepared(conn_, PreparedName(sql, types).c_str(), n, pointers.data(), nullptr, nullptr, 0);
      // A table behind "SELECT *" was made anew with other columns: the
      // server refuses the old plan. Outside a transaction prepare again.
      const char* state = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
      if (state != nullptr && std::strcmp(state, "0A000") == 0 && !InTransaction()) {
        PQclear(raw);
        ForgetPrepared(sql, types);
        raw = PQexecPrepared(conn_, PreparedName(sql, types).c_str(), n, pointers.data(), nullptr, nullptr, 0);
      }
    } else {
      raw = PQexecParams(conn_, sql.c_str(), n, types.data(), pointers.data(), nullptr, nullptr, 0);
    }
    PgResult r(raw);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail(r.get());
    out = ResultSet{};
    if (status == PGRES_TUPLES_OK) {
      out.hasRows = true;
      const int columns = PQnfields(r.get());
      const int rows = PQntuples(r.get());
      std::vector<Oid> columnTypes(columns);
      out.names.reserve(columns);
      for (int c = 0; c < columns; ++c) {
        out.names.emplace_back(PQfname(r.get(), c));
        columnTypes[c] = PQftype(r.get(), c);
      }
      out.rows.resize(rows);
      for (int row = 0; row < rows; ++row) {
        std::vector<Value>& values = out.rows[row];
        values.reserve(columns);
        for (int c = 0; c < columns; ++c) {
          if (PQgetisnull(r.get(), row, c)) {
            values.emplace_back();
          } else {
            values.push_back(Decode(PQgetvalue(r.get(), row, c), PQgetlength(r.get(), row, c), columnTypes[c]));
          }
        }
      }
      out.rowsAffected = rows;
    } else {
      const char* tuples = PQcmdTuples(r.get());
      out.rowsAffected = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
    }
  }

  static std::string PreparedKey(const std::string& sql, const std::vector<Oid>& types) {
    std::string key = sql;
    key.push_back('\0');
    for (Oid t : types) key.append(std::to_string(t)).push_back(',');
    return key;
  }

  void ForgetPrepared(const std::string& sql, const std::vector<Oid>& types) {
    auto it = prepared_.find(PreparedKey(sql, types));
    if (it == prepared_.end()) return;
    Command("DEALLOCATE " + it->second);
    prepared_.erase(it);
  }

  const std::string& PreparedName(const std::string& sql, const std::vector<Oid>& types) {
    std::string key = PreparedKey(sql, types);
    if (auto it = prepared_.find(key); it != prepared_.end()) return it->second;
    if (prepared_.size() >= kCacheLimit) {
      Command("DEALLOCATE ALL");
      prepared_.clear();
    }
    std::string name = "kx" + std::to_string(++preparedCounter_);
    CountThreadStatement();
    PgResult r(PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(types.size()), types.data()));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) Fail(r.get());
    return prepared_.emplace(std::move(key), std::move(name)).first->second;
  }

  static constexpr std::size_t kCacheLimit = 256;
  ConnectionParams params_;
  std::string lastInsertTable_;  // lower-cased target of the last INSERT
  PGconn* conn_ = nullptr;
  int statementTimeout_ = 0;
  std::unordered_map<std::string, std::string> prepared_;
  unsigned preparedCounter_ = 0;
};

}  // namespace

std::unique_ptr<Connection> OpenPgConnection(const ConnectionParams& params) {
  auto c = std::make_unique<PgConnection>(params);
  c->Open();
  return c;
}

}  // namespace kalvex::db
