// PostgreSQL: rows sent with COPY ... FROM STDIN in COPY's text form.

#include <cstdlib>

#include "platform/db/copy_in.h"
#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/pg_connection.h"
#include "platform/db/statement_clock.h"

namespace kalvex::db::pg {

void PgConnection::StartCopyIn(const std::string& sql, int timeoutMs) {
  DrainAlong();
  const StatementClockScope clock;
  SetStatementTimeout(timeoutMs);
  CountThreadStatement();
  NoteStatement(sql);
  if (PQsendQuery(conn_, sql.c_str()) == 0) Fail(nullptr);
  PgResultPtr error;
  bool copying = false;
  while (PGresult* raw = NextResult()) {
    PgResultPtr r(raw);
    if (PQresultStatus(raw) == PGRES_COPY_IN) {
      copying = true;
      break;  // libpq hands out no further result until the data is sent
    }
    if (!error && PQresultStatus(raw) != PGRES_COMMAND_OK) error = std::move(r);
  }
  if (!copying) Fail(error.get());
}

void PgConnection::PutCopyData(const std::string& data) {
  // A server that stops reading fills the socket and blocks the send: the
  // watcher cuts the connection after the statement's limit, as for a wait
  // for an answer.
  int sent = 0;
  {
    const AnswerWait wait(*this);
    sent = PQputCopyData(conn_, data.data(), static_cast<int>(data.size()));
  }
  if (sent != 1) Fail(nullptr);
}

std::int64_t PgConnection::EndCopyIn(const char* error) {
  int ended = 0;
  {
    const AnswerWait wait(*this);
    ended = PQputCopyEnd(conn_, error);
  }
  if (ended != 1) Fail(nullptr);
  PgResultPtr failure;
  std::int64_t rows = 0;
  while (PGresult* raw = NextResult()) {
    PgResultPtr r(raw);
    if (PQresultStatus(raw) == PGRES_COMMAND_OK) {
      rows = std::strtoll(PQcmdTuples(raw), nullptr, 10);
    } else if (!failure) {
      failure = std::move(r);
    }
  }
  if (failure) Fail(failure.get());
  return rows;
}

void PgConnection::AppendCopyValue(const Value& v, std::string& scratch, std::string& out, int position) {
  if (v.IsNull()) {
    out += "\\N";
    return;
  }
  Oid type = 0;
  Encode(v, scratch, type, position);
  for (const char c : scratch) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
}

}  // namespace kalvex::db::pg

namespace kalvex::db {

CopyIn::CopyIn(Database& database, const std::string& table, const std::vector<std::string>& columns, int timeoutMs)
    : connection_(dynamic_cast<pg::PgConnection*>(&database.Conn())), columns_(columns.size()) {
  if (connection_ == nullptr) throw DbError(ErrorKind::Other, "COPY gibt es nur auf PostgreSQL: " + table);
  std::string sql = "COPY " + table + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
  sql += ") FROM STDIN";
  connection_->StartCopyIn(sql, timeoutMs);
  open_ = true;
  buffer_.reserve(kPiece + 4096);
}

CopyIn::~CopyIn() {
  if (!open_) return;
  try {
    connection_->EndCopyIn("abgebrochen");
  } catch (const DbError&) {
    // The failure the caller is already handling says more.
  }
}

void CopyIn::Add(const std::vector<Value>& row) {
  if (row.size() != columns_) throw DbError(ErrorKind::Other, "COPY: Zeile mit falscher Spaltenzahl");
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) buffer_ += '\t';
    pg::PgConnection::AppendCopyValue(row[i], scratch_, buffer_, static_cast<int>(i + 1));
  }
  buffer_ += '\n';
  if (buffer_.size() >= kPiece) Flush();
}

void CopyIn::Flush() {
  if (buffer_.empty()) return;
  connection_->PutCopyData(buffer_);
  buffer_.clear();
}

std::int64_t CopyIn::Finish() {
  try {
    Flush();
  } catch (...) {
    open_ = false;
    throw;  // the connection is gone; nothing of the COPY is kept
  }
  open_ = false;
  return connection_->EndCopyIn(nullptr);
}

}  // namespace kalvex::db
