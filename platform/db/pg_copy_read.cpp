// PostgreSQL: a large read taken by COPY (<query>) TO STDOUT.
//
// A read outside a bounded read comes row by row, so that it is never held
// whole twice. In libpq's single-row mode that costs a result per row, with
// the column descriptions copied into each and a piece of memory per value;
// COPY hands over each row as one text, which is the cheapest way libpq has
// to read many rows, and still one row at a time. Its texts are the ones a
// plain read gets (the same output functions, the same session settings),
// escaped for COPY; so a row decoded from it holds the values the plain read
// would.
//
// The rule, and why each part of it:
// - A SELECT without parameters (COPY takes none), outside a transaction
//   (a COPY it refuses would otherwise abort the caller's transaction) and
//   outside a bounded read (which takes its result whole), whose last read
//   on this connection answered kCopyReadRows rows or more (largeReads_): a
//   COPY plans its query at every run where the prepared statement keeps
//   its plan, which a small read would feel.
// - The columns come from a Describe of the prepared statement just before
//   the COPY, never from what the connection keeps: the server checks the
//   statement against its tables then, and refuses it when a table was made
//   anew with other columns, as it refuses to run it.
// - Anything refused before the first row (the Describe, the COPY itself)
//   leaves the read to the plain way, which meets and reports any real
//   fault; outside a transaction nothing of the refused statement stays.
//   An error after rows have come fails the read whole, as on the plain way.
// Debug builds compare the described columns with those the plain way last
// met for the statement.

#include <cctype>
#include <cstring>
#include <strings.h>

#include "platform/db/bounded_read_state.h"
#include "platform/db/db_error.h"
#include "platform/db/fast_paths.h"
#include "platform/db/pg_connection.h"
#include "platform/debug_check.h"

