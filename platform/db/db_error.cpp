/*
 * Builds the layer's error and sorts PostgreSQL's SQLSTATE codes into the few kinds that programs
 * react to.
 */
#include "platform/db/db_error.h"

namespace kalvex::db {

DbError::DbError(ErrorKind kind, std::string message, int nativeCode, std::string sqlState,
                 std::string engineMessage)
    : std::runtime_error(std::move(message)),
      kind_(kind),
      nativeCode_(nativeCode),
      sqlState_(std::move(sqlState)),
      engineMessage_(std::move(engineMessage)) {}

void RefuseTextWithNul(int position) {
  throw DbError(ErrorKind::Other, "Der Text von Parameter " + std::to_string(position) + " enthält ein Nullzeichen");
}

// Whole codes are compared exactly, classes by their first two characters: "28P01" gives NoRight
// and "08006" ConnectionLost, while "57014" or an empty state falls through to Other.
ErrorKind KindOfSqlState(const std::string& s) {
  if (s == "23505") return ErrorKind::KeyViolation;
  if (s == "3D000") return ErrorKind::UnknownDatabase;
  if (s == "42501" || s.rfind("28", 0) == 0) return ErrorKind::NoRight;
  if (s.rfind("08", 0) == 0 || s == "57P01" || s == "57P02" || s == "57P03") return ErrorKind::ConnectionLost;
  return ErrorKind::Other;
}

}  // namespace kalvex::db
