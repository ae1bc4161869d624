#include "connection/seeding_lock.h"

#include <exception>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
#include "platform/db/transaction.h"
#include "platform/trace.h"

namespace kalvex {

namespace {
// Any fixed number will do; it only has to be the same in every program.
constexpr const char* kSeedingLockKey = "4711031";
}  // namespace

SeedingLock::SeedingLock(db::Database& db) : db_(&db) {
  db.StartTransaction();  // SQLite: BEGIN IMMEDIATE, the file's write lock
  open_ = true;
  if (db.GetEngine() == db::Engine::PostgreSQL) {
    try {
      db.ExecSQL(std::string("SELECT pg_advisory_xact_lock(") + kSeedingLockKey + ")");
    } catch (...) {
      open_ = false;
      try {
        db.Rollback();
      } catch (const db::DbError&) {
      }
      throw;
    }
  }
}

SeedingLock::~SeedingLock() {
  if (!open_) return;
  try {
    Commit();
  } catch (const std::exception& e) {
    // Reached only while another error leaves the scope, which is the one the caller sees.
    Trace(std::string("Vorgaben konnten nicht gespeichert werden: ") + e.what());
    try {
      db_->Rollback();
    } catch (const db::DbError&) {
    }
  }
}

void SeedingLock::Commit() {
  if (!open_) return;
  open_ = false;
  db_->Commit();
}

bool RunInSavepoint(db::Database& db, const std::function<bool()>& step) {
  // A transaction the engine rolled back by itself took the lock with it;
  // it still counts as open, so the steps after it fail (at their
  // savepoint) instead of seeding on one by one outside the lock, and the
  // preparation ends with the error.
  if (!db.InTransaction()) return step();
  db::Transaction savepoint(db);  // nested: a savepoint of the open transaction
  if (!step()) return false;      // the guard rolls back to the savepoint
  savepoint.Commit();
  return true;
}

}  // namespace kalvex