namespace kalvex::db::pg {

namespace {

// Reads of this many rows and more go by COPY the next time.
constexpr std::size_t kCopyReadRows = 2000;

bool IsSelect(const std::string& sql) {
  std::size_t i = sql.find_first_not_of(" \t\r\n");
  return i != std::string::npos && sql.size() >= i + 6 && strncasecmp(sql.c_str() + i, "select", 6) == 0 &&
         (sql.size() == i + 6 || !std::isalnum(static_cast<unsigned char>(sql[i + 6])));
}

// The text of a COPY field: backslash escapes as COPY writes them
// (\b \f \n \r \t \v and the backslash itself) undone.
void Unescape(const char* field, std::size_t size, std::string& into) {
  into.clear();
  for (std::size_t i = 0; i < size; ++i) {
    char c = field[i];
    if (c == '\\' && i + 1 < size) {
      c = field[++i];
      switch (c) {
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'v': c = '\v'; break;
        default: break;  // the backslash itself
      }
    }
    into.push_back(c);
  }
}

}  // namespace

bool PgConnection::ReadsByCopy(const std::string& sql, int params) {
  return fast_path::kCopyRead && params == 0 && largeReads_.Size() > 0 && !bounded_read::Open() &&
         PQtransactionStatus(conn_) == PQTRANS_IDLE && largeReads_.Find(sql) != nullptr;
}

void PgConnection::NoteReadRows(const std::string& sql, const ResultSet& out, bool byCopy) {
  if (!fast_path::kCopyRead) return;
  const bool large = out.rows.size() >= kCopyReadRows;
  if (large && !byCopy && IsSelect(sql)) {
    largeReads_.Insert(sql, 0);
  } else if (!large && byCopy) {
    largeReads_.EraseIf([&](const std::string& text, char&) { return text == sql; });
  }
}

bool PgConnection::ReadByCopy(const std::string& sql, KeptStatement& kept, ResultSet& out) {
  std::vector<std::string> names;
  std::vector<Oid> types;
  {
    if (PQsendDescribePrepared(conn_, kept.name.c_str()) != 1) Fail(nullptr);
    bool described = false;
    while (PGresult* raw = NextResult()) {
      const PgResultPtr r(raw);
      if (PQresultStatus(raw) != PGRES_COMMAND_OK) continue;
      Describe(raw, names, types);
      described = true;
    }
    if (PQstatus(conn_) != CONNECTION_OK) Fail(nullptr);
    if (!described) return false;
  }
  KALVEX_CHECK_RULE(kept.namesTag == 0 || (kept.names == names && kept.types == types),
                    "CopyRead: the columns described before the COPY are those the statement's plain run has");

  // The statement's last character may close a comment or end it with a
  // semicolon: each its own line, the semicolon dropped.
  std::size_t end = sql.find_last_not_of(" \t\r\n;");
  std::string copy = "COPY (\n";
  copy.append(sql, 0, end == std::string::npos ? 0 : end + 1);
  copy += "\n) TO STDOUT";
  if (PQsendQuery(conn_, copy.c_str()) != 1) Fail(nullptr);
  PgResultPtr started(NextResult());
  if (PQresultStatus(started.get()) != PGRES_COPY_OUT) {
    while (PGresult* rest = NextResult()) PQclear(rest);
    if (PQstatus(conn_) != CONNECTION_OK) Fail(started.get());
    return false;
  }
  started.reset();

  ClearResult(out);
  out.hasRows = true;
  if (kept.namesTag == 0) {
    kept.names = names;
    kept.types = types;
    kept.namesTag = NewNamesTag(kept.names);
  }
  out.names = kept.names;
  out.namesTag = kept.namesTag;
  bool mismatched = false;
  for (;;) {
    char* row = nullptr;
    int length = PQgetCopyData(conn_, &row, 1);
    if (length == 0) {
      const AnswerWait wait(*this);
      length = PQgetCopyData(conn_, &row, 0);
    }
    if (length < 0) break;
    bounded_read::NoteResultRows(1);
    // The first row takes the spare row's values, as on the plain way.
    std::vector<Value>& values = out.rows.emplace_back(std::move(out.spareRow));
    out.spareRow.clear();
    mismatched = mismatched || !DecodeCopyRow(row, length, types, values, copyScratch_);
    PQfreemem(row);
  }
  PgResultPtr error;
  while (PGresult* raw = NextResult()) {
    PgResultPtr r(raw);
    if (PQresultStatus(raw) != PGRES_COMMAND_OK && !error) error = std::move(r);
  }
  if (error || PQstatus(conn_) != CONNECTION_OK) {
    out = ResultSet{};
    Fail(error.get());
  }
  if (mismatched) {
    out = ResultSet{};
    throw DbError(ErrorKind::Other, "COPY lieferte eine Zeile, die nicht zu den Spalten der Abfrage passt", 0, "XX000");
  }
  out.rowsAffected = static_cast<std::int64_t>(out.rows.size());
  bounded_read::NoteCopyRead();
  return true;
}

bool PgConnection::DecodeCopyRow(const char* row, int length, const std::vector<Oid>& columnTypes,
                                 std::vector<Value>& values, std::string& scratch) {
  const std::size_t columns = columnTypes.size();
  values.resize(columns);
  const char* p = row;
  const char* const end = row + length - (length > 0 && row[length - 1] == '\n' ? 1 : 0);
  for (std::size_t c = 0; c < columns; ++c) {
    const char* stop = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
    if (stop == nullptr) stop = end;
    // Every column but the last ends at a tab (one inside a text is escaped).
    if ((c + 1 < columns) == (stop == end)) return false;
    const auto size = static_cast<std::size_t>(stop - p);
    if (size == 2 && p[0] == '\\' && p[1] == 'N') {
      values[c].SetNull();
    } else if (std::memchr(p, '\\', size) == nullptr) {
      Decode(p, static_cast<int>(size), columnTypes[c], values[c]);
    } else {
      Unescape(p, size, scratch);
      Decode(scratch.c_str(), static_cast<int>(scratch.size()), columnTypes[c], values[c]);
    }
    p = stop + 1;
  }
  return columns != 0 || end == row;
}

}  // namespace kalvex::db::pg
