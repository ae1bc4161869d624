// What every SQLite connection of ours carries: the SQL functions kx_fold,
// kx_now and kx_today, the collation kx_de of the German order of names, recursive triggers (the production part's triggers
// rely on them), a page cache of 64 MB, and whatever the connection hooks
// add (sqlite_hooks.h; the schema's order-tree functions).
//
// The database layer sets up each connection it opens with it; the loadable
// extension kalvex_sqlite sets up the connection of the program that loads it
// (e.g. the sqlite3 shell) with the same code, so indices and triggers see
// the same functions in both.
#pragma once

struct sqlite3;

namespace kalvex::db {

// Answers SQLITE_OK, or the SQLite error code with a message in *error
// (allocated by SQLite, to be freed with sqlite3_free; left alone when error
// is null).
int SetUpSqliteConnection(sqlite3* connection, char** error);

}  // namespace kalvex::db
