// Where SQLite and PostgreSQL differ, and the rules both engines follow.
//
// Date and time storage
//   PostgreSQL: date, time(3), timestamp(3).
//   SQLite: every date, time and date-time is stored as a REAL, the serial
//   value of platform/datetime.h: days since 30.12.1899, the fraction being
//   the time of day (a date is a whole number, a time lies in 0..1, 24:00:00
//   is 1.0). So a date column compares correctly with a date-time (midnight
//   equals the date), and date + time is the date-time on both engines
//   (for days from 30.12.1899 on; before it the serial value runs backwards).
//   Columns declared DATE, TIME, TIMESTAMP or DATETIME come back as Date,
//   Time and DateTime values; computed columns come back as Double on SQLite
//   (AsDateTime reads both). Booleans are stored as 0/1 and come back as
//   Boolean from columns declared BOOLEAN.
//
// NULL order
//   NULL is the lowest value: first in ascending order, last in descending
//   order. SQLite does that by itself; PostgreSQL does the opposite, so an
//   ORDER BY on a column that can hold NULL writes SortKey(expr, desc), which
//   spells the NULL position out (both engines accept NULLS FIRST/LAST).
//
// German case folding
//   kx_fold(text) lower-cases A-Z and Ä Ö Ü (ß and every other character
//   unchanged), as LowCaseShortStr without its length cut. On SQLite the layer
//   registers it on every connection; on PostgreSQL the schema creates a SQL
//   function of the same name. Compare case-insensitively as
//   "kx_fold(Name) = kx_fold(:Name)"; indices can use the same expression.
//
// German order of names
//   A text that users read is ordered by GermanSortKey(expr): the German
//   dictionary order of platform/german_order.h on both engines. SQLite
//   compares through the collation kx_de that the layer registers on every
//   connection (and the loadable extension on the shell's); PostgreSQL
//   through its ICU collation "de-DE-x-icu". A server built without ICU has
//   no such collation: then the key keeps the server's own order, and the
//   connect traces it once per server. No index or column uses the
//   collation, so a plain sqlite3 shell still reads every file. Orders by
//   number, date or key, and the byte orders that the sorted collections
//   rely on, stay SortKey or plain columns.
//
// "Now" and "today"
//   kx_now() and kx_today() on SQLite (registered by the layer, local time
//   with milliseconds, serial values); LOCALTIMESTAMP(3) and CURRENT_DATE on
//   PostgreSQL. Use Now() and Today() below to get the right spelling.
#pragma once

#include <string>
#include <string_view>

#include "platform/db/connection_params.h"
#include "platform/value.h"

namespace kalvex::db {

// The collation names of the German order on the two engines.
inline constexpr const char* kSqliteGermanCollation = "kx_de";
inline constexpr const char* kPgGermanCollation = "de-DE-x-icu";

// Whether the PostgreSQL servers this process has connected to all offer
// kPgGermanCollation (true until a connect finds one that does not).
bool PgGermanCollationAvailable();
void NotePgGermanCollation(bool available);

// Case folding exactly as kx_fold does it.
std::string FoldGerman(std::string_view text);

// The bytes of a binary column's value as read (BLOB, bytea): SQLite hands
// them out as they are, PostgreSQL as "\x" and hex digits. A text of
// another form is answered as it is. NULL gives no bytes.
std::string ColumnBytes(const Value& value, Engine engine);

class Dialect {
 public:
  explicit Dialect(Engine engine) : engine_(engine) {}
  Engine GetEngine() const { return engine_; }

  std::string Now() const;    // local date-time with milliseconds
  std::string Today() const;  // local date
  // A date column joined with a time column: "(d + t)".
  std::string CombineDateTime(std::string_view dateExpr, std::string_view timeExpr) const;
  // " LIMIT 1"
  std::string FirstRowOnly() const;
  // "kx_fold(expr)"
  std::string Fold(std::string_view expr) const;
  // "expr NULLS FIRST" / "expr DESC NULLS LAST"
  std::string SortKey(std::string_view expr, bool descending = false) const;
  // "expr COLLATE <German> NULLS FIRST" / "... DESC NULLS LAST": NULL first,
  // then "", then the German order; ties of equal texts stay to the caller
  // (add RecNo or another key).
  std::string GermanSortKey(std::string_view expr, bool descending = false) const;
  // "INSERT INTO table (columns) select" that skips, without an error, every
  // row a unique index refuses: INSERT OR IGNORE on SQLite, ON CONFLICT DO
  // NOTHING on PostgreSQL. The rows go in in the select's order.
  std::string InsertIgnoringDuplicates(std::string_view table, std::string_view columns,
                                       std::string_view select) const;
  // Sets the identity sequence of table.column past its largest value after
  // rows were inserted with explicit keys. Empty on SQLite, which needs none.
  std::string ResetIdentity(std::string_view table, std::string_view column) const;

 private:
  Engine engine_;
};

}  // namespace kalvex::db
