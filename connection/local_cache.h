// The local cache database: a database in memory (a SQLite file on the
// RAM-backed /dev/shm, else in the temporary folder) that holds copies of the
// employee list and of the order tree with its levels, on which the four
// order-tree SQL functions work as on the main database.
//
// It runs only when the profile's CacheWanted, the INI key UseCache and the
// connect's useCache are all set; every program's profile leaves it off.
#pragma once

#include <string>

namespace kalvex {

namespace db {
class Database;
class Session;
}  // namespace db

// The cache's session and database (alias "kalvex_cache"); created on first use.
db::Session& CacheSession();
db::Database& CacheDatabase();
// The folder that holds the cache file.
std::string CacheFolder();
// Whether the cache server has been started and not stopped since.
bool CacheServerActive();

// Starts the cache server (the connect in the remote and local modes):
// CachePZE false, CacheBDE for the applications 3, 5 and 10, time-out 30000.
void StartCacheServer();
// Switches the cache server off without the copies' clean-up.
void StopCacheServer();

// Fills the cache with its copies; each failing step writes its trace line
// and leaves CacheActive false. Never raises.
void ActivateLocalCache();
// Drops the copies and stops the cache server; with a cache never
// activated only its two trace lines are written.
void DeactivateLocalCache();

}  // namespace kalvex
