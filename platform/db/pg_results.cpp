// PostgreSQL: results read from the connection and decoded into values.

#include <cstdlib>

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
          ColumnNames::List names;
          Describe(raw, names, ownTypes);
          out.names = std::move(names);
        } else {
          if (kept->namesTag == 0) {
            ColumnNames::List names;
            Describe(raw, names, kept->types);
            kept->names = std::move(names);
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
    // libpq gives a NULL the length 0: only an empty value needs asking.
    const int length = PQgetlength(result, row, column);
    if (length == 0 && PQgetisnull(result, row, column)) {
      values[c].SetNull();
    } else {
      Decode(PQgetvalue(result, row, column), length, columnTypes[c], values[c]);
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

}  // namespace kalvex::db::pg
