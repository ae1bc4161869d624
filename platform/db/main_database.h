// The database the model's readers use when no other is given.
//
// A server worker thread sets its own (a database of its pooled session) for
// the time of a request; every other thread sees the process-wide one, which
// the connection sets to the data modules' main database.
#pragma once

namespace kalvex::db {

class Database;

void SetProcessMainDatabase(Database* db);
// nullptr returns the thread to the process-wide one.
void SetThreadMainDatabase(Database* db);
// The thread's own when set, else the process-wide one (may be nullptr).
Database* MainDatabase();

// Sets the thread's main database for a scope and restores the previous one.
class ThreadMainDatabaseScope {
 public:
  explicit ThreadMainDatabaseScope(Database& db);
  ~ThreadMainDatabaseScope();
  ThreadMainDatabaseScope(const ThreadMainDatabaseScope&) = delete;
  ThreadMainDatabaseScope& operator=(const ThreadMainDatabaseScope&) = delete;

 private:
  Database* previous_;
};

}  // namespace kalvex::db
