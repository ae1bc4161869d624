// PostgreSQL: the statement time-out, and the errors the connection reports.

#include "platform/db/db_error.h"
#include "platform/db/pg_connection.h"

namespace kalvex::db::pg {

void PgConnection::Fail(const PGresult* r) {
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

void PgConnection::SetStatementTimeout(int ms) {
  if (ms < 0) ms = 0;
  if (ms == statementTimeout_) return;
  Command("SET statement_timeout = " + std::to_string(ms));
  statementTimeout_ = ms;
}

}  // namespace kalvex::db::pg
