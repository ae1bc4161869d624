// A handle on one table of a database: its name and whether it is switched
// on. Switching on checks that the table exists; the data itself is always
// read and written through Query.
#pragma once

#include <string>

namespace kalvex::db {

class Database;

class Table {
 public:
  Table(Database& db, std::string tableName) : db_(&db), name_(std::move(tableName)) {}

  Database& GetDatabase() const { return *db_; }
  const std::string& TableName() const { return name_; }
  bool Active() const { return active_; }
  // Throws DbError when the database is closed or the table is missing.
  void SetActive(bool active);
  // Whether the database is open and holds the table.
  bool Exists() const;

 private:
  Database* db_;
  std::string name_;
  bool active_ = false;
};

}  // namespace kalvex::db
