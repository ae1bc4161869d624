// Per-connection hooks of the embedded engine.
//
// Other modules add SQL functions of their own to SQLite (the schema's
// order-tree functions): a hook added here runs on every SQLite connection
// the layer opens afterwards, right after the layer's own functions are
// registered. A hook gets the native handle and registers what it needs on it.
#pragma once

struct sqlite3;

namespace kalvex::db {

using SqliteConnectionHook = void (*)(sqlite3* connection);

// Adds a hook; adding the same hook twice keeps one. Thread-safe.
void AddSqliteConnectionHook(SqliteConnectionHook hook);

// Runs every hook on a connection just opened (called by the layer).
void RunSqliteConnectionHooks(sqlite3* connection);

}  // namespace kalvex::db
