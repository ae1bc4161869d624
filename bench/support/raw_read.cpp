#include "bench/support/raw_read.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "bench/support/bench_db.h"
#include "platform/db/sqlite_functions.h"

namespace kalvex::bench {

namespace {

void Check(PGresult* r, ExecStatusType want, pg_conn* c, const std::string& sql) {
  const bool ok = PQresultStatus(r) == want;
  PQclear(r);
  if (!ok) throw std::runtime_error("libpq: " + std::string(PQerrorMessage(c)) + sql);
}

}  // namespace

RawReader::RawReader(db::Engine engine, const std::string& name, const db::SqlitePageCache& cache) : engine_(engine) {
  db::ConnectionParams p = BenchParams(engine);
  p.database = name;
  if (engine == db::Engine::SQLite) {
    const std::string path = db::SqliteFilePath(p);
    if (sqlite3_open_v2(path.c_str(), &sqlite_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      throw std::runtime_error("sqlite3_open_v2 " + path + " failed");
    }
    // The German order and the other functions a statement may call.
    if (db::SetUpSqliteConnection(sqlite_, nullptr) != SQLITE_OK) throw std::runtime_error("SQL functions failed");
    if (db::SetSqlitePageCache(sqlite_, cache) != SQLITE_OK) throw std::runtime_error("page cache failed");
    return;
  }
  const std::string port = std::to_string(p.port);
  // The layer's session settings (pg_connect.cpp): ISO dates, UTF8, JIT
  // off, the sorts' memory.
  const char* keys[] = {"host", "port", "dbname", "user", "passfile", "sslmode", "client_encoding", "options", nullptr};
  const char* values[] = {p.host.c_str(), port.c_str(), name.c_str(), p.user.c_str(), p.passFile.c_str(),
                          p.sslMode.c_str(), "UTF8",
                          "-c datestyle=ISO,YMD -c intervalstyle=iso_8601 -c jit=off -c work_mem=64MB", nullptr};
  pg_ = PQconnectdbParams(keys, values, 0);
  if (PQstatus(pg_) != CONNECTION_OK) throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(pg_));
  WarmServerAllocator(pg_);
}

// The server process's C allocator (glibc) maps a block over its threshold
// (128 KB at first) on its own and gives it back when it is freed; a freed
// mapped block raises the threshold to its size (up to 32 MB) and the
// heap's trim threshold to twice that. A server process in long use, as
// the layer's connection is after its fill and its pages, has met such
// blocks and keeps a sort's memory in its heap from one read to the next;
// a fresh one maps it anew and faults it in at every read: at 10 000 nodes
// 315 faults for the employees sorted by name and some 900 for the result
// rows sorted by time, a quarter to a third of those reads' time. One
// block of 30 MB allocated and freed by the server (a text of that length
// built and measured) puts this connection's server process in the state
// of one in long use.
void WarmServerAllocator(pg_conn* pg) {
  Check(PQexec(pg, "SELECT length(repeat('x', 30000000))"), PGRES_TUPLES_OK, pg, "warming the server's allocator");
}

RawReader::~RawReader() {
  for (auto& [sql, s] : statements_) sqlite3_finalize(s);
  if (sqlite_ != nullptr) sqlite3_close(sqlite_);
  if (pg_ != nullptr) PQfinish(pg_);
}

std::size_t RawReader::Read(const std::string& sql) {
  if (engine_ == db::Engine::SQLite) return ReadSqlite(sql);
  const auto found = fastest_.find(sql);
  return found != fastest_.end() ? ReadBy(found->second, sql) : ChooseWay(sql);
}

std::size_t RawReader::ReadBy(PgWay way, const std::string& sql) {
  switch (way) {
    case PgWay::Copy: return ReadCopy(sql);
    case PgWay::BinaryCopy: return ReadBinaryCopy(sql);
    case PgWay::SingleRow: return ReadSingleRow(sql);
    case PgWay::Whole: return ReadWhole(sql);
    case PgWay::PreparedWhole: return ReadPreparedWhole(sql);
    case PgWay::PreparedSingleRow: return ReadPreparedSingleRow(sql);
  }
  return 0;
}

std::size_t RawReader::ChooseWay(const std::string& sql) {
  constexpr PgWay kWays[] = {PgWay::Copy,          PgWay::BinaryCopy,    PgWay::SingleRow,
                             PgWay::Whole,         PgWay::PreparedWhole, PgWay::PreparedSingleRow};
  constexpr int kAllWays = static_cast<int>(std::size(kWays));
  const int ways = alsoPrepared_ ? kAllWays : kAllWays - 2;
  double best[kAllWays];
  std::fill(std::begin(best), std::end(best), 1e300);
  std::size_t touched = ReadCopy(sql);  // the server's pages and plan warm for all
  if (alsoPrepared_) ReadPreparedWhole(sql);  // prepared before it is timed
  // Three rounds at least; a short read (a page of 1 000 reads its texts in
  // a millisecond or two) takes more, up to fifteen, since one slow moment
  // of the machine decides between ways a few percent apart there.
  const auto choosing = std::chrono::steady_clock::now();
  for (int round = 0; round < 3 || (round < 15 && std::chrono::steady_clock::now() - choosing < std::chrono::milliseconds(100));
       ++round) {
    for (int i = 0; i < ways; ++i) {
      const int w = (i + round) % ways;  // each way first in turn
      const auto start = std::chrono::steady_clock::now();
      touched = ReadBy(kWays[w], sql);
      best[w] = std::min(best[w], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  int fastest = 0;
  for (int w = 1; w < ways; ++w) {
    if (best[w] < best[fastest]) fastest = w;
  }
  fastest_[sql] = kWays[fastest];
  return touched;
}

RawReader::PgWay RawReader::FastestWay(const std::string& sql) {
  if (fastest_.find(sql) == fastest_.end()) ChooseWay(sql);
  return fastest_.at(sql);
}

const char* RawReader::WayName(PgWay way) {
  switch (way) {
    case PgWay::Copy: return "COPY text";
    case PgWay::BinaryCopy: return "COPY binary";
    case PgWay::SingleRow: return "single-row mode";
    case PgWay::Whole: return "whole result";
    case PgWay::PreparedWhole: return "prepared, whole result";
    case PgWay::PreparedSingleRow: return "prepared, single-row mode";
  }
  return "?";
}

std::size_t RawReader::ReadSqlite(const std::string& sql) {
  sqlite3_stmt*& s = statements_[sql];
  if (s == nullptr && sqlite3_prepare_v2(sqlite_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    throw std::runtime_error("prepare failed: " + std::string(sqlite3_errmsg(sqlite_)) + ": " + sql);
  }
  std::size_t touched = 0;
  const int columns = sqlite3_column_count(s);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(s, c)) {
        case SQLITE_INTEGER: touched += static_cast<std::size_t>(sqlite3_column_int64(s, c)) & 1u; break;
        case SQLITE_FLOAT: touched += sqlite3_column_double(s, c) > 0 ? 1 : 0; break;
        case SQLITE_NULL: break;
        default:
          touched += static_cast<std::size_t>(sqlite3_column_bytes(s, c)) + (sqlite3_column_text(s, c) != nullptr);
          break;
      }
    }
  }
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) throw std::runtime_error("step failed: " + std::string(sqlite3_errmsg(sqlite_)));
  return touched;
}

namespace {

// Every field of one COPY text row found (up to its tab or the line's end)
// and its length taken, as a reader of the row must.
std::size_t TouchCopyRow(const char* row, int length) {
  std::size_t touched = 0;
  const char* end = row + length;
  for (const char* field = row; field < end;) {
    const void* tab = std::memchr(field, '\t', static_cast<std::size_t>(end - field));
    const char* next = tab != nullptr ? static_cast<const char*>(tab) : end;
    touched += static_cast<std::size_t>(next - field) + 1;
    field = next + 1;
  }
  return touched;
}

// Runs a COPY ... TO STDOUT and hands each message of its data to touch
// (with whether it is the first, which carries a binary COPY's header).
template <class Touch>
std::size_t CopyOut(pg_conn* pg, const std::string& copy, const Touch& touch) {
  Check(PQexec(pg, copy.c_str()), PGRES_COPY_OUT, pg, copy);
  std::size_t touched = 0;
  char* row = nullptr;
  int length;
  bool first = true;
  while ((length = PQgetCopyData(pg, &row, 0)) > 0) {
    touched += touch(row, length, first);
    first = false;
    PQfreemem(row);
  }
  if (length == -2) throw std::runtime_error("libpq: " + std::string(PQerrorMessage(pg)));
  Check(PQgetResult(pg), PGRES_COMMAND_OK, pg, copy);
  while (PGresult* rest = PQgetResult(pg)) PQclear(rest);
  return touched;
}

}  // namespace

std::size_t RawReader::ReadCopy(const std::string& sql) {
  return CopyOut(pg_, "COPY (" + sql + ") TO STDOUT", [](const char* row, int length, bool) {
    return TouchCopyRow(row, length);
  });
}

namespace {

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The binary COPY's data walked as a reader of it must: after the header
// (its signature, flags and extension, in the first message), each row's
// field count, then each field's length and its bytes; a count of -1 ends
// the data.
std::size_t TouchBinaryCopy(const char* data, int length, bool first) {
  static constexpr char kSignature[] = "PGCOPY\n\377\r\n";  // and a zero byte: 11 bytes
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* end = p + length;
  if (first) {
    if (length < 19 || std::memcmp(p, kSignature, 11) != 0) throw std::runtime_error("binary COPY without its header");
    p += 15;  // signature and flags
    p += 4 + BigEndian32(p);
  }
  std::size_t touched = 0;
  while (p + 2 <= end) {
    const auto fields = static_cast<std::int16_t>((p[0] << 8) | p[1]);
    p += 2;
    if (fields < 0) break;
    for (int f = 0; f < fields; ++f) {
      const auto bytes = static_cast<std::int32_t>(BigEndian32(p));
      p += 4;
      if (bytes < 0) continue;  // NULL
      touched += static_cast<std::size_t>(bytes) + 1 + (bytes > 0 ? (p[0] & 1u) : 0);
      p += bytes;
    }
  }
  return touched;
}

}  // namespace

std::size_t RawReader::ReadBinaryCopy(const std::string& sql) {
  return CopyOut(pg_, "COPY (" + sql + ") TO STDOUT (FORMAT binary)", TouchBinaryCopy);
}

std::size_t RawReader::ReadSingleRow(const std::string& sql) {
  if (PQsendQuery(pg_, sql.c_str()) != 1 || PQsetSingleRowMode(pg_) != 1) {
    throw std::runtime_error("libpq: " + std::string(PQerrorMessage(pg_)));
  }
  return TouchSingleRows(sql);
}

std::size_t RawReader::ReadPreparedSingleRow(const std::string& sql) {
  const std::string& name = PreparedName(sql);
  if (PQsendQueryPrepared(pg_, name.c_str(), 0, nullptr, nullptr, nullptr, 0) != 1 || PQsetSingleRowMode(pg_) != 1) {
    throw std::runtime_error("libpq: " + std::string(PQerrorMessage(pg_)));
  }
  return TouchSingleRows(sql);
}

std::size_t RawReader::TouchSingleRows(const std::string& sql) {
  std::size_t touched = 0;
  bool failed = false;
  while (PGresult* r = PQgetResult(pg_)) {
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_SINGLE_TUPLE) {
      for (int col = 0, n = PQnfields(r); col < n; ++col) {
        if (!PQgetisnull(r, 0, col)) touched += static_cast<std::size_t>(PQgetlength(r, 0, col)) + 1 + (*PQgetvalue(r, 0, col) & 1);
      }
    } else if (status != PGRES_TUPLES_OK) {
      failed = true;
    }
    PQclear(r);
  }
  if (failed) throw std::runtime_error("libpq: " + std::string(PQerrorMessage(pg_)) + sql);
  return touched;
}

