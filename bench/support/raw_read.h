// The yardstick of every benchmark that reads: the same rows fetched the
// fastest plain way each engine's own client library offers, on a
// connection of the yardstick's own, every value touched once.
//
//   SQLite      sqlite3_prepare_v2 once per text (kept, as the layer keeps
//               its statements), then sqlite3_step over the rows, each
//               column read by its stored type.
//   PostgreSQL  the fastest of libpq's four plain ways for this text on
//               this database as it is: COPY (<query>) TO STDOUT with each
//               row's text walked field by field, the same COPY in binary
//               with each field's length read and its bytes touched,
//               single-row mode, or one whole PGresult; and for a reader
//               that asks for them (AlsoPrepared) two more, the text
//               prepared once and each read one whole PGresult or row by
//               row in single-row mode. Which one wins depends on the rows
//               and on the table's state (right after a fill COPY can be
//               the slowest, on a settled table the fastest), so the first
//               Read of a text, a benchmark's warm-up, times all of them in
//               turns and keeps the fastest for that text (db_bench's Scan
//               shows them side by side).
//               The session has the layer's settings: ISO dates, UTF8, JIT
//               off and the sorts' memory; and its server process starts
//               with its allocator in the state of one in long use (one
//               large block freed), so that a sort's memory stays in its
//               heap as in the layer's connection's (raw_read.cpp).
//
// Nothing of our database layer is used here, only its SQL functions on
// SQLite (a statement that orders by the German order calls them, as the
// layer's own connection does). COPY takes no parameters, so the texts carry
// their values as literals (SqlDate below).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>

#include "platform/datetime.h"
#include "platform/db/connection_params.h"

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

namespace kalvex::bench {

class RawReader {
 public:
  // Opens its own connection to the benchmarks' database `name` on the
  // engine (see bench_db.h); throws std::runtime_error when it cannot.
  // On SQLite it keeps the page cache of the connection it is compared
  // with: the large one of the layer's own connections, or a pooled
  // session's.
  RawReader(db::Engine engine, const std::string& name,
            const db::SqlitePageCache& cache = db::kLargeSqlitePageCache);
  ~RawReader();
  RawReader(const RawReader&) = delete;
  RawReader& operator=(const RawReader&) = delete;

  db::Engine GetEngine() const { return engine_; }

  // Every row of the query, every value touched; answers the values' bytes
  // (so the compiler keeps the work). Throws std::runtime_error on an error.
  std::size_t Read(const std::string& sql);

  // A short read by key, run again and again with other values: prepared
  // once per text and kept (sqlite3_prepare_v2 and sqlite3_bind_text;
  // PQprepare and PQexecPrepared, whose one-row result is taken whole).
  // Parameters are written $1, $2, ... in order and passed as text.
  std::size_t ReadKey(const std::string& sql, std::initializer_list<std::string> params);
  // The same for a write (INSERT, UPDATE, DELETE) run again and again.
  void Write(const std::string& sql, std::initializer_list<std::string> params) { ReadKey(sql, params); }

  // PostgreSQL's four ways one by one: COPY text, COPY binary, rows one
  // by one in single-row mode, and the whole result as one PGresult.
  // PreparedWhole and PreparedSingleRow: the text prepared once (PQprepare,
  // kept as ReadKey keeps it) and each read by PQsendQueryPrepared, as one
  // whole PGresult or row by row in single-row mode, so the server plans it
  // once as the layer's kept statements are; ways only of readers that ask
  // for them (AlsoPrepared), as a text read again and again is.
  enum class PgWay { Copy, BinaryCopy, SingleRow, Whole, PreparedWhole, PreparedSingleRow };
  std::size_t ReadCopy(const std::string& sql);
  std::size_t ReadBinaryCopy(const std::string& sql);
  std::size_t ReadSingleRow(const std::string& sql);
  std::size_t ReadWhole(const std::string& sql);
  std::size_t ReadPreparedWhole(const std::string& sql);
  std::size_t ReadPreparedSingleRow(const std::string& sql);
  // Lets the choice of the fastest way take the prepared ways too.
  void AlsoPrepared() { alsoPrepared_ = true; }
  std::size_t ReadBy(PgWay way, const std::string& sql);
  // The way Read takes for the text on PostgreSQL, chosen at its first Read
  // (timed then if it was not yet).
  PgWay FastestWay(const std::string& sql);
  static const char* WayName(PgWay way);
  // Forgets the ways chosen, so that each text's next Read chooses again:
  // for a benchmark whose first reads met the tables right after their fill.
  void ForgetWays() { fastest_.clear(); }

  // A statement that answers no rows (a session setting, a write).
  void Exec(const std::string& sql);

  sqlite3* SqliteHandle() const { return sqlite_; }
  pg_conn* PgHandle() const { return pg_; }

 private:
  std::size_t ReadSqlite(const std::string& sql);
  // Times each way on the text in turns, three rounds or more (a short
  // read takes more), after one untimed read, and keeps the one with the
  // best time; answers the last read's touched bytes.
  std::size_t ChooseWay(const std::string& sql);
  // The text's prepared statement, prepared at its first use.
  const std::string& PreparedName(const std::string& sql);
  // The rows of the query just sent in single-row mode, every value touched.
  std::size_t TouchSingleRows(const std::string& sql);

  db::Engine engine_;
  sqlite3* sqlite_ = nullptr;
  pg_conn* pg_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
  std::map<std::string, std::string> pgStatements_;  // text, prepared name
  std::map<std::string, PgWay> fastest_;              // text, its fastest way
  bool alsoPrepared_ = false;
};

// Puts the server process of a libpq connection in the state of one in long
// use: its allocator keeps a sort's memory in its heap (raw_read.cpp).
// Throws std::runtime_error when the server refuses.
void WarmServerAllocator(pg_conn* pg);

// A date as an SQL literal of the engine, as the layer stores it: the serial
// day number on SQLite, an ISO date on PostgreSQL.
std::string SqlDate(db::Engine engine, TDateTime date);
// The same for a point in time (TIMESTAMP).
std::string SqlDateTime(db::Engine engine, TDateTime when);
// A date or point in time as a text parameter of ReadKey or Write.
std::string DateTimeParam(db::Engine engine, TDateTime when);

}  // namespace kalvex::bench
