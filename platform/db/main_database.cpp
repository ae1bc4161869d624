/*
 * Two plain pointers, neither owning its database: the thread's own wins, and the atomic
 * process-wide one answers while that is null.
 */
#include "platform/db/main_database.h"

#include <atomic>

namespace kalvex::db {

namespace {
std::atomic<Database*> processMain{nullptr};
thread_local Database* threadMain = nullptr;
}  // namespace

void SetProcessMainDatabase(Database* db) { processMain.store(db); }
void SetThreadMainDatabase(Database* db) { threadMain = db; }
Database* MainDatabase() { return threadMain != nullptr ? threadMain : processMain.load(); }

// Scopes nest: each puts back what it found, which may be null.
ThreadMainDatabaseScope::ThreadMainDatabaseScope(Database& db) : previous_(threadMain) { threadMain = &db; }
ThreadMainDatabaseScope::~ThreadMainDatabaseScope() { threadMain = previous_; }

}  // namespace kalvex::db