namespace {
// Reads every value of a whole result once, as a caller keeping nothing would.
std::size_t TouchWholeResult(const PGresult* r) {
  std::size_t touched = 0;
  for (int row = 0, rows = PQntuples(r), n = PQnfields(r); row < rows; ++row) {
    for (int col = 0; col < n; ++col) {
      if (!PQgetisnull(r, row, col)) touched += static_cast<std::size_t>(PQgetlength(r, row, col)) + 1 + (*PQgetvalue(r, row, col) & 1);
    }
  }
  return touched;
}
}  // namespace

std::size_t RawReader::ReadWhole(const std::string& sql) {
  PGresult* r = PQexec(pg_, sql.c_str());
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    PQclear(r);
    throw std::runtime_error("libpq: " + std::string(PQerrorMessage(pg_)) + sql);
  }
  const std::size_t touched = TouchWholeResult(r);
  PQclear(r);
  return touched;
}

const std::string& RawReader::PreparedName(const std::string& sql) {
  std::string& name = pgStatements_[sql];
  if (name.empty()) {
    name = "k" + std::to_string(pgStatements_.size());
    Check(PQprepare(pg_, name.c_str(), sql.c_str(), 0, nullptr), PGRES_COMMAND_OK, pg_, sql);
  }
  return name;
}

