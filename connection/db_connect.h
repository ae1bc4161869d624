// The connection of a program to its three databases, in the mode the shared
// INI file names:
//
//   embedded: SQLite files below the data folder (LocalData, plus "/<prefix>"
//             with an alias prefix); the schema tool creates them, a program
//             never does. No version gate; the local cache is forced off.
//   remote:   PostgreSQL over TCP at ConnectStr:ServerPort; the system
//             database at SecurePort with TLS required.
//   local:    PostgreSQL over its Unix-domain socket (/var/run/postgresql, or
//             PGHOST when set).
//
// Sessions log in as "kalvex_regular", or "kalvex_internal" for a remote
// program whose profile asks for it; libpq takes the passwords from its
// password file (~/.pgpass or PGPASSFILE), never from the program.
//
// A connect either succeeds (DBConnected) or fails with a code 1 to 5 in
// DBErrorCode and a closing message, or, for any other error, with the
// error's message alone. Messages go through the connect message handler:
// a trace line by default; the desktop programs show a dialog instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kalvex {

namespace db {
class Connection;
struct ConnectionParams;
class Session;
class MemTable;
}  // namespace db

// Error codes of a failed connect.
inline constexpr int kDBErrorNone = 0;
inline constexpr int kDBErrorEngine = 1;       // engine or server not reachable, another engine error
inline constexpr int kDBErrorVersion = 2;      // server below the version gate
inline constexpr int kDBErrorTriggers = 3;     // the server runs no triggers
inline constexpr int kDBErrorUnknownDb = 4;    // the database does not exist
inline constexpr int kDBErrorExclusive = 5;    // exclusive access impossible

std::string GetDBErrorText(int code);
std::string GetDBErrorLongText(int code);
// "Lokaler Datenbankserver", "Interner Datenbankserver!?" or ConnectStr.
std::string GetDBServerName();

// Where the closing message of a failed connect and ShowConnectError go. The
// handler gets the text with CR line breaks as a dialog would show it; it is
// called only while ShowErrorDialogs is set. Without a handler a dialog text
// is written as a trace line. Answers the previous handler.
using ConnectMessageHandler = std::function<void(const std::string& text)>;
ConnectMessageHandler SetConnectMessageHandler(ConnectMessageHandler handler);

// Holds back the closing messages of the connects this thread makes while
// it lives, and shows them (in order, as they would have been shown) on
// Show() or at its end. A caller that connects under a lock that other
// threads wait for shows nothing while it holds the lock: a dialog runs a
// nested event loop, and that loop's timers may wait for the other
// threads, which wait for the lock.
//
//   HeldConnectMessages held;
//   { std::lock_guard lock(...); connected = ConnectAllDatabases(...); }
//   held.Show();
class HeldConnectMessages {
 public:
  HeldConnectMessages();
  ~HeldConnectMessages();
  HeldConnectMessages(const HeldConnectMessages&) = delete;
  HeldConnectMessages& operator=(const HeldConnectMessages&) = delete;

  // Stops holding and shows what was held.
  void Show();
  // Stops holding and forgets what was held (the program ends meanwhile:
  // a box opened after the end was asked for would keep it running).
  void Drop();

 private:
  struct Message {
    std::string dialogText;
    std::string traceText;
  };
  friend void HoldOrShowConnectMessage(const std::string& dialogText, const std::string& traceText);

  std::vector<Message> held_;
  HeldConnectMessages* outer_;
  bool holding_ = true;
};

// The native connections of a coming connect, opened ahead and taken over
// by it. Opening may wait for the server and may ask for the password in a
// dialog; a caller that must switch connections under a lock that other
// threads wait for (Selfdesk's reconnect under SysFlagsLock) opens them
// first, with no lock held, so that under the lock only the switch
// happens. A connect of this thread that runs while it lives takes each
// connection opened for exactly the parameters it would open with; what it
// does not take is closed at the end.
//
//   ConnectionsAhead ahead;
//   if (ahead.Open(true, true, internal)) {
//     std::lock_guard lock(...);
//     connected = ConnectAllDatabases(...);
//   }
class ConnectionsAhead {
 public:
  ConnectionsAhead();
  ~ConnectionsAhead();
  ConnectionsAhead(const ConnectionsAhead&) = delete;
  ConnectionsAhead& operator=(const ConnectionsAhead&) = delete;

  // Opens the system database (sys) and the data and add-on databases
  // (main); false when one failed, reported as a failed connect is
  // (DBConnectFailed, DBErrorCode, the closing message). The embedded
  // engine opens its files at once and asks nobody: nothing is opened
  // ahead, and the answer is true.
  bool Open(bool sys, bool main, bool internal);

 private:
  friend std::unique_ptr<db::Connection> TakeConnectionAhead(const db::ConnectionParams& wanted);
  std::vector<std::unique_ptr<db::Connection>> opened_;
  ConnectionsAhead* outer_;
};

// The server-version gate the connect applies (CheckDBVersion unless
// replaced, e.g. to try a server that is too old). Answers the previous gate.
using VersionGate = std::function<bool(std::uint32_t version)>;
VersionGate SetVersionGate(VersionGate gate);

// "/" + AliasPrefix when UseAliasPrefix is set and AliasPrefix is not empty,
// else empty; an empty suffix also clears UseAliasPrefix and AliasPrefix in
// the process state (until the INI file is read again).
std::string ComputeLocalAliasSuffix();

// CustomTimeout in milliseconds: below 1000 counts as seconds; clamped to
// 30000 ... 600000. Values of 0 and below are not converted (answered as they are).
std::int32_t ConvertCustomTimeout(std::int32_t value);

// Log-in name of a session: InternalLoginName for internal in the remote
// mode, else RegularLoginName.
void SetSessionLogin(db::Session& session, bool internal);
// Points the session's databases at the data folder LocalDataDir + suffix.
// Only in the embedded mode and without internal; answers whether it did.
bool AddLocalAlias(db::Session& session, const std::string& aliasName, const std::string& suffix, bool internal);
// Prepares the embedded engine: creates the data folder with its "Temp",
// "kalvex_sys" and "kalvex_data" folders (the add-on database is expected to
// exist) and points the sessions and pools at it.
void StartEmbeddedEngine(const std::string& folder);

bool ConnectDatabases(bool sys, bool main, bool internal, bool useCache, bool exclusive, bool packFirst);
bool ConnectAllDatabases(bool useCache, bool exclusive, bool packFirst);
bool ConnectByProfile(bool useCache, bool exclusive, bool packFirst);
// The system database alone; ShowRebuildProgress is off during the call.
bool ConnectSysDatabase(bool internal);
void DisconnectDatabases();
// Closes the system database and its pool; false when that raised.
bool DisconnectSysDatabase();

// After a failed connect: with a code and ShowErrorDialogs, the message
// "Verbindung zur Datenbank konnte nicht hergestellt werden!" with the server
// and the long text of the code.
void ShowConnectError();
// The text ShowConnectError shows.
std::string ConnectErrorText();

// Empties a memory table.
void ClearDataSet(db::MemTable& table);

}  // namespace kalvex
