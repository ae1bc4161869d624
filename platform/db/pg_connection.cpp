// The server engine: PostgreSQL 15 through libpq.
//
// Parameters travel as text with their type named (integers as int8, text as
// "unknown" so that the server fits it to the column). Results come back as
// text and are turned into Values by the column type. Statements that can be
// prepared (SELECT, INSERT, UPDATE, DELETE, WITH, VALUES) are prepared once
// per connection and kept by their text and parameter types (bounded, the
// least recently used deallocated first).

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <deque>
#include <strings.h>
#include <memory>
#include <string_view>
#include <mutex>
#include <set>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/bounded_read.h"
#include "platform/db/bounded_read_state.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/dialect.h"
#include "platform/db/held_reads.h"
#include "platform/db/lru_cache.h"
#include "platform/db/paired_read.h"
#include "platform/db/password_prompt.h"
#include "platform/db/sql_text.h"
#include "platform/db/statement_clock.h"
#include "platform/debug_check.h"
#include "platform/trace.h"

namespace kalvex::db {

namespace {

// Type OIDs of the catalogue (pg_type.h is a server header).
constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kOidOid = 26, kFloat4Oid = 700,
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

struct PgClear {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResultPtr = std::unique_ptr<PGresult, PgClear>;

bool IsPgNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Whether the lower-case text names the table (as a whole word, or with
// prefix set any word that starts with it).
bool NamesTable(const std::string& text, const std::string& table, bool prefix) {
  for (std::size_t at = text.find(table); at != std::string::npos; at = text.find(table, at + 1)) {
    const std::size_t end = at + table.size();
    const bool startsWord = at == 0 || !IsPgNameChar(text[at - 1]);
    const bool endsWord = prefix || end == text.size() || !IsPgNameChar(text[end]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

// The tables (lower case, without schema) that a "DROP TABLE" or an
// "ALTER TABLE" statement names; empty for any other statement.
std::vector<std::string> DroppedTables(const std::string& sql) {
  std::vector<std::string> words;
  std::string word;
  const std::string text = AsciiLower(sql);
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (IsPgNameChar(c) || c == '.' || c == '"') {
      if (c != '"') word.push_back(c);
    } else {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      if (c == ',') words.emplace_back(",");
    }
  }
  std::vector<std::string> tables;
  if (words.size() < 3 || (words[0] != "drop" && words[0] != "alter") || words[1] != "table") return tables;
  std::size_t i = 2;
  while (i < words.size() && (words[i] == "if" || words[i] == "exists" || words[i] == "only")) ++i;
  for (; i < words.size(); i += 2) {
    const std::size_t dot = words[i].rfind('.');
    tables.push_back(dot == std::string::npos ? words[i] : words[i].substr(dot + 1));
    if (words[0] == "alter" || i + 1 >= words.size() || words[i + 1] != ",") break;
  }
  return tables;
}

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

class PgConnection final : public Connection, public PairedReads {
  struct KeptStatement;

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
    // JIT off: our statements are short reads and writes, and a larger one
    // (a whole order tree into "##projsel") that crosses jit_above_cost
    // spends four times its run compiling.
    std::vector<const char*> values = {host.c_str(), port.c_str(), params_.database.c_str(),
                                       connectTimeout.c_str(), params_.sslMode.c_str(), "kalvex", "UTF8",
                                       "-c datestyle=ISO,YMD -c intervalstyle=iso_8601 -c jit=off"};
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

  void Execute(const std::string& sql, ParamValues params, ResultSet& out, int timeoutMs,
               bool guarded) override {
    if constexpr (kDebugChecks) held_reads::CheckWrite(*this, sql);
    DrainAlong();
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
                    std::vector<ReadSentAlong>& along, int timeoutMs) override {
    if constexpr (kDebugChecks) {
      held_reads::CheckWrite(*this, first);
      for (const ReadSentAlong& read : along) held_reads::CheckWrite(*this, *read.sql);
    }
    DrainAlong();
    for (ReadSentAlong& read : along) read.ran = false;
    const RowSink* sink = bounded_read::Sink();
    bool pipelined = !InTransaction() && Preparable(first);
    for (const ReadSentAlong& read : along) pipelined = pipelined && Preparable(*read.sql);
    if (!pipelined) {
      Execute(first, firstParams, firstOut, timeoutMs, false);
      return;
    }
    const StatementClockScope clock;
    NoteStatement(first);
    for (const ReadSentAlong& read : along) NoteStatement(*read.sql);
    SetStatementTimeout(timeoutMs);
    // The others' parameters and names first, each kept aside: the scratch
    // members then serve the first.
    struct Bound {
      std::string name;
      std::vector<std::string> texts;
      std::vector<const char*> pointers;
    };
    std::vector<Bound> bound(along.size());
    for (std::size_t i = 0; i < along.size(); ++i) {
      bool fresh = false;
      try {
        Bind(*along[i].sql, *along[i].params);
        bound[i].name = PreparedName(*along[i].sql, fresh);
      } catch (const DbError&) {
        // The server refuses this one's text, or the layer one of its
        // parameters: it meets that at its own run, and so do the ones
        // behind it, which are not sent either.
        bound.resize(i);
        break;
      }
      bound[i].texts.swap(texts_);
      bound[i].pointers.swap(pointers_);
    }
    Bind(first, firstParams);
    bool firstFresh = false;
    const std::string firstName = PreparedName(first, firstFresh);
    CountThreadStatement();
    for (std::size_t i = 0; i < bound.size(); ++i) CountThreadStatement();
    if (PQenterPipelineMode(conn_) != 1) Fail(nullptr);
    // libpq keeps the single-row mode of the last plain statement for the
    // pipeline's first one; a sync ahead of it clears it (a whole result is
    // what a sink's reads want).
    bool sent = sink == nullptr || PQpipelineSync(conn_) == 1;
    sent = sent && PQsendQueryPrepared(conn_, firstName.c_str(), static_cast<int>(pointers_.size()), pointers_.data(),
                                    nullptr, nullptr, 0) == 1 &&
                PQpipelineSync(conn_) == 1;
    for (std::size_t i = 0; i < bound.size() && sent; ++i) {
      sent = PQsendQueryPrepared(conn_, bound[i].name.c_str(), static_cast<int>(bound[i].pointers.size()),
                                 bound[i].pointers.data(), nullptr, nullptr, 0) == 1 &&
             PQpipelineSync(conn_) == 1;
    }
    PgResultPtr firstError, alongError;
    bool left = true;
    if (sent && sink != nullptr) {
      alongOpen_ = true;
      ReceiveAlongIntoSink(*sink, firstOut, along, bound.size(), firstError, alongError);
      if (alongOpen_) {
        alongOpen_ = false;
        left = PQexitPipelineMode(conn_) == 1;
      }
    } else if (sent) {
      const bool whole = bounded_read::Open();
      if (!whole) PQsetSingleRowMode(conn_);
      firstError = Receive(firstOut);
      ExpectPipelineSync();
      for (std::size_t i = 0; i < bound.size(); ++i) {
        if (!whole) PQsetSingleRowMode(conn_);
        PgResultPtr error = Receive(*along[i].out);
        ExpectPipelineSync();
        along[i].ran = !error;
        if (error) {
          *along[i].out = ResultSet{};
          if (!alongError) alongError = std::move(error);
        }
      }
    }
    if (sink == nullptr || !sent) left = PQexitPipelineMode(conn_) == 1;
    if (!sent || !left) {
      // Only a connection gone wrong gets here: report it as such.
      Fail(firstError ? firstError.get() : alongError.get());
    }
    // Keeps the larger scratch for the next statement.
    if (!bound.empty() && bound.front().texts.capacity() > texts_.capacity()) texts_.swap(bound.front().texts);
    if (firstError) {
      // Run, on the plain path, prepares a stale statement anew.
      if (!StaleKeptStatement(firstError.get(), firstFresh)) Fail(firstError.get());
      Execute(first, firstParams, firstOut, timeoutMs, false);
    }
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
    // A pipeline is open only outside a transaction, though the server is
    // busy meanwhile (a sink asking between the pipeline's results).
    if (alongOpen_) return false;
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
                std::vector<Value>{Value(lastInsertTable_)}, rs, 0, true);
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
    // Most statements start with their word: one that starts with another
    // letter is no INSERT.
    if (!sql.empty() && std::isalpha(static_cast<unsigned char>(sql[0])) && (sql[0] | 0x20) != 'i') return;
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
            std::vector<Value>{Value(name)}, rs, 0, true);
    return !rs.rows.empty();
  }

  void DropTemporaryTables() override {
    Command("DISCARD TEMP");
    // The memory and statement-local tables are the temporary tables made
    // here: their SQL names start as those of "##x" and "#x" do.
    std::string memory = MemTableSqlName("##x"), local = MemTableSqlName("#x");
    memory.pop_back();
    local.pop_back();
    ForgetStatementsNaming({memory, local}, true);
    ForgetTempTables();
  }

  int ServerVersion() override { return PQserverVersion(conn_); }

  bool Alive() override {
    DrainAlong();
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    const StatementClockScope clock;
    CountThreadStatement();
    PgResultPtr r(PQexec(conn_, "SELECT 1"));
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
    DrainAlong();
    const StatementClockScope clock;
    CountThreadStatement();
    PgResultPtr r(PQexec(conn_, sql));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK) Fail(r.get());
  }
  void Command(const std::string& sql) { Command(sql.c_str()); }

  void SetStatementTimeout(int ms) {
    if (ms < 0) ms = 0;
    if (ms == statementTimeout_) return;
    Command("SET statement_timeout = " + std::to_string(ms));
    statementTimeout_ = ms;
  }

  // position: the parameter's, counted from 1, for the error of a text
  // holding a zero byte.
  static void Encode(const Value& v, std::string& text, Oid& type, int position) {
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

  // The server's integer text, read without the C library's locale and
  // error checks; anything from_chars does not take whole goes to strtoll,
  // which decided alone before.
  static std::int64_t DecodeInteger(const char* text, int length) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text, text + length, v);
    if (ec == std::errc() && end == text + length) return v;
    return static_cast<std::int64_t>(std::strtoll(text, nullptr, 10));
  }

