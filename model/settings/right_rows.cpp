/*
 * Builds and runs the queries on a user's right rows, for one key or for all. Both functions
 * append the same RightsValidityWindow condition, so a single check and a bulk load agree on which
 * rows count.
 */
#include "model/settings/right_rows.h"

#include <exception>

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/log_throttle.h"

namespace kalvex {

std::string RightsValidityWindow(const db::Database& rightsDb) {
  // IS NOT TRUE also accepts a NULL TempOnly as permanent. A temporary row with a NULL date fails,
  // because BETWEEN is then not true.
  return " AND ((TempOnly IS NOT TRUE) OR (" + rightsDb.GetDialect().Now() + " BETWEEN FromDate AND ToDate))";
}

bool HasRightRow(db::Database& rightsDb, const char* table, const char* keyColumn, std::int32_t userRecNo,
                 std::int32_t key) {
  try {
    db::Query q(rightsDb);
    q.Add(std::string("SELECT RecNo FROM ") + table);
    // The column name doubles as the parameter name: "AbtID" gives "AbtID = :AbtID". Table and
    // column go into the SQL as text, so pass only fixed names.
    q.Add(std::string(" WHERE UserID = :UserID AND ") + keyColumn + " = :" + keyColumn);
    q.Add(RightsValidityWindow(rightsDb));
    q.ParamByName("UserID") = userRecNo;
    q.ParamByName(keyColumn) = key;
    q.Open();
    return !q.IsEmpty();
  } catch (const std::exception& e) {
    // A right that cannot be read is not granted: the check fails closed.
    LogFailureByResult("HasRightRow", e);
    return false;
  }
}

std::unordered_set<std::int32_t> ValidRightKeys(db::Database& rightsDb, const char* table, const char* keyColumn,
                                                std::int32_t userRecNo) {
  // Declared outside the try so that the handler can drop a partly read set.
  std::unordered_set<std::int32_t> keys;
  try {
    db::Query q(rightsDb);
    q.Add(std::string("SELECT ") + keyColumn + " AS RightKey FROM " + table);
    q.Add(" WHERE UserID = :UserID AND " + std::string(keyColumn) + " IS NOT NULL");
    q.Add(RightsValidityWindow(rightsDb));
    q.ParamByName("UserID") = userRecNo;
    q.Open();
    for (; !q.Eof(); q.Next()) keys.insert(q.AsInt("RightKey"));
  } catch (const std::exception& e) {
    // Rights that cannot be read are not granted: the check fails closed.
    keys.clear();
    LogFailureByResult("ValidRightKeys", e);
  }
  return keys;
}

}  // namespace kalvex
