// The one transaction a report's data is filled and read back in.
//
//   {
//     ReportDataScope scope(db);
//     TempErgebnisTables tables(db);
//     FillTempErgebnis(...);        // the "##" tables filled ...
//     RepJourA4(tables, ...);       // ... and read back
//   }
//
// On SQLite it is a read scope (read_scope.h): one snapshot of the stored
// results and the file's lock taken once. On PostgreSQL, where a read scope
// does nothing, it is a transaction of its own: each statement outside one
// would commit by itself, and the tables' making and dropping change the
// catalog, so a report's thirty-odd statements would make as many commits.
// The scope ends with a commit, or a rollback when an exception leaves it.
// Inside an open transaction it adds nothing.
#pragma once

#include "platform/db/read_scope.h"

namespace kalvex::db {
class Database;
}

namespace kalvex::selfdesk {

class ReportDataScope {
 public:
  explicit ReportDataScope(db::Database& db);
  ~ReportDataScope();
  ReportDataScope(const ReportDataScope&) = delete;
  ReportDataScope& operator=(const ReportDataScope&) = delete;

 private:
  db::ReadScope reading_;
  db::Database* began_ = nullptr;  // the database whose transaction this scope opened
  int exceptions_ = 0;
};

}  // namespace kalvex::selfdesk
