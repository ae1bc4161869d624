// A request database taken by a worker for its own work and given back when
// the worker returns, on every path; while it is held it is the thread's
// main database. The workers of the attendance module (stores, decisions,
// day counts) each take their own, as a batch of n decisions uses n.
#pragma once

#include <optional>

#include "apps/selfdesk/server/request_database.h"
#include "platform/db/main_database.h"

namespace kalvex::selfdesk {

class WorkerDatabase {
 public:
  WorkerDatabase() {
    if (AcquireRequestDatabase(request_)) scope_.emplace(*request_.database);
  }
  ~WorkerDatabase() {
    scope_.reset();
    ReleaseRequestDatabase(request_);
  }
  WorkerDatabase(const WorkerDatabase&) = delete;
  WorkerDatabase& operator=(const WorkerDatabase&) = delete;

  explicit operator bool() const { return request_.database != nullptr; }
  db::Database& Get() const { return *request_.database; }

 private:
  RequestDatabase request_;
  std::optional<db::ThreadMainDatabaseScope> scope_;
};

}  // namespace kalvex::selfdesk
