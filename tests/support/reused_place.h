// One place in memory where databases are made one after the other: each
// new one at the very address of the one before, as an allocator may give
// it once the old one is freed. A cache keyed by the address would take
// the new database for the old one.
#pragma once

#include <new>
#include <string>

#include "platform/db/database.h"
#include "platform/db/session.h"

namespace kalvex::testing {

class ReusedDatabasePlace {
 public:
  ReusedDatabasePlace() = default;
  ReusedDatabasePlace(const ReusedDatabasePlace&) = delete;
  ReusedDatabasePlace& operator=(const ReusedDatabasePlace&) = delete;
  ~ReusedDatabasePlace() { Free(); }

  // Frees the database there (if any) and makes a new one, opened, in its place.
  db::Database& MakeOpen(db::Session& session, const std::string& alias) {
    Free();
    db_ = new (storage_) db::Database(session, alias);
    db_->Open();
    return *db_;
  }
  void Free() {
    if (db_ != nullptr) db_->~Database();
    db_ = nullptr;
  }

 private:
  alignas(db::Database) unsigned char storage_[sizeof(db::Database)];
  db::Database* db_ = nullptr;
};

}  // namespace kalvex::testing
