#include "connection/seeding_lock.h"

#include <exception>

#include "platform/db/database.h"
#include "platform/db/db_error.h"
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

namespace {
void RollbackToSavepoint(db::Database& db, const std::string& name) {
  try {
    db.ExecSQL("ROLLBACK TO SAVEPOINT " + name);
    db.ExecSQL("RELEASE SAVEPOINT " + name);
  } catch (const db::DbError&) {
    // the step's own failure is the one that counts
  }
}
}  // namespace

bool RunInSavepoint(db::Database& db, const std::string& name, const std::function<bool()>& step) {
  if (!db.InTransaction()) return step();
  db.ExecSQL("SAVEPOINT " + name);
  bool done = false;
  try {
    done = step();
  } catch (...) {
    RollbackToSavepoint(db, name);
    throw;
  }
  if (done) {
    db.ExecSQL("RELEASE SAVEPOINT " + name);
  } else {
    RollbackToSavepoint(db, name);
  }
  return done;
}

}  // namespace kalvex
