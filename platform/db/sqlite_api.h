// SQLite's C interface for the code that sets up a SQLite connection.
//
// Built into our programs, that code calls SQLite directly. Built into the
// loadable extension kalvex_sqlite (KALVEX_SQLITE_EXTENSION defined), the same
// code calls SQLite through the table of routines that the loading program
// hands to the extension's entry point: the program may carry a SQLite of its
// own, and the extension must use that one, not whatever libsqlite3 the
// loader would find.
#pragma once

#ifdef KALVEX_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif
