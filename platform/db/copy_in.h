// Rows written into a PostgreSQL table with COPY ... FROM STDIN: the fast way
// to fill a table with many rows whose values are all known (a plant moved
// from the embedded engine).
//
//   db::CopyIn copy(database, "tbl_mit", {"RecNo", "Nachname"}, timeoutMs);
//   for (...) copy.Add(row);   // the values in the order of the columns
//   const std::int64_t rows = copy.Finish();
//
// Each value is written as the layer sends it as a parameter (its kind says
// how: a Date as a date, Bytes as bytea, a Double with all its digits), so a
// row copied holds what the same values inserted would. COPY writes every
// column it names as given: the columns' defaults do not apply, while the
// table's triggers and checks do (a caller that wants the rows untouched
// disables the triggers in its transaction). The statement runs under the
// statement time-out given, as any statement of the layer, from its start to
// the server's last answer.
//
// Within the caller's transaction or on its own; a failure (a refused row, a
// lost server) throws DbError at Add or Finish and leaves nothing of the
// COPY. A CopyIn given up without Finish ends the COPY as failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/value.h"

namespace kalvex::db {

class Database;

namespace pg {
class PgConnection;
}  // namespace pg

class CopyIn {
 public:
  // PostgreSQL only (DbError on another engine). Names are written as given,
  // unquoted or quoted as the caller spells them.
  CopyIn(Database& database, const std::string& table, const std::vector<std::string>& columns, int timeoutMs);
  ~CopyIn();
  CopyIn(const CopyIn&) = delete;
  CopyIn& operator=(const CopyIn&) = delete;

  // One row, one value per column.
  void Add(const std::vector<Value>& row);
  // Ends the COPY: the rows the server stored.
  std::int64_t Finish();

 private:
  void Flush();

  pg::PgConnection* connection_;
  std::size_t columns_;
  std::string buffer_;  // rows in COPY's text form, sent in pieces of kPiece
  std::string scratch_;
  bool open_ = false;
  static constexpr std::size_t kPiece = 256 * 1024;
};

}  // namespace kalvex::db
