// The request database: a session from the main session pool and on it the
// data database ("kalvex_data" with the alias prefix, the main session's
// time-out), one call's own. The selection tables of a request
// (selection.h) are made on first use on it and dropped when it is released,
// so no call sees another's "##mitsel".
#pragma once

#include "platform/db/session.h"

namespace kalvex::selfdesk {

struct RequestDatabase {
  db::PooledSession session;
  db::Database* database = nullptr;
};

// From a lost connection until the reconnect has swapped in working
// connections, no call starts a wait on the server that was lost: calls get
// no request database (Res 4, as while the pool is off) and the gates
// (server_gates.h) answer from the flags they have. Any thread.
// NoteConnectionLost answers whether the connection counted as working
// until then (the first report of a loss).
bool NoteConnectionLost();
void NoteConnectionRestored();
bool ConnectionKnownLost();

// False while the pool is inactive (not connected), while the connection
// is known lost, or when the database
// cannot be opened; request then holds nothing, and the failure goes to the
// database failure log (db_failure_log.h) with the calling function.
bool AcquireRequestDatabase(RequestDatabase& request);
// Forgets the calling thread's selection tables, gives the session back
// (which drops its temporary tables and rolls back an open transaction, and
// sends nothing when the call made neither);
// false when there was no database or no session.
bool ReleaseRequestDatabase(RequestDatabase& request);

}  // namespace kalvex::selfdesk