std::size_t RawReader::ReadPreparedWhole(const std::string& sql) {
  const std::string& name = PreparedName(sql);
  PGresult* r = PQexecPrepared(pg_, name.c_str(), 0, nullptr, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) Check(r, PGRES_TUPLES_OK, pg_, sql);
  const std::size_t touched = TouchWholeResult(r);
  PQclear(r);
  return touched;
}

std::size_t RawReader::ReadKey(const std::string& sql, std::initializer_list<std::string> params) {
  std::size_t touched = 0;
  if (engine_ == db::Engine::SQLite) {
    sqlite3_stmt*& s = statements_[sql];
    if (s == nullptr && sqlite3_prepare_v2(sqlite_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      throw std::runtime_error("prepare failed: " + std::string(sqlite3_errmsg(sqlite_)) + ": " + sql);
    }
    int index = 0;
    for (const std::string& p : params) {
      // A number goes in as one, so SQLite compares without converting.
      const bool number = !p.empty() && p.size() < 19 && p.find_first_not_of("0123456789") == std::string::npos;
      if (number) {
        sqlite3_bind_int64(s, ++index, std::stoll(p));
      } else {
        sqlite3_bind_text(s, ++index, p.data(), static_cast<int>(p.size()), SQLITE_STATIC);
      }
    }
    const int columns = sqlite3_column_count(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        touched += static_cast<std::size_t>(sqlite3_column_type(s, c) == SQLITE_TEXT ? sqlite3_column_bytes(s, c)
                                                                                      : sqlite3_column_int(s, c) & 1);
      }
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) throw std::runtime_error("step failed: " + std::string(sqlite3_errmsg(sqlite_)) + ": " + sql);
    return touched;
  }
  const std::string& name = PreparedName(sql);
  const char* values[8];
  int n = 0;
  for (const std::string& p : params) values[n++] = p.c_str();
  PGresult* r = PQexecPrepared(pg_, name.c_str(), n, values, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
    Check(r, PGRES_TUPLES_OK, pg_, sql);
  }
  for (int row = 0, rows = PQntuples(r), fields = PQnfields(r); row < rows; ++row) {
    for (int col = 0; col < fields; ++col) {
      if (!PQgetisnull(r, row, col)) {
        touched += static_cast<std::size_t>(PQgetlength(r, row, col)) + 1 + (*PQgetvalue(r, row, col) & 1);
      }
    }
  }
  PQclear(r);
  return touched;
}

void RawReader::Exec(const std::string& sql) {
  if (engine_ == db::Engine::SQLite) {
    char* error = nullptr;
    if (sqlite3_exec(sqlite_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error != nullptr ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error("sqlite3_exec: " + message + ": " + sql);
    }
    return;
  }
  Check(PQexec(pg_, sql.c_str()), PGRES_COMMAND_OK, pg_, sql);
}

std::string SqlDate(db::Engine engine, TDateTime date) {
  if (engine == db::Engine::PostgreSQL) return "DATE '" + FormatIsoDate(date) + "'";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", static_cast<double>(date));
  return text;
}

std::string SqlDateTime(db::Engine engine, TDateTime when) {
  if (engine == db::Engine::PostgreSQL) return "TIMESTAMP '" + FormatIsoDateTime(when) + "'";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", static_cast<double>(when));
  return text;
}

std::string DateTimeParam(db::Engine engine, TDateTime when) {
  if (engine == db::Engine::PostgreSQL) return FormatIsoDateTime(when);
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", static_cast<double>(when));
  return text;
}

}  // namespace kalvex::bench
