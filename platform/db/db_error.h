// The one error type of the database layer.
//
// Programs react to a handful of engine situations (a duplicate key, a
// missing database, a lost connection ...), so every failure of either engine
// is raised as DbError with a kind that names the situation. The kind's
// number is the classic engine code the programs compare against; the native
// code, the SQLSTATE (PostgreSQL; empty on SQLite) and the engine's own
// message travel along for logs.
#pragma once

#include <stdexcept>
#include <string>

namespace kalvex::db {

enum class ErrorKind : int {
  Other = 0,
  KeyViolation = 9729,          // PostgreSQL 23505, SQLite UNIQUE / PRIMARY KEY
  UnknownDatabase = 10014,      // PostgreSQL 3D000, SQLite file missing or not openable
  ExclusiveImpossible = 10253,  // exclusive open while another session uses the database
  NoRight = 10498,              // PostgreSQL 42501 and failed authentication, SQLite read-only/auth
  ConnectionLost = 11276,       // PostgreSQL class 08, 57P01, a broken connection
  ServerNotFound = 11278,       // no server reachable at log-in
};

class DbError : public std::runtime_error {
 public:
  DbError(ErrorKind kind, std::string message, int nativeCode = 0, std::string sqlState = {},
          std::string engineMessage = {});

  ErrorKind Kind() const { return kind_; }
  int Code() const { return static_cast<int>(kind_); }  // the classic number, 0 for Other
  int NativeCode() const { return nativeCode_; }         // sqlite3 extended code; 0 on PostgreSQL
  const std::string& SqlState() const { return sqlState_; }
  const std::string& EngineMessage() const { return engineMessage_; }

 private:
  ErrorKind kind_;
  int nativeCode_;
  std::string sqlState_;
  std::string engineMessage_;
};

// The kind for a PostgreSQL SQLSTATE (outside log-in).
ErrorKind KindOfSqlState(const std::string& sqlState);

// Refuses a text parameter that holds a zero byte, on both engines alike:
// PostgreSQL text cannot hold one (libpq would end the text there, and
// "1001\0' OR 1=1" would read as "1001"), so neither engine gets to treat
// such a text differently. Bytes go as Value::Bytes. position counts from 1.
[[noreturn]] void RefuseTextWithNul(int position);
inline void CheckTextParameter(const std::string& text, int position) {
  if (text.find('\0') != std::string::npos) [[unlikely]] RefuseTextWithNul(position);
}

}  // namespace kalvex::db
