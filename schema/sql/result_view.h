// The view vw_mit of the data database: eight columns of the employee table
// for outside programs. It names the table without a database qualifier, so
// it holds under any alias prefix and on engines whose views cannot reach
// into another database.
#pragma once

#include <string>

#include "schema/ddl.h"

namespace kalvex::db {
class Database;
}

namespace kalvex::schema::results {

std::string DropViewStatement();
std::string CreateViewStatement();

// The part's hooks.
void DropSQLObjects(db::Database& database);
void CreateSQLObjects(db::Database& database);

}  // namespace kalvex::schema::results
