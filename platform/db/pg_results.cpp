// PostgreSQL: results read from the connection and decoded into values.

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "platform/datetime.h"
#include "platform/db/bounded_read.h"
#include "platform/db/bounded_read_state.h"
#include "platform/db/pg_connection.h"
#include "platform/db/statement_clock.h"

namespace kalvex::db::pg {

// Reads every result of the statement sent. Answers the error result, if
// any, after the connection is idle again; the rows are then dropped.
//
// A kept statement's columns are described once, at its first result: the
// server refuses to run it when they would change (other names or types),
// and it is prepared anew then. Its names go to out with the description's
// tag (see ResultSet::namesTag). kept is not used once a sink may have run
// statements (which may push it out of the cache).
PgResultPtr PgConnection::Receive(ResultSet& out, KeptStatement* kept) {
  ClearResult(out);
  PgResultPtr error;
  // A whole result whose rows go to the thread's sink once the connection
  // is idle again (the sink may send statements of its own).
  PgResultPtr forSink;
  const RowSink* sink = bounded_read::Sink();
  std::vector<Oid> ownTypes;
  const std::vector<Oid>* columnTypes = &ownTypes;
  while (PGresult* raw = NextResult()) {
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
void PgConnection::HandToSink(const PGresult* result, const std::vector<Oid>& columnTypes, ResultSet& out,
                              const RowSink& sink) {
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

void PgConnection::DecodeRow(const PGresult* result, int row, const std::vector<Oid>& columnTypes,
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

void PgConnection::Describe(const PGresult* result, std::vector<std::string>& names, std::vector<Oid>& types) {
  const int columns = PQnfields(result);
  names.clear();
  names.reserve(static_cast<std::size_t>(columns));
  types.resize(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    names.emplace_back(PQfname(result, c));
    types[static_cast<std::size_t>(c)] = PQftype(result, c);
  }
}

// The server's integer text, read without the C library's locale and
// error checks; anything from_chars does not take whole goes to strtoll,
// which decided alone before.
std::int64_t PgConnection::DecodeInteger(const char* text, int length) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text, text + length, v);
  if (ec == std::errc() && end == text + length) return v;
  return static_cast<std::int64_t>(std::strtoll(text, nullptr, 10));
}

// The same for float8, float4 and numeric text: from_chars rounds as
// strtod does (correctly) and takes "Infinity", "-Infinity" and "NaN";
// what it refuses (out of range) strtod still answers.
double PgConnection::DecodeDouble(const char* text, int length) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text, text + length, v);
  if (ec == std::errc() && end == text + length) return v;
  return std::strtod(text, nullptr);
}

void PgConnection::Decode(const char* text, int length, Oid type, Value& into) {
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

}  // namespace kalvex::db::pg
