/*
 * Leaves the choice between passed and main database to MainDatabaseOr.
 */
#include "model/access/model_database.h"

#include "common/data/database_defaults.h"

namespace kalvex {

db::Database& ModelDatabase(db::Database* db) { return MainDatabaseOr(db); }

}  // namespace kalvex
