// A read transaction held over several statements.
//
//   {
//     db::ReadScope reading(db);
//     ReadBookings(db, ...);      // many small statements, one snapshot
//     ReadAbsences(db, ...);
//   }
//
// On SQLite every statement outside a transaction takes and releases the
// file's shared lock and a snapshot of its own; a reader that sends many
// statements (a run's prefetch, a page, a report fill) holds one read
// transaction for all of them instead and sees one state of the data.
// Keep it to one read: while it is open, SQLite's checkpoint cannot pass its
// snapshot and the write-ahead log grows.
// On PostgreSQL the scope does nothing: a transaction there would add two
// round trips and change nothing about the cost of a statement.
//
// The scope is for reads. Inside it a write to the main database (writes to
// "##" memory tables and "#" temporary tables are fine) is refused in Debug
// builds with a DbError: upgraded to a write, the deferred read transaction
// would fail at once with SQLITE_BUSY whenever another process has written
// since it began. Release builds do not check. Inside an open transaction,
// and inside another scope, it does nothing. StartTransaction inside the
// scope is refused as a transaction already open.
#pragma once

namespace kalvex::db {

class Connection;
class Database;

class ReadScope {
 public:
  explicit ReadScope(Database& db);
  ~ReadScope();
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  Database* db_;
  Connection* began_ = nullptr;  // the connection whose read transaction this scope opened
};

}  // namespace kalvex::db
