// The lock under which a program inserts the default rows a database lacks.
//
// Two programs that start at the same moment must not both find client 1
// missing and both insert it. Each database therefore has one seeding lock:
// on PostgreSQL a transaction-level advisory lock (its key is the same in
// every database, the lock itself belongs to one database), on SQLite an
// immediate transaction, which holds the file's write lock. The second
// program waits until the first has committed and then finds the rows.
//
// Inside the lock every insert step runs in a savepoint of its own, so a
// failing step leaves only its own row missing and the rest goes on.
#pragma once

#include <functional>
#include <string>

namespace kalvex {

namespace db {
class Database;
}

class SeedingLock {
 public:
  // Starts the transaction and takes the lock; waits for another holder.
  // Raises DbError when the database cannot be locked.
  explicit SeedingLock(db::Database& db);
  // Commits what was done (also when leaving by an exception: the rows that
  // were inserted before stay, as they would without the lock).
  ~SeedingLock();
  SeedingLock(const SeedingLock&) = delete;
  SeedingLock& operator=(const SeedingLock&) = delete;

  db::Database& GetDatabase() const { return *db_; }
  // Commits now; the destructor then does nothing.
  void Commit();

 private:
  db::Database* db_;
  bool open_ = false;
};

// Runs step inside a savepoint of the database's open transaction (or, with
// no transaction open, as it is) and answers its result. A step that answers
// false (an insert that caught its own error) or raises is rolled back to the
// savepoint, so the transaction stays usable; the exception is passed on.
bool RunInSavepoint(db::Database& db, const std::function<bool()>& step);

}  // namespace kalvex
