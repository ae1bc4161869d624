// PostgreSQL: statements sent together in one pipeline, and their results taken in order.

#include "platform/db/bounded_read.h"
#include "platform/db/bounded_read_state.h"
#include "platform/db/db_error.h"
#include "platform/db/held_reads.h"
#include "platform/db/pg_connection.h"
#include "platform/db/statement_clock.h"
#include "platform/debug_check.h"

namespace kalvex::db::pg {

void PgConnection::ExecuteAlong(const std::string& first, const std::vector<Value>& firstParams, ResultSet& firstOut,
                                std::vector<ReadSentAlong>& along, int timeoutMs) {
  if constexpr (kDebugChecks) {
    held_reads::CheckWrite(*this, first);
    for (const ReadSentAlong& read : along) held_reads::CheckWrite(*this, *read.sql);
  }
  DrainAlong();
  for (ReadSentAlong& read : along) read.ran = false;
  const RowSink* sink = bounded_read::Sink();
  bool pipelined = !InTransaction() && Preparable(first);
  for (const ReadSentAlong& read : along) pipelined = pipelined && Preparable(*read.sql);
  if (!pipelined) {
    Execute(first, firstParams, firstOut, timeoutMs, false);
    return;
  }
  const StatementClockScope clock;
  NoteStatement(first);
  for (const ReadSentAlong& read : along) NoteStatement(*read.sql);
  SetStatementTimeout(timeoutMs);
  // The others' parameters and names first, each kept aside: the scratch
  // members then serve the first.
  struct Bound {
    std::string name;
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
  };
  std::vector<Bound> bound(along.size());
  for (std::size_t i = 0; i < along.size(); ++i) {
    bool fresh = false;
    try {
      Bind(*along[i].sql, *along[i].params);
      bound[i].name = PreparedName(*along[i].sql, fresh);
    } catch (const DbError&) {
      // The server refuses this one's text, or the layer one of its
      // parameters: it meets that at its own run, and so do the ones
      // behind it, which are not sent either.
      bound.resize(i);
      break;
    }
    bound[i].texts.swap(texts_);
    bound[i].pointers.swap(pointers_);
  }
  Bind(first, firstParams);
  bool firstFresh = false;
  const std::string firstName = PreparedName(first, firstFresh);
  CountThreadStatement();
  for (std::size_t i = 0; i < bound.size(); ++i) CountThreadStatement();
  if (PQenterPipelineMode(conn_) != 1) Fail(nullptr);
  // libpq keeps the single-row mode of the last plain statement for the
  // pipeline's first one; a sync ahead of it clears it (a whole result is
  // what a sink's reads want).
  bool sent = sink == nullptr || PQpipelineSync(conn_) == 1;
  sent = sent && PQsendQueryPrepared(conn_, firstName.c_str(), static_cast<int>(pointers_.size()), pointers_.data(),
                                  nullptr, nullptr, 0) == 1 &&
              PQpipelineSync(conn_) == 1;
  for (std::size_t i = 0; i < bound.size() && sent; ++i) {
    sent = PQsendQueryPrepared(conn_, bound[i].name.c_str(), static_cast<int>(bound[i].pointers.size()),
                               bound[i].pointers.data(), nullptr, nullptr, 0) == 1 &&
           PQpipelineSync(conn_) == 1;
  }
  PgResultPtr firstError, alongError;
  bool left = true;
  if (sent && sink != nullptr) {
    alongOpen_ = true;
    ReceiveAlongIntoSink(*sink, firstOut, along, bound.size(), firstError, alongError);
    if (alongOpen_) {
      alongOpen_ = false;
      left = PQexitPipelineMode(conn_) == 1;
    }
  } else if (sent) {
    const bool whole = bounded_read::Open();
    if (!whole) PQsetSingleRowMode(conn_);
    firstError = Receive(firstOut);
    ExpectPipelineSync();
    for (std::size_t i = 0; i < bound.size(); ++i) {
      if (!whole) PQsetSingleRowMode(conn_);
      PgResultPtr error = Receive(*along[i].out);
      ExpectPipelineSync();
      along[i].ran = !error;
      if (error) {
        *along[i].out = ResultSet{};
        if (!alongError) alongError = std::move(error);
      }
    }
  }
  if (sink == nullptr || !sent) left = PQexitPipelineMode(conn_) == 1;
  if (!sent || !left) {
    // Only a connection gone wrong gets here: report it as such.
    Fail(firstError ? firstError.get() : alongError.get());
  }
  // Keeps the larger scratch for the next statement.
  if (!bound.empty() && bound.front().texts.capacity() > texts_.capacity()) texts_.swap(bound.front().texts);
  if (firstError) {
    // Run, on the plain path, prepares a stale statement anew.
    if (!StaleKeptStatement(firstError.get(), firstFresh)) Fail(firstError.get());
    Execute(first, firstParams, firstOut, timeoutMs, false);
  }
}

PgConnection::Received PgConnection::ReceiveWhole() {
  Received got;
  while (PGresult* raw = NextResult()) {
    PgResultPtr r(raw);
    const ExecStatusType status = PQresultStatus(raw);
    if (got.error) continue;
    if (status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
      bounded_read::NoteResultRows(static_cast<std::size_t>(PQntuples(raw)));
      got.rows.push_back(std::move(r));
    } else if (status == PGRES_COMMAND_OK) {
      const char* tuples = PQcmdTuples(raw);
      got.affected = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
    } else {
      got.error = std::move(r);
    }
  }
  ExpectPipelineSync();
  return got;
}

PgConnection::Received PgConnection::TakeAlong() {
  if (!alongDrained_.empty()) {
    Received got = std::move(alongDrained_.front());
    alongDrained_.pop_front();
    return got;
  }
  --alongLeft_;
  return ReceiveWhole();
}

void PgConnection::DrainAlong() {
  if (!alongOpen_) return;
  for (; alongLeft_ > 0; --alongLeft_) alongDrained_.push_back(ReceiveWhole());
  alongOpen_ = false;
  PQexitPipelineMode(conn_);
}

// The sink pipeline's results in order: the rows of each to the sink,
// the errors aside as ExecuteAlong reports them. Each statement's rows
// are handed over in full before the next one's; after one that failed
// (it hands over none), the ones behind it are left to run at their own
// Open, so that the sink still meets the rows in the order sent.
void PgConnection::ReceiveAlongIntoSink(const RowSink& sink, ResultSet& firstOut, std::vector<ReadSentAlong>& along,
                                        std::size_t sentAlong, PgResultPtr& firstError, PgResultPtr& alongError) {
  alongLeft_ = 1 + sentAlong;
  alongDrained_.clear();
  ExpectPipelineSync();  // the one sent ahead of the statements
  std::vector<Oid> columnTypes;
  bool failed = false;
  try {
    for (std::size_t k = 0; k <= sentAlong; ++k) {
      ResultSet& out = k == 0 ? firstOut : *along[k - 1].out;
      Received got = TakeAlong();
      ClearResult(out);
      if (failed) continue;
      if (got.error) {
        failed = true;
        out = ResultSet{};
        if (k == 0) {
          firstError = std::move(got.error);
        } else if (!alongError) {
          alongError = std::move(got.error);
        }
        continue;
      }
      if (!got.rows.empty()) {
        const PGresult* raw = got.rows.front().get();
        const int columns = PQnfields(raw);
        out.hasRows = true;
        ColumnNames::List names;
        names.reserve(static_cast<std::size_t>(columns));
        columnTypes.resize(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
          names.emplace_back(PQfname(raw, c));
          columnTypes[static_cast<std::size_t>(c)] = PQftype(raw, c);
        }
        out.names = std::move(names);
        std::int64_t handed = 0;
        const RowSink& own = k > 0 && along[k - 1].sink != nullptr ? *along[k - 1].sink : sink;
        for (const PgResultPtr& part : got.rows) {
          HandToSink(part.get(), columnTypes, out, own);
          handed += out.rowsAffected;
        }
        out.rowsAffected = handed;
      } else {
        out.rowsAffected = got.affected;
      }
      if (k > 0) along[k - 1].ran = true;
    }
  } catch (...) {
    // The sink failed: the connection is made idle again for the caller.
    DrainAlong();
    alongDrained_.clear();
    throw;
  }
  alongDrained_.clear();
}

void PgConnection::ExpectPipelineSync() {
  PgResultPtr sync(NextResult());
  (void)sync;
}

}  // namespace kalvex::db::pg
