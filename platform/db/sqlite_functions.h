// What every SQLite connection of ours carries: the SQL functions kx_fold,
// kx_now and kx_today, the collation kx_de of the German order of names, recursive triggers (the production part's triggers
// rely on them), and whatever the connection hooks add (sqlite_hooks.h; the
// schema's order-tree functions); and the page cache its role needs
// (connection_params.h).
//
// The database layer sets up each connection it opens with it; the loadable
// extension kalvex_sqlite sets up the connection of the program that loads it
// (e.g. the sqlite3 shell) with the same code, so indices and triggers see
// the same functions in both.
#pragma once

#include <cstdint>

#include "platform/db/connection_params.h"

struct sqlite3;

namespace kalvex::db {

// Answers SQLITE_OK, or the SQLite error code with a message in *error
// (allocated by SQLite, to be freed with sqlite3_free; left alone when error
// is null).
int SetUpSqliteConnection(sqlite3* connection, char** error);

// The page cache a connection of ours keeps, main and temporary tables
// bounded apart (the raw readers of the benchmarks too, each with the cache
// of the connection it is compared with). Set apart from the set-up and
// after the busy time-out: its pragma reads the schema and so takes the
// file's lock, which a file held by another program (or exclusively)
// refuses, and the set-up must still succeed there for the opening to
// report that lock as what it is. Answers the SQLite code.
int SetSqlitePageCache(sqlite3* connection, const SqlitePageCache& cache);

// The bytes the connection's page caches (main and temporary tables
// together) hold now. Needs no memory statistics.
std::int64_t SqlitePageCacheUsed(sqlite3* connection);
// Gives the pages the connection's caches hold and no statement uses back
// to the allocator (an idle connection's all).
void ReleaseSqlitePageCache(sqlite3* connection);

}  // namespace kalvex::db