  // The same for float8, float4 and numeric text: from_chars rounds as
  // strtod does (correctly) and takes "Infinity", "-Infinity" and "NaN";
  // what it refuses (out of range) strtod still answers.
  static double DecodeDouble(const char* text, int length) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text, text + length, v);
    if (ec == std::errc() && end == text + length) return v;
    return std::strtod(text, nullptr);
  }

  // A text into `into`, whose text storage a text reuses.
  static void Decode(const char* text, int length, Oid type, Value& into) {
    switch (type) {
      case kBoolOid: into = Value(text[0] == 't'); return;
      case kInt2Oid:
      case kInt4Oid:
      case kInt8Oid:
      case kOidOid: into = Value(DecodeInteger(text, length)); return;
      case kFloat4Oid:
      case kFloat8Oid:
      case kNumericOid: into = Value(DecodeDouble(text, length)); return;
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
        if (!parsed) {
          into.AssignText(s);
          return;
        }
        into = type == kDateOid ? Value::Date(*parsed) : type == kTimeOid ? Value::Time(*parsed)
                                                                          : Value::DateTime(*parsed);
        return;
      }
      default: into.AssignText(std::string_view(text, static_cast<std::size_t>(length))); return;
    }
  }

  // The parameters into the scratch members, and the statement's cache key.
  void Bind(const std::string& sql, ParamValues params) {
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

  // The sync result that ends each statement of a pipeline.
  void ExpectPipelineSync() {
    PgResultPtr sync(PQgetResult(conn_));
    (void)sync;
  }

  // Runs one statement (noted first, see Connection::NoteStatement). Only
  // preparable texts are kept, so a kept one needs no look at its text.
  void Run(const std::string& sql, ParamValues params, ResultSet& out) {
    CountThreadStatement();
    const int n = static_cast<int>(params.size());
    Bind(sql, params);
    KeptStatement* kept = prepared_.Find(preparedKey_);
    if (kept == nullptr && !Preparable(sql)) {
      NoteStatement(sql);
      Send(PQsendQueryParams(conn_, sql.c_str(), n, types_.data(), pointers_.data(), nullptr, nullptr, 0));
      if (PgResultPtr error = Receive(out)) Fail(error.get());
      ForgetStatementsOverDropped(sql);
      return;
    }
    bool fresh = kept == nullptr;
    if (fresh) kept = &Prepare(sql);
    NoteStatement(kept->makesNoTempTable);
    Send(PQsendQueryPrepared(conn_, kept->name.c_str(), n, pointers_.data(), nullptr, nullptr, 0));
    PgResultPtr error = Receive(out, kept);
    if (error && StaleKeptStatement(error.get(), fresh)) {
      ForgetPrepared(preparedKey_);
      SetPreparedKey(sql);
      Send(PQsendQueryPrepared(conn_, PreparedName(sql, fresh).c_str(), n, pointers_.data(), nullptr, nullptr, 0));
      error = Receive(out);
    }
    if (error) Fail(error.get());
  }

  // Whether a kept statement failed only because it is stale, and is to be
  // prepared once more and run again (here in Run; a pipeline's first
  // statement that fails so runs again through Execute, which comes here).
  // It is stale when a table behind it was dropped and made anew with other
  // columns ("cached plan must not change result type", 0A000) or is
  // missing since (42P01), by a statement this connection did not see
  // (another session, a function body). Only outside a transaction: inside
  // one the failure has aborted it, and the drops this connection runs let
  // go of their statements beforehand (ForgetStatementsOverDropped). A
  // statement prepared for this very run (fresh) is not retried.
  bool StaleKeptStatement(const PGresult* error, bool fresh) const {
    if (fresh || InTransaction()) return false;
    const char* state = PQresultErrorField(error, PG_DIAG_SQLSTATE);
    return state != nullptr && (std::strcmp(state, "0A000") == 0 || std::strcmp(state, "42P01") == 0);
  }

  void Send(int sent) {
    if (sent == 0) Fail(nullptr);
    // Row by row: each row's result is freed once decoded, so a large read
    // is never held whole twice (once as libpq's text, once as values). A
    // read its caller bounds comes whole (bounded_read.h).
    if (!bounded_read::Open()) PQsetSingleRowMode(conn_);
  }

  // Reads every result of the statement sent. Answers the error result, if
  // any, after the connection is idle again; the rows are then dropped.
  //
  // A kept statement's columns are described once, at its first result: the
  // server refuses to run it when they would change (other names or types),
  // and it is prepared anew then. Its names go to out with the description's
  // tag (see ResultSet::namesTag). kept is not used once a sink may have run
  // statements (which may push it out of the cache).
  PgResultPtr Receive(ResultSet& out, KeptStatement* kept = nullptr) {
    ClearResult(out);
    PgResultPtr error;
    // A whole result whose rows go to the thread's sink once the connection
    // is idle again (the sink may send statements of its own).
    PgResultPtr forSink;
    const RowSink* sink = bounded_read::Sink();
    std::vector<Oid> ownTypes;
    const std::vector<Oid>* columnTypes = &ownTypes;
    while (PGresult* raw = PQgetResult(conn_)) {
      PgResultPtr r(raw);
      const ExecStatusType status = PQresultStatus(raw);
      if (error) continue;
      if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
        if (!out.hasRows) {
          out.hasRows = true;
          if (kept == nullptr) {
            Describe(raw, out.names, ownTypes);
          } else {
            if (kept->namesTag == 0) {
              Describe(raw, kept->names, kept->types);
              kept->namesTag = NewNamesTag(kept->names);
            }
            out.names = kept->names;
            out.namesTag = kept->namesTag;
            if (sink != nullptr) {
              ownTypes = kept->types;
            } else {
              columnTypes = &kept->types;
            }
          }
        }
        const int rows = PQntuples(raw);
        bounded_read::NoteResultRows(static_cast<std::size_t>(rows));
        if (sink != nullptr && status == PGRES_TUPLES_OK && !forSink) {
          forSink = std::move(r);
          continue;
        }
        if (rows > 1) out.rows.reserve(out.rows.size() + static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row) {
          // The first row takes the spare row's values and fills them in
          // place (their texts' storage too); the rows after it start empty.
          std::vector<Value>& values = out.rows.emplace_back(std::move(out.spareRow));
          out.spareRow.clear();  // moved from: empty, as a later row finds it
          DecodeRow(raw, row, *columnTypes, values);
        }
      } else if (status == PGRES_COMMAND_OK) {
        const char* tuples = PQcmdTuples(raw);
        out.rowsAffected = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
      } else {
        error = std::move(r);
      }
    }
    if (error) {
      out = ResultSet{};
      return error;
    }
    if (forSink) {
      HandToSink(forSink.get(), *columnTypes, out, *sink);
      return nullptr;
    }
    if (out.hasRows) out.rowsAffected = static_cast<std::int64_t>(out.rows.size());
    return nullptr;
  }

  // The rows of a whole result to the sink, decoded one after the other,
  // each handed over at once; libpq's text goes when the last is done. A
  // statement the sink sends runs on this connection in between: nothing
  // here uses the connection's scratch members. out keeps the names.
  void HandToSink(const PGresult* result, const std::vector<Oid>& columnTypes, ResultSet& out, const RowSink& sink) {
    const int rows = PQntuples(result);
    const bounded_read::Outside outside;
    std::vector<Value> values;
    for (int row = 0; row < rows; ++row) {
      DecodeRow(result, row, columnTypes, values);
      const StatementClockPause paused;  // the sink's work is not the layer's
      sink(out.names, values);
    }
    out.rowsAffected = rows;
  }

  // One statement's results in a pipeline, each taken whole, and the sync
  // behind them.
  struct Received {
    std::vector<PgResultPtr> rows;  // the rows' results, if any (one, or one per row)
    PgResultPtr error;  // the error's, if any
    std::int64_t affected = 0;
  };
  Received ReceiveWhole() {
    Received got;
    while (PGresult* raw = PQgetResult(conn_)) {
      PgResultPtr r(raw);
      const ExecStatusType status = PQresultStatus(raw);
      if (got.error) continue;
      if (status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
        bounded_read::NoteResultRows(static_cast<std::size_t>(PQntuples(raw)));
        got.rows.push_back(std::move(r));
      } else if (status == PGRES_COMMAND_OK) {
        const char* tuples = PQcmdTuples(raw);
        got.affected = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
      } else {
        got.error = std::move(r);
      }
    }
    ExpectPipelineSync();
    return got;
  }

  // The next statement's results of the open sink pipeline: those taken
  // early by DrainAlong first.
  Received TakeAlong() {
    if (!alongDrained_.empty()) {
      Received got = std::move(alongDrained_.front());
      alongDrained_.pop_front();
      return got;
    }
    --alongLeft_;
    return ReceiveWhole();
  }

  // Before anything else goes over the connection while a sink pipeline is
  // open (a statement its sink sends): the pipeline's remaining results are
  // taken, kept for the sink, and the pipeline ends.
  void DrainAlong() {
    if (!alongOpen_) return;
    for (; alongLeft_ > 0; --alongLeft_) alongDrained_.push_back(ReceiveWhole());
    alongOpen_ = false;
    PQexitPipelineMode(conn_);
  }

  // The sink pipeline's results in order: the rows of each to the sink,
  // the errors aside as ExecuteAlong reports them. Each statement's rows
  // are handed over in full before the next one's; after one that failed
  // (it hands over none), the ones behind it are left to run at their own
  // Open, so that the sink still meets the rows in the order sent.
  void ReceiveAlongIntoSink(const RowSink& sink, ResultSet& firstOut, std::vector<ReadSentAlong>& along,
                            std::size_t sentAlong, PgResultPtr& firstError, PgResultPtr& alongError) {
    alongLeft_ = 1 + sentAlong;
    alongDrained_.clear();
    ExpectPipelineSync();  // the one sent ahead of the statements
    std::vector<Oid> columnTypes;
    bool failed = false;
    try {
      for (std::size_t k = 0; k <= sentAlong; ++k) {
        ResultSet& out = k == 0 ? firstOut : *along[k - 1].out;
        Received got = TakeAlong();
        ClearResult(out);
        if (failed) continue;
        if (got.error) {
          failed = true;
          out = ResultSet{};
          if (k == 0) {
            firstError = std::move(got.error);
          } else if (!alongError) {
            alongError = std::move(got.error);
          }
          continue;
        }
        if (!got.rows.empty()) {
          const PGresult* raw = got.rows.front().get();
          const int columns = PQnfields(raw);
          out.hasRows = true;
          out.names.reserve(static_cast<std::size_t>(columns));
          columnTypes.resize(static_cast<std::size_t>(columns));
          for (int c = 0; c < columns; ++c) {
            out.names.emplace_back(PQfname(raw, c));
            columnTypes[static_cast<std::size_t>(c)] = PQftype(raw, c);
          }
          std::int64_t handed = 0;
          const RowSink& own = k > 0 && along[k - 1].sink != nullptr ? *along[k - 1].sink : sink;
          for (const PgResultPtr& part : got.rows) {
            HandToSink(part.get(), columnTypes, out, own);
            handed += out.rowsAffected;
          }
          out.rowsAffected = handed;
        } else {
          out.rowsAffected = got.affected;
        }
        if (k > 0) along[k - 1].ran = true;
      }
    } catch (...) {
      // The sink failed: the connection is made idle again for the caller.
      DrainAlong();
      alongDrained_.clear();
      throw;
    }
    alongDrained_.clear();
  }

  // Row `row` of the result into `values`, filled in place: texts keep
  // the storage of the values they replace.
  static void DecodeRow(const PGresult* result, int row, const std::vector<Oid>& columnTypes,
                        std::vector<Value>& values) {
    const std::size_t columns = columnTypes.size();
    values.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) {
      const int column = static_cast<int>(c);
      if (PQgetisnull(result, row, column)) {
        values[c] = Value();
      } else {
        Decode(PQgetvalue(result, row, column), PQgetlength(result, row, column), columnTypes[c], values[c]);
      }
    }
  }

  // A result's column names and types.
  static void Describe(const PGresult* result, std::vector<std::string>& names, std::vector<Oid>& types) {
    const int columns = PQnfields(result);
    names.clear();
    names.reserve(static_cast<std::size_t>(columns));
    types.resize(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      names.emplace_back(PQfname(result, c));
      types[static_cast<std::size_t>(c)] = PQftype(result, c);
    }
  }

  // The cache key of a statement: its text and the types of its parameters.
  void SetPreparedKey(const std::string& sql) {
    preparedKey_.assign(sql);
    preparedKey_.push_back('\0');
    preparedKey_.append(reinterpret_cast<const char*>(types_.data()), types_.size() * sizeof(Oid));
  }

  void ForgetPrepared(const std::string& key) {
    const std::string name = [&] {
      std::string found;
      prepared_.EraseIf([&](const std::string& k, KeptStatement& kept) {
        if (k != key) return false;
        found = kept.name;
        return true;
      });
      return found;
    }();
    if (!name.empty()) Command("DEALLOCATE " + name);
  }

  // The server-side name of the statement of preparedKey_, prepared now
  // when it is not kept yet (fresh is then set).
  std::string PreparedName(const std::string& sql, bool& fresh) {
    if (const KeptStatement* kept = prepared_.Find(preparedKey_)) {
      fresh = false;
      return kept->name;
    }
    fresh = true;
    return Prepare(sql).name;
  }

  // Prepares the statement of preparedKey_ on the server and keeps it.
  KeptStatement& Prepare(const std::string& sql) {
    KeptStatement kept;
    kept.name = "kx" + std::to_string(++preparedCounter_);
    kept.makesNoTempTable = MakesNoTempTable(sql);
    CountThreadStatement();
    PgResultPtr r(PQprepare(conn_, kept.name.c_str(), sql.c_str(), static_cast<int>(types_.size()), types_.data()));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) Fail(r.get());
    if (auto evicted = prepared_.Insert(preparedKey_, std::move(kept))) Command("DEALLOCATE " + evicted->second.name);
    return *prepared_.Find(preparedKey_);
  }

  // After a drop, the statements that name a dropped table are let go: kept,
  // they would fail once the table is made again with other columns, and
  // inside a transaction that failure would abort it.
  void ForgetStatementsOverDropped(const std::string& sql) {
    const std::vector<std::string> dropped = DroppedTables(sql);
    if (!dropped.empty()) ForgetStatementsNaming(dropped, false);
  }

  // Lets go of the kept statements whose text names one of the tables (or,
  // with prefixes set, a table whose name starts with one of them).
  void ForgetStatementsNaming(const std::vector<std::string>& tables, bool prefixes) {
    std::string deallocate;
    prepared_.EraseIf([&](const std::string& key, KeptStatement& kept) {
      const std::string text = AsciiLower(std::string_view(key).substr(0, key.find('\0')));
      for (const std::string& table : tables) {
        if (NamesTable(text, table, prefixes)) {
          deallocate.append("DEALLOCATE ").append(kept.name).append(";");
          return true;
        }
      }
      return false;
    });
    if (!deallocate.empty()) Command(deallocate);
  }

  static constexpr std::size_t kCacheLimit = 256;
  ConnectionParams params_;
  std::string lastInsertTable_;  // lower-cased target of the last INSERT
  PGconn* conn_ = nullptr;
  int statementTimeout_ = 0;
  // A statement prepared on the server and kept.
  struct KeptStatement {
    std::string name;  // server-side
    bool makesNoTempTable = false;  // Connection::MakesNoTempTable of its text
    // Its result's columns, described at its first result (see Receive);
    // namesTag 0 until then.
    std::vector<std::string> names;
    std::vector<Oid> types;
    std::uint64_t namesTag = 0;
  };
  LruCache<KeptStatement> prepared_{kCacheLimit};  // key (SetPreparedKey) -> statement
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

}  // namespace

std::unique_ptr<Connection> OpenPgConnection(const ConnectionParams& params) {
  auto c = std::make_unique<PgConnection>(params);
  c->Open();
  return c;
}

}  // namespace kalvex::db
