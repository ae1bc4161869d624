// A database as a cache that outlives one call remembers it.
//
// The cache is keyed by the database's serial, which no later database of
// the process is given; its address may be the next database's once it is
// freed, and a cache keyed by the address would then take what it holds
// for the old database (a temporary table, a prefetch) as the new one's.
// The reference also tells whether its database still exists, so that
// what was held on a database that is gone is let go without a statement
// on a freed object.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/db/database.h"

namespace kalvex::db {

class DatabaseRef {
 public:
  DatabaseRef() = default;
  explicit DatabaseRef(Database& db) : db_(&db), serial_(db.Serial()), life_(db.serial_) {}

  // Whether this refers to db (false when empty or for any other database,
  // one at the same address included): db exists, and no other database
  // had its serial.
  bool Is(const Database& db) const { return serial_ != 0 && serial_ == db.Serial(); }
  // The database while it exists, else nullptr.
  Database* Alive() const { return life_.expired() ? nullptr : db_; }
  bool Empty() const { return db_ == nullptr; }
  void Reset() { *this = DatabaseRef(); }

 private:
  Database* db_ = nullptr;
  std::uint64_t serial_ = 0;  // 0 is given to no database
  std::weak_ptr<const std::uint64_t> life_;
};

}  // namespace kalvex::db
