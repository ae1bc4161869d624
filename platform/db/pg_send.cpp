// PostgreSQL: statements sent one by one, and the transaction around them.

#include <cctype>
#include <cstring>
#include <strings.h>

#include "platform/db/bounded_read_state.h"
#include "platform/db/db_error.h"
#include "platform/db/held_reads.h"
#include "platform/db/mem_table.h"
#include "platform/db/pg_connection.h"
#include "platform/db/sql_text.h"
#include "platform/db/statement_clock.h"
#include "platform/debug_check.h"

namespace kalvex::db::pg {

namespace {

// The statement's first word, lower case.
std::string FirstWord(const std::string& sql) {
  std::size_t i = 0;
  while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\r' || sql[i] == '\t' || sql[i] == '('))
    ++i;
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) word.push_back(sql[i++]);
  return AsciiLower(word);
}

}  // namespace

bool Preparable(const std::string& sql) {
  const std::string word = FirstWord(sql);
  return word == "select" || word == "insert" || word == "update" || word == "delete" || word == "with" ||
         word == "values";
}

void PgConnection::Execute(const std::string& sql, ParamValues params, ResultSet& out, int timeoutMs, bool guarded) {
  if constexpr (kDebugChecks) held_reads::CheckWrite(*this, sql);
  DrainAlong();
  const StatementClockScope clock;
  SetStatementTimeout(timeoutMs);
  const bool savepoint = guarded && InTransaction();
  if (savepoint) Command("SAVEPOINT kx_guard");
  // A rollback the caller sends as a statement ("ROLLBACK TO SAVEPOINT x")
  // may undo a time-out set inside the transaction.
  const bool rollback = timeoutSetInTransaction_ && (FirstWord(sql) == "rollback" || FirstWord(sql) == "abort");
  try {
    Run(sql, params, out);
    if (rollback) NoteRollback();
  } catch (const DbError&) {
    if (rollback) NoteRollback();
    if (savepoint && PQstatus(conn_) == CONNECTION_OK) {
      Command("ROLLBACK TO SAVEPOINT kx_guard");
      NoteRollback();
      Command("RELEASE SAVEPOINT kx_guard");
    }
    throw;
  }
  if (savepoint) Command("RELEASE SAVEPOINT kx_guard");
  NoteInsertTarget(sql);
}

void PgConnection::Run(const std::string& sql, ParamValues params, ResultSet& out) {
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
  if (ReadsByCopy(sql, n) && ReadByCopy(sql, *kept, out)) {
    NoteReadRows(sql, out, true);
    return;
  }
  Send(PQsendQueryPrepared(conn_, kept->name.c_str(), n, pointers_.data(), nullptr, nullptr, 0));
  PgResultPtr error = Receive(out, kept);
  if (error && StaleKeptStatement(error.get(), fresh)) {
    ForgetPrepared(preparedKey_);
    SetPreparedKey(sql);
    Send(PQsendQueryPrepared(conn_, PreparedName(sql, fresh).c_str(), n, pointers_.data(), nullptr, nullptr, 0));
    error = Receive(out);
  }
  if (error) Fail(error.get());
  NoteReadRows(sql, out, false);
}

void PgConnection::Send(int sent) {
  if (sent == 0) Fail(nullptr);
  // Row by row: each row's result is freed once decoded, so a large read
  // is never held whole twice (once as libpq's text, once as values). A
  // read its caller bounds comes whole (bounded_read.h).
  if (!bounded_read::Open()) PQsetSingleRowMode(conn_);
}

void PgConnection::Command(const char* sql) {
  DrainAlong();
  const StatementClockScope clock;
  CountThreadStatement();
  PgResultPtr r;
  {
    const AnswerWait wait(*this);
    r.reset(PQexec(conn_, sql));
  }
  if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK) Fail(r.get());
}

void PgConnection::Begin() { Command("BEGIN"); }

void PgConnection::Commit() {
  // COMMIT of a transaction that an error has aborted only rolls back, and
  // the server reports that as success; say it as what it is.
  if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
    Command("ROLLBACK");
    NoteRollback();
    throw DbError(ErrorKind::Other,
                  "Die Transaktion wurde wegen eines vorherigen Fehlers zurückgesetzt", 0, "25P02");
  }
  Command("COMMIT");
}

void PgConnection::Rollback() {
  if (!InTransaction()) return;
  Command("ROLLBACK");
  NoteRollback();
}

bool PgConnection::InTransaction() const {
  // A pipeline is open only outside a transaction, though the server is
  // busy meanwhile (a sink asking between the pipeline's results).
  if (alongOpen_) return false;
  const PGTransactionStatusType s = PQtransactionStatus(conn_);
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

std::int64_t PgConnection::LastInsertId() {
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

void PgConnection::NoteInsertTarget(const std::string& sql) {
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

bool PgConnection::TableExists(const std::string& name) {
  const StatementClockScope clock;
  ResultSet rs;
  Execute("SELECT 1 FROM pg_catalog.pg_class c WHERE c.relname = lower($1) AND c.relkind IN ('r','v','p','m') "
          "AND pg_catalog.pg_table_is_visible(c.oid)",
          std::vector<Value>{Value(name)}, rs, 0, true);
  return !rs.rows.empty();
}

void PgConnection::DropTemporaryTables() {
  Command("DISCARD TEMP");
  // The memory and statement-local tables are the temporary tables made
  // here: their SQL names start as those of "##x" and "#x" do.
  std::string memory = MemTableSqlName("##x"), local = MemTableSqlName("#x");
  memory.pop_back();
  local.pop_back();
  ForgetStatementsNaming({memory, local}, true);
  ForgetTempTables();
}

int PgConnection::ServerVersion() { return PQserverVersion(conn_); }

bool PgConnection::Alive() {
  DrainAlong();
  if (PQstatus(conn_) != CONNECTION_OK) return false;
  const StatementClockScope clock;
  CountThreadStatement();
  const AnswerWait wait(*this);
  PgResultPtr r(PQexec(conn_, "SELECT 1"));
  return PQresultStatus(r.get()) == PGRES_TUPLES_OK;
}

}  // namespace kalvex::db::pg
