/*
 * Switching off, or on again while already on, asks the database nothing; only the change to on
 * needs an open connection.
 */
#include "platform/db/table.h"

#include "platform/db/database.h"
#include "platform/db/db_error.h"

namespace kalvex::db {

bool Table::Exists() const { return db_->Connected() && db_->TableExists(name_); }

void Table::SetActive(bool active) {
  if (active && !active_ && !Exists()) {
    throw DbError(ErrorKind::Other, "Tabelle " + name_ + " nicht gefunden");
  }
  active_ = active;
}

}  // namespace kalvex::db
