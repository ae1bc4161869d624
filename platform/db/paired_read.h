// Two reads in one round trip: a connection that can send a second
// statement before the first one's rows are read, so that the server
// computes the second's rows while the first's are received and decoded.
// PostgreSQL's connection offers it (libpq's pipeline); Query reaches it
// through Query::OpenSendingAhead and uses the plain path where a
// connection does not.
#pragma once

#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/value.h"

namespace kalvex::db {

class PairedReads {
 public:
  // Runs `first` into firstOut and `second` into secondOut, both sent
  // together, each a statement of its own: an error of one leaves the
  // other's run alone. The first's error is thrown (the connection is idle
  // and usable again by then). Answers whether the second ran and its rows
  // are in secondOut; when not (it failed, or the pair could not be sent
  // together and only the first ran), its caller runs it on its own, where
  // its error, if any, is met in its place.
  virtual bool ExecuteBoth(const std::string& first, const std::vector<Value>& firstParams, ResultSet& firstOut,
                           const std::string& second, const std::vector<Value>& secondParams, ResultSet& secondOut,
                           int timeoutMs) = 0;

 protected:
  ~PairedReads() = default;
};

}  // namespace kalvex::db
