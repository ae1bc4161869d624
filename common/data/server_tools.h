// Small tools around the database server: its date and time, its version,
// switching a table handle on or off without raising, and the test whether
// the server runs triggers.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/held_locks.h"

#include "platform/datetime.h"
#include "platform/db/database.h"
#include "platform/db/mem_table.h"
#include "platform/db/table.h"

namespace kalvex {

// The lock of the data modules' system and main connections for callers on
// several threads (the self-service server's workers): the system-flag gates
// refresh and read the flags under it, and GetServerDateTime asks the server
// under it, since each of those databases is one connection.
NamedRecursiveMutex& SysFlagsLock();

// The server's current local date and time: from the system database when it
// is connected, else from the main database; the local time with the
// embedded engine, without a connected database, on any error (with a line)
// or when the server has not answered within kSysReadBound (bounded_read.h;
// with a line): a booking never waits on a stuck backend. One reader for
// the process asks under SysFlagsLock on a thread of its own; callers that
// come while it asks wait for the next read.
TDateTime GetServerDateTime();
// Whether GetServerDateTime's reader is still asking (a caller went on
// without it); for tests, which wait for it before closing the connection.
bool ServerDateTimeReadBusy();

// The server's version number (PostgreSQL's server_version_num, 150004 for
// 15.4), asked in the same order; with the embedded engine the SQLite
// library's version number. 0 when no database is connected or on any error.
std::uint32_t GetServerVersion();

// Switches the handle on or off; true when that was done. Switching on needs
// the table to exist in the handle's open database. Never raises; a
// database error writes a line.
bool SetTableActive(db::Table* table, bool active);
bool SetTableActive(db::MemTable* table, bool active);

// Whether the server runs triggers: on the main database when it is
// connected, else on the system database, else false. Works on a temporary
// table of its own connection, so programs starting at the same time never
// meet, and leaves nothing behind. Errors of the test itself are raised.
bool TestTriggersAlive();
bool TestTriggersAlive(db::Database& db);

}  // namespace kalvex
