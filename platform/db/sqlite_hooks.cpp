/*
 * Keeps one process-wide list of hooks, guarded by a mutex, and runs them on a connection in the
 * order they were added.
 */
#include "platform/db/sqlite_hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kalvex::db {

namespace {

struct HookList {
  std::mutex mutex;
  std::vector<SqliteConnectionHook> hooks;
};

// Built on first use, so hooks may be added from static initialisers.
HookList& Hooks() {
  static HookList list;
  return list;
}

}  // namespace

void AddSqliteConnectionHook(SqliteConnectionHook hook) {
  HookList& list = Hooks();
  std::lock_guard lock(list.mutex);
  if (std::find(list.hooks.begin(), list.hooks.end(), hook) == list.hooks.end()) list.hooks.push_back(hook);
}

void RunSqliteConnectionHooks(sqlite3* connection) {
  std::vector<SqliteConnectionHook> hooks;
  {
    HookList& list = Hooks();
    std::lock_guard lock(list.mutex);
    // Copied so that the hooks run without the mutex: one that adds another hook does not
    // deadlock, and the new one waits for the next run.
    hooks = list.hooks;
  }
  for (SqliteConnectionHook hook : hooks) hook(connection);
}

}  // namespace kalvex::db
