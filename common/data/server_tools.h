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
// embedded engine, without a connected database or on any error. Takes
// SysFlagsLock while it asks.
TDateTime GetServerDateTime();

// The server's version number (PostgreSQL's server_version_num, 150004 for
// 15.4), asked in the same order; with the embedded engine the SQLite
// library's version number. 0 when no database is connected or on any error.
std::uint32_t GetServerVersion();

// Switches the handle on or off; true when that was done. Switching on needs
// the table to exist in the handle's open database. Never raises.
bool SetTableActive(db::Table* table, bool active);
bool SetTableActive(db::MemTable* table, bool active);

// Whether the server runs triggers: on the main database when it is
// connected, else on the system database, else false. Works on a temporary
// table of its own connection, so programs starting at the same time never
// meet, and leaves nothing behind. Errors of the test itself are raised.
bool TestTriggersAlive();
bool TestTriggersAlive(db::Database& db);

}  // namespace kalvex
