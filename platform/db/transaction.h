// A transaction for one scope: begun when made, rolled back at the end of
// the scope unless committed. Inside a transaction the caller has open it
// is a savepoint, so that a rollback undoes this scope's work only and the
// caller's earlier work stays.
//
// A rollback at the end of the scope that fails itself is not reported: the
// failure that ended the scope early is the one that counts, and it is
// already on its way to the caller.
//
// SQLite may roll back the whole transaction by itself (a full disk, an I/O
// error, no memory): the savepoint is gone with it, and the connection
// counts the transaction as lost (every statement and the commit fail)
// until the outermost scope, or the caller who began the transaction,
// rolls it back.
#pragma once

#include "platform/db/database.h"

namespace kalvex::db {

class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // DbError when it fails; the transaction is then rolled back at the end
  // of the scope.
  void Commit();
  // Undoes the scope's work now; DbError when that fails.
  void Rollback();
  // Whether it is a savepoint inside the caller's transaction.
  bool Nested() const { return nested_; }

 private:
  Database& db_;
  bool nested_;
  bool open_ = false;
};

}  // namespace kalvex::db
