#include "platform/db/read_scope.h"

#include "platform/db/database.h"
#include "platform/db/db_error.h"

namespace kalvex::db {

ReadScope::ReadScope(Database& db) : db_(&db) {
  Connection& conn = db.Conn();
  if (conn.BeginRead()) began_ = &conn;
}

ReadScope::~ReadScope() {
  // The database may have been closed (and opened again) inside the scope;
  // then the transaction went with its connection.
  if (began_ == nullptr || !db_->Connected() || &db_->Conn() != began_) return;
  try {
    began_->EndRead();
  } catch (const DbError&) {
    // Ending a read transaction loses nothing; a lost connection shows at the next statement.
  }
}

}  // namespace kalvex::db
