// Reads in one round trip: a connection that can send further statements
// before the first one's rows are read, so that the server computes the
// next one's rows while the first's are received and decoded. PostgreSQL's
// connection offers it (libpq's pipeline); Query reaches it through
// Query::OpenSendingAhead and uses the plain path where a connection does
// not.
#pragma once

#include <string>
#include <vector>

#include "platform/db/bounded_read.h"
#include "platform/db/connection.h"
#include "platform/value.h"

namespace kalvex::db {

// One statement sent along behind the first: its text, its parameters and
// where its rows go; ran tells whether they are there. Inside a
// BoundedReadScope with a sink, a statement with a sink of its own hands
// its rows to that one instead (reads of different shapes sent together).
struct ReadSentAlong {
  const std::string* sql = nullptr;
  const std::vector<Value>* params = nullptr;
  ResultSet* out = nullptr;
  bool ran = false;
  const RowSink* sink = nullptr;
};

class PairedReads {
 public:
  // Runs `first` into firstOut and each of `along` into its out, all sent
  // together and in that order, each a statement of its own: an error of
  // one leaves the others' runs alone. The first's error is thrown (the
  // connection is idle and usable again by then). Sets each one's ran when
  // it ran and its rows are in its out; when not (it failed, or the reads
  // could not be sent together and only the first ran), its caller runs it
  // on its own, where its error, if any, is met in its place.
  //
  // Inside a BoundedReadScope with a sink, each one's rows go to the sink
  // (its out keeps the column names), each as soon as it has arrived while
  // the server goes on with the ones behind it; after one that failed, the
  // ones behind it do not run here either, so that the sink meets the rows
  // in the order sent. A statement the sink sends runs in between.
  virtual void ExecuteAlong(const std::string& first, const std::vector<Value>& firstParams, ResultSet& firstOut,
                            std::vector<ReadSentAlong>& along, int timeoutMs) = 0;

 protected:
  ~PairedReads() = default;
};

}  // namespace kalvex::db
