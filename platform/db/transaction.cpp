#include "platform/db/transaction.h"

#include "platform/db/db_error.h"

namespace kalvex::db {

namespace {
// One name for every level: each RELEASE and ROLLBACK TO reaches the latest
// savepoint of the name, which is this scope's.
constexpr const char* kSavepoint = "kx_scope";
}  // namespace

Transaction::Transaction(Database& db) : db_(db), nested_(db.InTransaction()) {
  if (nested_) {
    db_.ExecSQL(std::string("SAVEPOINT ") + kSavepoint);
  } else {
    db_.StartTransaction();
  }
  open_ = true;
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    Rollback();
  } catch (const DbError&) {
  }
}

void Transaction::Commit() {
  if (!open_) throw DbError(ErrorKind::Other, "Die Transaktion ist bereits beendet");
  if (nested_) {
    db_.ExecSQL(std::string("RELEASE SAVEPOINT ") + kSavepoint);
  } else {
    db_.Commit();
  }
  open_ = false;
}

void Transaction::Rollback() {
  if (!open_) return;
  open_ = false;
  if (nested_) {
    db_.ExecSQL(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
    db_.ExecSQL(std::string("RELEASE SAVEPOINT ") + kSavepoint);
  } else if (db_.InTransaction()) {
    db_.Rollback();
  }
}

}  // namespace kalvex::db
