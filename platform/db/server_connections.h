// The process's connections to a database server, as a whole: for the end
// of a program that must not wait on a server that stopped answering.
#pragma once

namespace kalvex::db {

// Cuts every call that waits for a PostgreSQL server's answer now, on any
// thread, without waiting on the server (its connection's socket is shut
// down): the call ends as a lost connection (ErrorKind::ConnectionLost),
// and so does every later statement on that connection. Connections that
// wait for nothing are left alone. SQLite is not touched. Any thread.
void CutServerWaits();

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
