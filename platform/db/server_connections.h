// The process's connections to a database server, as a whole: for the end
// of a program that must not wait on a server that stopped answering.
#pragma once

#include "platform/db/connection_params.h"

namespace kalvex::db {

// Cuts every call that waits for a PostgreSQL server's answer now, on any
// thread, without waiting on the server (its connection's socket is shut
// down): the call ends as a lost connection (ErrorKind::ConnectionLost),
// and so does every later statement on that connection. Connections that
// wait for nothing are left alone, and a connect under way ends (as a
// failed connect). SQLite is not touched. Any thread.
void CutServerWaits();

// After a connection to a server was found lost (cut by its deadline, or
// broken): every PostgreSQL connection open now to that server (its host or
// socket folder and port, as in server) is taken as lost too. A call that
// waits on one ends at once as a lost connection, and so does every later
// wait on one, instead of meeting the loss again after its own deadline;
// connections opened afterwards (the reconnect's) and those to other
// servers are not touched. Nothing for SQLite. Any thread.
void GiveUpServerConnections(const ConnectionParams& server);
// The SQLSTATE of the error of a call on a connection given up: the loss
// was met and reported before.
inline constexpr const char* kGivenUpSqlState = "08003";

// The program's stop. While one is alive, every PostgreSQL call that waits
// for the server's answer is cut (as by CutServerWaits), and so is every
// wait that begins; no new PostgreSQL connection is opened
// (ConnectionLost). The stop so never waits on a server, whether it answers
// or not. Any thread.
class ServerConnectionsStop {
 public:
  ServerConnectionsStop();
  ~ServerConnectionsStop();
  ServerConnectionsStop(const ServerConnectionsStop&) = delete;
  ServerConnectionsStop& operator=(const ServerConnectionsStop&) = delete;
};

// Whether a ServerConnectionsStop is alive.
bool ServerConnectionsStopping();

}  // namespace kalvex::db
